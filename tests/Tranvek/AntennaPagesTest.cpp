// The antenna pages as the editor's plug-in host drives them: through the
// page exports with a request record, inside a window of the editor.
#include "foundation/GlobalText.h"
#include "model/PropertyList.h"
#include "platform/afx/Dialog.h"
#include "platform/text/QtText.h"

#include "PluginLibrary.h"
#include "PluginTestSupport.h"
#include "support/FileDialogScript.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// The editor's dialog around a page: it counts its OK and its cancel.
class CHostDialog : public CDialog
{
public:
    // Counting instead of closing keeps the dialog alive, so a test can send several keys and
    // check that each one was forwarded.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

    int oks = 0;
    int cancels = 0;
};

class AntennaPages : public TranvekLibrary
{
protected:
    void SetUp() override
    {
        TranvekLibrary::SetUp();
        // A new host dialog for each test; pages are created as its children through the request's
        // parent.
        host = std::make_unique<CHostDialog>();
        ASSERT_TRUE(host->Create(0));
    }

    void TearDown() override
    {
        // Destroying a page that does not exist still returns 0, as the refusal test shows. So
        // this holds whether or not the test created the page.
        for (const char* page : {"PropertyAntenna", "OptionAntenna"})
            EXPECT_EQ(0, Call(page, WINDOWFUNCTION_DESTROY));
    }

    // One request; `text` is the editor's block, freed after the call. For
    // get data a stand-in block shows whether the page set the answer; the
    // answer's block is read and freed.
    int Call(const char* page, int command, const CString& text = CString())
    {
        WindowFunctionRequest request {};
        request.command = command;
        // After `host` is reset the request carries no parent, which is how the refusal test
        // checks that a page needs one.
        request.parent = host ? host->GetSafeHwnd() : nullptr;
        const HGLOBAL given
            = TextToGlobal(command == WINDOWFUNCTION_GETDATA ? CString("<untouched>") : text);
        request.text = given;
        const int result = Page(page, &request);
        // The request starts zeroed, so a refused create leaves `window` null.
        window = request.window;
        answerHandle = request.text;
        answer = TextFromGlobal(request.text);
        // The block given stays the test's to free. A different block written back by the page is
        // freed here as well.
        if (request.text != given)
            GlobalFree(request.text);
        GlobalFree(given);
        return result;
    }

    template <typename Control> Control* Item(int id) const
    {
        // Once the page's window is destroyed, FromHandle gives null, and so does Item.
        CWnd* page = CWnd::FromHandle(window);
        // qobject_cast gives null for a control of another type, so a wrong id or type fails the
        // ASSERT_TRUE checks that follow.
        return page ? qobject_cast<Control*>(page->GetDlgItem(id)) : nullptr;
    }

    std::unique_ptr<CHostDialog> host;
    HWND window = nullptr;
    CString answer;
    HGLOBAL answerHandle = nullptr;
};

CString Value(const CString& list, const char* key)
{
    // "<absent>" survives only when the list lacks the key, which is how the tests see keys that
    // were left out.
    CString value = "<absent>";
    CPropertyList(list).Get(key, value);
    return value;
}

TEST_F(AntennaPages, PropertyPageShowsAndRewritesOnlyTheAntennaKeys)
{
    // "\," inside a value is an escaped comma, so the author field shows "山田,太郎".
    ASSERT_EQ(0,
        Call("PropertyAntenna", WINDOWFUNCTION_CREATE,
            "CHECKMETHOD|2,ANTENNAAUTHOR|山田\\,太郎,ANTENNATOP|1,MEMO|x"));
    ASSERT_NE(nullptr, window);
    const HWND created = window;
    QWidget* pageWidget = CWnd::FromHandle(window)->GetWindowWidget();
    // The page is embedded in the host dialog rather than being a window of its own.
    EXPECT_EQ(host.get(), pageWidget->parentWidget());
    EXPECT_FALSE(pageWidget->isWindow());
    EXPECT_EQ(QString::fromUtf8(u8"アンテナ"), pageWidget->windowTitle());
    auto* top = Item<QCheckBox>(1002);
    auto* target = Item<QCheckBox>(5006);
    auto* author = Item<QLineEdit>(1003);
    ASSERT_TRUE(top && target && author);
    EXPECT_TRUE(top->isChecked());
    // No ANTENNATARGET key is given, yet the box is checked, so being a target is the default.
    EXPECT_TRUE(target->isChecked());
    EXPECT_EQ(QString::fromUtf8(u8"山田,太郎"), author->text());

    const struct
    {
        bool top;
        bool target;
        const char* author;
        const char* topValue;
        const char* targetValue;
        const char* authorValue;
    } cases[] = {
        {true, true, "", "1", "<absent>", "<absent>"},
        {false, false, "", "<absent>", "0", "<absent>"},
        {false, true, "佐藤", "<absent>", "<absent>", "佐藤"},
    };
    for (const auto& c : cases) {
        top->setChecked(c.top);
        target->setChecked(c.target);
        author->setText(ToQString(c.author));
        ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_GETDATA)) << c.author;
        EXPECT_EQ(CString(c.topValue), Value(answer, "ANTENNATOP")) << answer;
        EXPECT_EQ(CString(c.targetValue), Value(answer, "ANTENNATARGET")) << answer;
        EXPECT_EQ(CString(c.authorValue), Value(answer, "ANTENNAAUTHOR")) << answer;
        EXPECT_EQ(CString("2"), Value(answer, "CHECKMETHOD")) << answer;
        EXPECT_EQ(CString("x"), Value(answer, "MEMO")) << answer;
    }

    // Another item: the page shows its text and keeps its other keys.
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_SETDATA, "ANTENNATARGET|0,URLNOTE|y"));
    // Set data reuses the existing window, and the controls take the new item's values.
    EXPECT_EQ(created, window);
    EXPECT_FALSE(top->isChecked());
    EXPECT_FALSE(target->isChecked());
    EXPECT_TRUE(author->text().isEmpty());
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_GETDATA));
    EXPECT_EQ(CString("y"), Value(answer, "URLNOTE"));
    EXPECT_EQ(CString("0"), Value(answer, "ANTENNATARGET"));
    // The kept keys now come from the latest set data text, not the text given at creation.
    EXPECT_EQ(CString("<absent>"), Value(answer, "CHECKMETHOD"));
}

// All defaults leave no antenna key: the editor gets the handle 0.
TEST_F(AntennaPages, DefaultsLeaveAnEmptyText)
{
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_CREATE));
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_GETDATA));
    // With every control at its default no key is left, and the page answers with no block at all.
    EXPECT_EQ(nullptr, answerHandle);
}

TEST_F(AntennaPages, RequestsWithoutAPageOrTwiceAreRefused)
{
    for (const char* page : {"PropertyAntenna", "OptionAntenna"}) {
        EXPECT_EQ(0, Call(page, WINDOWFUNCTION_DESTROY)) << page;
        // Without a page, set data and get data are refused with 1, and so is the unknown command
        // 7.
        EXPECT_EQ(1, Call(page, WINDOWFUNCTION_SETDATA)) << page;
        EXPECT_EQ(1, Call(page, WINDOWFUNCTION_GETDATA)) << page;
        EXPECT_EQ(CString("<untouched>"), answer) << page;
        EXPECT_EQ(1, Call(page, 7)) << page;
        ASSERT_EQ(0, Call(page, WINDOWFUNCTION_CREATE)) << page;
        const HWND first = window;
        window = nullptr;
        // A second create is refused while a page exists, and no window comes back.
        EXPECT_EQ(1, Call(page, WINDOWFUNCTION_CREATE)) << page;
        EXPECT_EQ(nullptr, window) << page;
        EXPECT_EQ(0, Call(page, WINDOWFUNCTION_DESTROY)) << page;
        // Destroy really removes the window. Destroying again also returns 0.
        EXPECT_EQ(nullptr, CWnd::FromHandle(first)) << page;
        EXPECT_EQ(0, Call(page, WINDOWFUNCTION_DESTROY)) << page;
    }
    // The option page takes no text from the editor.
    ASSERT_EQ(0, Call("OptionAntenna", WINDOWFUNCTION_CREATE));
    EXPECT_EQ(1, Call("OptionAntenna", WINDOWFUNCTION_SETDATA));
    // A page needs a window to live in.
    host.reset();
    // The host is gone, so the parent is null and the create is refused.
    EXPECT_EQ(1, Call("PropertyAntenna", WINDOWFUNCTION_CREATE));
}

// The editor's dialog may go before it destroys the page: the page goes
// with it, and the next dialog gets a new one.
TEST_F(AntennaPages, PageThatWentWithItsDialogIsForgotten)
{
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_CREATE, "ANTENNATOP|1"));
    const HWND first = window;
    // Replacing the unique_ptr deletes the old dialog, and its child page is deleted with it.
    host = std::make_unique<CHostDialog>();
    ASSERT_TRUE(host->Create(0));
    EXPECT_EQ(nullptr, CWnd::FromHandle(first));
    // The page that went with its dialog is forgotten: get data is refused and a new create
    // succeeds under the new host.
    EXPECT_EQ(1, Call("PropertyAntenna", WINDOWFUNCTION_GETDATA));
    ASSERT_EQ(0, Call("PropertyAntenna", WINDOWFUNCTION_CREATE));
    EXPECT_EQ(host.get(), CWnd::FromHandle(window)->GetWindowWidget()->parentWidget());
}

TEST_F(AntennaPages, EnterAndEscapeInAPageGoToTheEditorsDialog)
{
    const struct
    {
        const char* page;
        int edit;
    } cases[] = {{"PropertyAntenna", 1003}, {"OptionAntenna", 1006}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, Call(c.page, WINDOWFUNCTION_CREATE)) << c.page;
        QLineEdit* edit = Item<QLineEdit>(c.edit);
        ASSERT_TRUE(edit) << c.page;
        // Return and then Escape go to a line edit. Each must reach the host dialog exactly once.
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(1, host->oks) << c.page;
        EXPECT_EQ(1, host->cancels) << c.page;
        EXPECT_EQ(0, Call(c.page, WINDOWFUNCTION_DESTROY)) << c.page;
        // The counters are reset so the next page's check starts from zero.
        host->oks = host->cancels = 0;
    }
}

TEST_F(AntennaPages, OptionPageEditsTheTemplateAndTheTitle)
{
    const std::string templatePath = WriteTestFile("mine.html", "<p>x</p>\n");
    SetSetting("ANTENNATEMPLATEFILE", templatePath.c_str());
    SetSetting("ANTENNATITLE", "古い題");
    ASSERT_EQ(0, Call("OptionAntenna", WINDOWFUNCTION_CREATE));
    auto* templateEdit = Item<QLineEdit>(1004);
    auto* title = Item<QLineEdit>(1006);
    auto* browse = Item<QPushButton>(1005);
    ASSERT_TRUE(templateEdit && title && browse);
    EXPECT_EQ(ToQString(templatePath.c_str()), templateEdit->text());
    EXPECT_EQ(QString::fromUtf8(u8"古い題"), title->text());

    {
        CFileDialogScript dialogs;
        dialogs.Cancel();
        browse->click();
        // Cancelling the browse dialog leaves the template path unchanged.
        EXPECT_EQ(ToQString(templatePath.c_str()), templateEdit->text());
        const std::string chosen = WriteTestFile("other.html", "");
        dialogs.Choose(chosen.c_str());
        browse->click();
        ASSERT_EQ(2u, dialogs.Shown().size());
        EXPECT_EQ(FileDialogRequest::Open, dialogs.Shown()[1].kind);
        // The second dialog is an Open dialog that starts from the current template path, which
        // the cancel left in place.
        EXPECT_EQ(CString(templatePath.c_str()), dialogs.Shown()[1].fileName);
        EXPECT_EQ(ToQString(chosen.c_str()), templateEdit->text());
    }
    // Nothing is stored before the editor asks for the data.
    EXPECT_EQ(CString("古い題"), Setting("ANTENNATITLE"));
    title->setText(QString::fromUtf8(u8"新しい題"));
    ASSERT_EQ(0, Call("OptionAntenna", WINDOWFUNCTION_GETDATA));
    // The option page stores its values in settings and answers with no text.
    EXPECT_EQ(nullptr, answerHandle);
    EXPECT_EQ(CString("新しい題"), Setting("ANTENNATITLE"));
    EXPECT_EQ(FromQString(templateEdit->text()), Setting("ANTENNATEMPLATEFILE"));
    // After the data request, EXPORTBOOKMARK6FILE is expected to hold some value.
    EXPECT_NE(CString("<missing>"), Setting("EXPORTBOOKMARK6FILE"));
}

} // namespace
