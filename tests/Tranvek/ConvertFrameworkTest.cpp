/*
 * Tests the shared plug-in plumbing: the default messages of CPluginError and the check in
 * CheckConvertPath, the Import and Export drivers of CAbstractConv, and the progress dialog.
 * CScriptedConv plays the converter. Each test can swap its file choice and its run body for
 * lambdas. It records how many choices were asked for, the tree that was exported, and whether the
 * driver had attached exactly one visible CConvertProgressDlg when the run began. The driver tests
 * check the return code, the HGLOBAL block and the path passed in or handed out, and the boxes
 * that CMessageBoxScript captured. The dialog tests call OnStart and OnProgress directly and read
 * the bar and the label.
 */
#include "Tranvek/common/AbstractConv.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "Tranvek/plugin/ConvertProgressDlg.h"
#include "Tranvek/plugin/TranvekApp.h"
#include "model/GlobalDataTransfer.h"
#include "model/PluginInterface.h"
#include "model/QbFileData.h"
#include "model/QbURL.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/streams/CArchiveException.h"
#include "platform/text/QtText.h"

#include "PluginTestSupport.h"
#include "support/MessageBoxScript.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

namespace {

TEST(PluginError, EmptyMessageTakesTheDefaultOfItsCode)
{
    EXPECT_EQ(CString("プラグインの実行中にエラーが発生しました"),
        CPluginError(PLUGIN_ERROR).GetMessage());
    EXPECT_EQ(CString("プラグインの実行がキャンセルされました"),
        CPluginError(PLUGIN_CANCEL).GetMessage());
    // A code other than these two, here 7, gets an empty default message.
    EXPECT_EQ(CString(), CPluginError(7).GetMessage());
    // A message given at construction takes the place of the default for its code.
    EXPECT_EQ(CString("x"), CPluginError(PLUGIN_ERROR, "x").GetMessage());
    try {
        // An empty path throws; reaching ADD_FAILURE would mean the call returned normally.
        CheckConvertPath("");
        ADD_FAILURE();
    } catch (const CPluginError& error) {
        EXPECT_EQ(PLUGIN_ERROR, error.GetCode());
        EXPECT_EQ(CString("ファイル名が不正です"), error.GetMessage());
    }
    EXPECT_NO_THROW(CheckConvertPath("/a"));
}

// A converter whose steps the test decides, recording what the drivers did.
class CScriptedConv : public CAbstractConv
{
public:
    // The tree that DoImport built is freed here, children through DeleteDescendants and then the
    // folder itself. The drivers read it into a block and leave its deletion to this object.
    ~CScriptedConv() override
    {
        if (imported) {
            DeleteDescendants(imported);
            delete imported;
        }
    }

    // Listeners are kept so that Started can see what the driver attached, and so that tests can
    // check the vector is empty again once a driver returns.
    void AddListener(CConvertListener* listener) override { listeners.push_back(listener); }
    void RemoveListener(CConvertListener* listener) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

    // By default the choice is a fixed path. Tests replace it with lambdas that return an empty
    // path or throw, to model a bad or cancelled choice.
    std::function<CString()> choose = [] { return CString("/chosen.htm"); };
    // This is called at the start of DoImport and DoExport. Tests make it throw to fail a run
    // after the file is chosen.
    std::function<void()> run = [] {};
    CQbObject* imported = nullptr;
    CString exported;
    // Choose counts each call, so the export tests can prove that a bad block is refused before
    // any file is asked for.
    int choices = 0;
    bool progressShownDuringRun = false;
    std::vector<CConvertListener*> listeners;

protected:
    CString SelectImportSource(const CString&) override { return Choose(); }
    CString SelectExportTarget(const CString&) override { return Choose(); }

    // The IDs 40 and 7 are set on purpose. The import test expects them back as 1 and 2 in tree
    // order, which shows the driver renumbers them.
    void DoImport(const CString&, CQbObject*& root) override
    {
        Started();
        imported = new CQbFolder("取り込み");
        AddChild(imported, new CQbURL("a", "http://a/", "", 1, 2))->SetID(40);
        AddChild(imported, new CQbURL("b", "http://b/", "", 3, 4))->SetID(7);
        root = imported;
    }

    // This records the tree the export driver unpacked from the caller's block, as TreeText
    // renders it.
    void DoExport(const CString&, CQbFolder* root) override
    {
        Started();
        exported = TreeText(root);
    }

private:
    CString Choose()
    {
        ++choices;
        return choose();
    }

    void Started()
    {
        // The flag is true only when exactly one listener is attached, it is the progress dialog,
        // and that dialog is visible.
        progressShownDuringRun = listeners.size() == 1
            && dynamic_cast<CConvertProgressDlg*>(listeners.front())
            && dynamic_cast<CConvertProgressDlg*>(listeners.front())->isVisible();
        // run() comes after the check, so a run that throws has still recorded whether the dialog
        // was showing.
        run();
    }
};

TEST(ConvertDrivers, ImportHandsOverOneRenumberedFolderAfterARunWithProgress)
{
    CScriptedConv converter;
    HGLOBAL block = nullptr;
    CString path = "/previous.htm";
    // On success the driver replaces both the caller's block and the caller's path.
    ASSERT_EQ(PLUGIN_OK, converter.Import(&block, &path));
    EXPECT_EQ(CString("/chosen.htm"), path);
    EXPECT_TRUE(converter.progressShownDuringRun);
    // The progress dialog is detached again before Import returns.
    EXPECT_TRUE(converter.listeners.empty());

    CQbFileData data({}, CTreeState());
    ASSERT_TRUE(LoadDataFromGlobal(block, data));
    // TreePtr takes the root read from the block. The converter frees its own tree separately.
    TreePtr root(data.roots.front());
    ASSERT_EQ(1u, data.roots.size());
    EXPECT_EQ(CString("取り込み"), root->GetTitle());
    EXPECT_EQ(CString("A a http://a/ 1 0 2\nA b http://b/ 3 0 4\n"), TreeText(root.get()));
    // The IDs 40 and 7 given in DoImport come back as 1 and 2.
    EXPECT_EQ(1, root->GetChildren()->front()->GetID());
    EXPECT_EQ(2, root->GetChildren()->back()->GetID());
}

TEST(ConvertDrivers, CancelledChoiceAnswersCancelAndShowsNothing)
{
    CMessageBoxScript boxes;
    CScriptedConv converter;
    converter.choose = []() -> CString { throw CPluginError(PLUGIN_CANCEL); };
    // A non-null handle value that the cancelled import must leave exactly as it was.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1234);
    CString path = "/previous.htm";
    // On cancel neither the block nor the path is touched, and no box is shown.
    EXPECT_EQ(PLUGIN_CANCEL, converter.Import(&block, &path));
    EXPECT_EQ(reinterpret_cast<HGLOBAL>(0x1234), block);
    EXPECT_EQ(CString("/previous.htm"), path);
    EXPECT_EQ(0u, boxes.Count());
}

struct FailureCase
{
    const char* name;
    std::function<CString()> choose;
    std::function<void()> run;
    const char* message;
};

// Whatever goes wrong in a run ends in one box with the library's name as
// caption and PLUGIN_ERROR; no block is handed over.
TEST(ConvertDrivers, FailedImportIsShownAndGivesNoBlock)
{
    const auto chosen = [] { return CString("/chosen.htm"); };
    const auto fine = [] {};
    // The first case fails in the path check after the choice. The last two throw exceptions that
    // are not CPluginError, and they show the default PLUGIN_ERROR text.
    const FailureCase cases[] = {
        {"empty path", [] { return CString(); }, fine, "ファイル名が不正です"},
        {"converter's error", chosen, [] { throw CPluginError(PLUGIN_ERROR, "読めません"); },
            "読めません"},
        {"archive error", chosen,
            [] { AfxThrowArchiveException(CArchiveException::genericException); },
            "プラグインの実行中にエラーが発生しました"},
        {"exhausted memory", chosen, [] { throw std::bad_alloc(); },
            "プラグインの実行中にエラーが発生しました"},
    };
    for (const FailureCase& c : cases) {
        CMessageBoxScript boxes;
        CScriptedConv converter;
        converter.choose = c.choose;
        converter.run = c.run;
        HGLOBAL block = nullptr;
        CString path;
        EXPECT_EQ(PLUGIN_ERROR, converter.Import(&block, &path)) << c.name;
        EXPECT_EQ(nullptr, block) << c.name;
        EXPECT_TRUE(converter.listeners.empty()) << c.name;
        ASSERT_EQ(1u, boxes.Count()) << c.name;
        EXPECT_EQ(CString(c.message), boxes.Shown()[0].text) << c.name;
        // The box's caption is the application's name, not the converter's.
        EXPECT_EQ(GetTranvekApp().GetAppName(), boxes.Shown()[0].caption) << c.name;
    }
}

// The block is read from a copy: it stays the caller's, alive and unchanged.
TEST(ConvertDrivers, ExportReadsTheCallersBlockWithoutTakingIt)
{
    TreePtr root(new CQbFolder("根"));
    AddChild(root.get(), new CQbURL("a", "http://a/", "", 1, 2));
    // BlockOf puts the tree into a new global block. Its size is kept to show that Export neither
    // resized nor replaced it.
    HGLOBAL block = BlockOf({root.get()});
    const SIZE_T size = GlobalSize(block);

    CScriptedConv converter;
    CString path;
    EXPECT_EQ(PLUGIN_OK, converter.Export(block, &path));
    EXPECT_EQ(CString("/chosen.htm"), path);
    EXPECT_EQ(CString("A a http://a/ 1 0 2\n"), converter.exported);
    EXPECT_TRUE(converter.progressShownDuringRun);
    ASSERT_TRUE(IsLiveBlock(block));
    EXPECT_EQ(size, GlobalSize(block));
    // GlobalFree returns NULL on success, so this also shows the handle was still valid after
    // Export.
    EXPECT_EQ(nullptr, GlobalFree(block));
}

// A block that does not hold exactly one folder is refused before the user
// is asked for a file.
TEST(ConvertDrivers, ExportRefusesABlockWithoutExactlyOneFolder)
{
    TreePtr first(new CQbFolder("一"));
    TreePtr second(new CQbFolder("二"));
    TreePtr favorite(new CQbURL("a", "http://a/"));
    // A block of 16 repeated bytes that LoadDataFromGlobal cannot take as a data set.
    HGLOBAL garbage = GlobalAlloc(GHND, 16);
    std::fill_n(static_cast<char*>(GlobalLock(garbage)), 16, '\x7F');
    GlobalUnlock(garbage);
    const struct
    {
        const char* name;
        HGLOBAL block;
    } cases[] = {
        {"two folders", BlockOf({first.get(), second.get()})},
        {"a favorite", BlockOf({favorite.get()})},
        {"no block", nullptr},
        {"a block of no data set", garbage},
    };
    for (const auto& c : cases) {
        CMessageBoxScript boxes;
        CScriptedConv converter;
        CString path;
        EXPECT_EQ(PLUGIN_ERROR, converter.Export(c.block, &path)) << c.name;
        EXPECT_EQ(0, converter.choices) << c.name;
        ASSERT_EQ(1u, boxes.Count()) << c.name;
        EXPECT_EQ(CString("プラグインの実行中にエラーが発生しました"), boxes.Shown()[0].text)
            << c.name;
        // Export leaves the caller's block alone, so the test frees each block itself.
        GlobalFree(c.block);
    }
}

TEST(ConvertProgressDialog, ShowsTheRunsCaptionTextAndSteps)
{
    CConvertProgressDlg dialog;
    // Create shows the dialog at once, with the same preparing text as caption and label, before
    // OnStart is called.
    dialog.Create();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(CString("準備中"), FromQString(dialog.windowTitle()));
    EXPECT_EQ(CString("準備中"), FromQString(dialog.GetTextLabel()->text()));

    // OnStart switches the caption and sets the range 0 to the step count, with the value reset to
    // 0.
    dialog.OnStart(3);
    EXPECT_EQ(CString("変換中"), FromQString(dialog.windowTitle()));
    EXPECT_EQ(0, dialog.GetProgressBar()->minimum());
    EXPECT_EQ(3, dialog.GetProgressBar()->maximum());
    EXPECT_EQ(0, dialog.GetProgressBar()->value());
    // A step index i shows as value i + 1, so the first step, 0, fills one of the three parts.
    dialog.OnProgress("「題名」 http://a/", 0);
    EXPECT_EQ(1, dialog.GetProgressBar()->value());
    EXPECT_EQ(CString("「題名」 http://a/"), FromQString(dialog.GetTextLabel()->text()));
    // Indices 1 to 4 run past the range of 3, and the bar stops at its maximum.
    for (int i = 1; i < 5; ++i)
        dialog.OnProgress("x", i);
    EXPECT_EQ(3, dialog.GetProgressBar()->value());
    dialog.OnEnd();
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.isVisible());
}

// A step whose text is a whole file on one line shows its start only.
TEST(ConvertProgressDialog, ShowsTheStartOfALongStep)
{
    CConvertProgressDlg dialog;
    dialog.Create();
    dialog.OnStart(1);
    CString line;
    for (int i = 0; i < 100000; ++i)
        line += "表a";
    dialog.OnProgress(line, 0);
    const CString shown = FromQString(dialog.GetTextLabel()->text());
    EXPECT_EQ(line.Left(300), shown);
    dialog.DestroyWindow();
}

// Long runs keep their whole range (no 16-bit bound), an empty run shows an
// empty bar.
TEST(ConvertProgressDialog, RangeFitsRunsOfAnyLength)
{
    CConvertProgressDlg dialog;
    dialog.Create();
    // 70000 is above 65535, so a range held in 16 bits would not fit.
    dialog.OnStart(70000);
    EXPECT_EQ(70000, dialog.GetProgressBar()->maximum());
    for (int i = 0; i < 66000; ++i)
        dialog.OnProgress("x", i);
    EXPECT_EQ(66000, dialog.GetProgressBar()->value());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. An empty run
    // therefore gets a maximum of 1 and a value of 0.
    dialog.OnStart(0);
    EXPECT_EQ(0, dialog.GetProgressBar()->value());
    EXPECT_EQ(1, dialog.GetProgressBar()->maximum());
}

} // namespace
