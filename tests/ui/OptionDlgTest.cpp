// The option dialog over the live configuration: its pages in order with
// the plug-ins' pages last, the snapshot that Cancel restores, the
// listeners told on OK, each page's refusals and what the pages read and
// write (hot keys, folders, User-Agent, colours, tray bits).
#include "ui/OptionDlg.h"

#include "foundation/AppPaths.h"
#include "foundation/ConfigSubject.h"
#include "foundation/QuibelConfig.h"
#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "platform/ui/HotKeyCtrl.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/VirtualKeys.h"
#include "support/DialogScript.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"
#include "ui/ColorButton.h"
#include "ui/OptionPages.h"

#include "UiFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// Indices of the built-in pages in tab order. They serve both as GetPages() indices and as tab
// numbers.
enum Page
{
    FilePage,
    ViewPage,
    CheckPage,
    SavePage,
    NetworkPage,
};

// Adds itself to the config subject on construction and removes itself on destruction. It records
// its name and the AutoSaveTime before and after each change.
class CRecordingListener : public CConfigListener
{
public:
    CRecordingListener(const char* name, std::vector<std::string>& log)
        : m_name(name)
        , m_log(log)
    {
        GetConfigSubject().AddListener(this);
    }
    ~CRecordingListener() override { GetConfigSubject().RemoveListener(this); }
    // previous holds the settings from before OK; Instance() already holds the new ones.
    void OnConfigChanged(const CQuibelConfig& previous) override
    {
        m_log.push_back(m_name);
        previousAutoSave = previous.AutoSaveTime;
        currentAutoSave = CQuibelConfig::Instance().AutoSaveTime;
    }

    int previousAutoSave = 0;
    int currentAutoSave = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A plug-in's page that notes its going.
class CFakePluginPage : public CTabPageDialog
{
public:
    CFakePluginPage(const char* title, int& deleted)
        : CTabPageDialog(30000)
        , m_title(title)
        , m_deleted(deleted)
    {
    }
    // Counts its own deletion, so the test can see that the dialog freed each plug-in page.
    ~CFakePluginPage() override { ++m_deleted; }
    CString GetTitle() override { return m_title; }
    // Always accepts, so these pages never hold the dialog open.
    BOOL Apply() override { return TRUE; }

private:
    CString m_title;
    int& m_deleted;
};

class OptionDlgTest : public ::testing::Test
{
protected:
    // The live settings are saved for TearDown and replaced with fresh defaults, so no test sees
    // another's changes.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        m_saved = CQuibelConfig::Instance();
        Reset();
    }
    void TearDown() override { CQuibelConfig::Instance() = m_saved; }

    // The settings of a fresh start.
    static void Reset()
    {
        // Validate runs on the fresh defaults, as it would at start-up.
        CQuibelConfig::Instance() = CQuibelConfig();
        CQuibelConfig::Instance().Validate();
    }

    using Step = std::function<int(COptionDlg&)>;

    // Runs the dialog modally; each step sees it in turn (a refused OK asks
    // for the next one) and the dialog is cancelled once they are used up.
    INT_PTR Run(std::vector<Step> steps)
    {
        // The script must hold its answers before DoModal starts the modal loop it drives.
        CDialogScript script;
        for (Step& step : steps)
            script.Answer(
                [step](CDialog& dialog) { return step(static_cast<COptionDlg&>(dialog)); });
        COptionDlg dialog;
        // Returns IDOK or IDCANCEL as the last step answered, or IDCANCEL once the steps ran out.
        return dialog.DoModal();
    }

    static CWnd* PageOf(COptionDlg& dialog, int page) { return dialog.GetPages()[page]->GetWnd(); }
    static QWidget* Control(COptionDlg& dialog, int page, int id)
    {
        return PageOf(dialog, page)->GetDlgItem(id);
    }
    static QLineEdit* EditOf(COptionDlg& dialog, int page, int id)
    {
        return qobject_cast<QLineEdit*>(Control(dialog, page, id));
    }
    static QAbstractButton* ButtonOf(COptionDlg& dialog, int page, int id)
    {
        return qobject_cast<QAbstractButton*>(Control(dialog, page, id));
    }
    static CString TextOf(COptionDlg& dialog, int page, int id)
    {
        QWidget* control = Control(dialog, page, id);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return FromQString(edit->text());
        if (auto* label = qobject_cast<QLabel*>(control))
            return FromQString(label->text());
        // "(none)" for a control that is neither an edit nor a label, so a wrong ID shows up as a
        // mismatch.
        return "(none)";
    }
    static void Type(COptionDlg& dialog, int page, int id, const char* text)
    {
        QLineEdit* edit = EditOf(dialog, page, id);
        // An ASSERT here returns only from this helper, not from the test.
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(ToQString(text));
    }
    // The user picks another tab: the page being left is applied first.
    static void ChooseTab(COptionDlg& dialog, int tab)
    {
        // Changing the tab bar's index switches pages just as a click would.
        dialog.GetTabCtrl()->GetTabBar()->setCurrentIndex(tab);
    }
    static int Selected(COptionDlg& dialog) { return dialog.GetTabCtrl()->GetCurSel(); }

    CQuibelConfig m_saved;
};

TEST_F(OptionDlgTest, PagesComeInOrderWithThePluginPagesLastAndGoWithTheDialog)
{
    int deleted = 0;
    // The maker's result contains a null, which gives no tab. The maker in place before is kept
    // and put back after the dialog.
    PluginOptionPageMaker previous = SetPluginOptionPageMaker([&deleted] {
        return std::vector<CTabPage*> {
            new CFakePluginPage("アンテナ", deleted), nullptr, new CFakePluginPage("他", deleted)};
    });
    std::vector<std::string> tabs;
    CString caption;
    Run({[&](COptionDlg& dialog) {
        for (int i = 0; i < dialog.GetTabCtrl()->GetItemCount(); ++i)
            tabs.push_back(Cp932ToUtf8(dialog.GetTabCtrl()->GetItemText(i).Str()));
        dialog.GetWindowText(caption);
        // Each page lies inside the tab control, below its tabs.
        const QRect tabArea = dialog.GetTabCtrl()->geometry();
        for (CTabPage* page : dialog.GetPages()) {
            const QRect area = page->GetWnd()->GetWindowWidget()->geometry();
            EXPECT_TRUE(tabArea.contains(area.center())) << Cp932ToUtf8(page->GetTitle().Str());
            // Allows two pixels of overlap between the page and the tab bar.
            EXPECT_GT(area.top(), tabArea.top() + dialog.GetTabCtrl()->GetTabBar()->height() - 2);
        }
        return IDCANCEL;
    }});
    SetPluginOptionPageMaker(previous);
    EXPECT_EQ(tabs,
        (std::vector<std::string> {
            u8"全般", u8"表示", u8"チェック", u8"保存", u8"接続", u8"アンテナ", u8"他"}));
    EXPECT_EQ(caption, "オプション設定");
    // Both fake pages were deleted with the dialog; the null entry adds nothing.
    EXPECT_EQ(deleted, 2);
}

TEST_F(OptionDlgTest, CancelPutsBackWhatLeftPagesWroteAndTellsNobody)
{
    std::vector<std::string> log;
    CRecordingListener listener("one", log);
    CQuibelConfig::Instance().ShowTitleTip = TRUE;
    BOOL midway = TRUE;
    EXPECT_EQ(Run({[&](COptionDlg& dialog) {
        // The box is unchecked while another page is selected, and again once its page is shown,
        // so the value written on leaving for tab 2 is unchecked whatever showing the page did to
        // it.
        ButtonOf(dialog, ViewPage, IDC_OPTION_TITLE_TIP)->setChecked(false);
        ChooseTab(dialog, 0);
        ChooseTab(dialog, 1);
        ButtonOf(dialog, ViewPage, IDC_OPTION_TITLE_TIP)->setChecked(false);
        ChooseTab(dialog, 2);
        // Leaving the page wrote its values into the live settings.
        midway = CQuibelConfig::Instance().ShowTitleTip;
        return IDCANCEL;
    }}),
        IDCANCEL);
    EXPECT_FALSE(midway);
    // Cancel restored the snapshot taken when the dialog opened.
    EXPECT_TRUE(CQuibelConfig::Instance().ShowTitleTip);
    EXPECT_TRUE(log.empty());
}

TEST_F(OptionDlgTest, OkAppliesThePageOnShowAndTellsEveryListenerInOrder)
{
    std::vector<std::string> log;
    CRecordingListener first("first", log);
    CRecordingListener second("second", log);
    CQuibelConfig::Instance().AutoSaveTime = 300000;
    EXPECT_EQ(Run({[&](COptionDlg& dialog) {
        // The box takes seconds and the setting holds milliseconds: 60 typed becomes 60000 stored.
        // The file page was never left, so OK applies it as it is shown.
        Type(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME, "60");
        return IDOK;
    }}),
        IDOK);
    // Listeners are told in the order they registered.
    EXPECT_EQ(log, (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(second.previousAutoSave, 300000);
    EXPECT_EQ(second.currentAutoSave, 60000);
    EXPECT_EQ(CQuibelConfig::Instance().AutoSaveTime, 60000);
}

TEST_F(OptionDlgTest, RangeLabelsShowTheAllowedValues)
{
    Run({[&](COptionDlg& dialog) {
        EXPECT_EQ(TextOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_RANGE), "秒間隔(60～)");
        EXPECT_EQ(TextOf(dialog, FilePage, IDC_OPTION_COMMAND_LIMIT_RANGE), "個(1～99)");
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_CHECK_THREADS_RANGE), "個(1～10)");
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_SAVE_THREADS_RANGE), "個(1～3)");
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_TIMEOUT_RANGE), "秒(1～360)");
        return IDCANCEL;
    }});
}

TEST_F(OptionDlgTest, ValuesOutsideTheirRangeAreRefusedAndTheDialogStaysOnThePage)
{
    struct Case
    {
        int page;
        int control;
        const char* typed;
        // Empty: accepted.
        const char* refusal;
    };
    const Case cases[] = {
        {FilePage, IDC_OPTION_AUTO_SAVE_TIME, "59", "60～の数を指定してください"},
        {FilePage, IDC_OPTION_AUTO_SAVE_TIME, "60", ""},
        // 2147484 seconds do not fit in milliseconds.
        {FilePage, IDC_OPTION_AUTO_SAVE_TIME, "2147484", "60～の数を指定してください"},
        {FilePage, IDC_OPTION_AUTO_SAVE_TIME, "", "60～の数を指定してください"},
        {FilePage, IDC_OPTION_COMMAND_LIMIT, "100", "1～99の数を指定してください"},
        {FilePage, IDC_OPTION_COMMAND_LIMIT, "0", "1～99の数を指定してください"},
        {FilePage, IDC_OPTION_COMMAND_LIMIT, "99", ""},
        {NetworkPage, IDC_OPTION_CHECK_THREADS, "10", ""},
        {NetworkPage, IDC_OPTION_CHECK_THREADS, "11", "1～10の数を指定してください"},
        {NetworkPage, IDC_OPTION_SAVE_THREADS, "4", "1～3の数を指定してください"},
        {NetworkPage, IDC_OPTION_TIMEOUT, "0", "1～360の数を指定してください"},
        {NetworkPage, IDC_OPTION_TIMEOUT, "361", "1～360の数を指定してください"},
        {NetworkPage, IDC_OPTION_TIMEOUT, "360", ""},
        {NetworkPage, IDC_OPTION_PROXY_PORT, "65536", "0～65535の数を指定してください"},
        {NetworkPage, IDC_OPTION_PROXY_PORT, "65535", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.control));
        Reset();
        const CQuibelConfig before = CQuibelConfig::Instance();
        CMessageBoxScript boxes;
        bool askedAgain = false;
        int tabAfterRefusal = -1;
        CString addressAfterRefusal;
        const INT_PTR result
            = Run({[&](COptionDlg& dialog) {
                       // FilePage is the page shown at first, so for its cases choosing it changes
                       // nothing.
                       ChooseTab(dialog, c.page);
                       // A value of the same page that must
                       // not be written when another is
                       // refused.
                       Type(dialog, NetworkPage, IDC_OPTION_PROXY_ADDRESS, "proxy");
                       Type(dialog, c.page, c.control, c.typed);
                       // A refused OK keeps the dialog open, so the second step runs; an accepted
                       // one ends it before then.
                       return IDOK;
                   },
                [&](COptionDlg& dialog) {
                    askedAgain = true;
                    tabAfterRefusal = Selected(dialog);
                    // The proxy address typed in the first step has not reached the live settings,
                    // so a refusal writes nothing from any page.
                    addressAfterRefusal = CQuibelConfig::Instance().ProxyAddress;
                    return IDCANCEL;
                }});
        // A non-empty refusal text means the case must be refused.
        if (*c.refusal) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(askedAgain);
            EXPECT_EQ(tabAfterRefusal, c.page);
            EXPECT_EQ(addressAfterRefusal, before.ProxyAddress);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, c.refusal);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_FALSE(askedAgain);
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

TEST_F(OptionDlgTest, LeavingARefusingPageIsRefusedToo)
{
    CMessageBoxScript boxes;
    int selected = -1;
    Run({[&](COptionDlg& dialog) {
        Type(dialog, FilePage, IDC_OPTION_COMMAND_LIMIT, "100");
        ChooseTab(dialog, SavePage);
        selected = Selected(dialog);
        return IDCANCEL;
    }});
    // The invalid value keeps FilePage selected, and the only box shown is its refusal.
    EXPECT_EQ(selected, FilePage);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "1～99の数を指定してください");
}

TEST_F(OptionDlgTest, AutoSaveOffStoresMinusOneAndShowsDisabledOnReopening)
{
    CQuibelConfig::Instance().AutoSaveTime = 120000;
    Run({[&](COptionDlg& dialog) {
        // 120000 ms shows as 120 seconds.
        EXPECT_EQ(TextOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME), "120");
        EXPECT_TRUE(EditOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME)->isEnabled());
        // Unchecking auto save disables the interval box at once.
        ButtonOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE)->setChecked(false);
        EXPECT_FALSE(EditOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME)->isEnabled());
        // What the disabled box holds does not matter.
        Type(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME, "1");
        return IDOK;
    }});
    EXPECT_EQ(CQuibelConfig::Instance().AutoSaveTime, -1);
    Run({[&](COptionDlg& dialog) {
        EXPECT_FALSE(ButtonOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE)->isChecked());
        // Reopened with -1 stored, the box shows 180, not a value derived from -1.
        EXPECT_EQ(TextOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME), "180");
        EXPECT_FALSE(EditOf(dialog, FilePage, IDC_OPTION_AUTO_SAVE_TIME)->isEnabled());
        return IDCANCEL;
    }});
}

TEST_F(OptionDlgTest, TheGeneralPageReadsAndWritesItsFlags)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    // 1 checks the reopen box.
    config.InitialFileType = 1;
    // Neither radio stands for 5; writing gives 0.
    config.ConvertDrop = 5;
    config.AllowMultipleInstance = FALSE;
    config.CommandLimit = 7;
    Run({[&](COptionDlg& dialog) {
        EXPECT_TRUE(ButtonOf(dialog, FilePage, IDC_OPTION_REOPEN_FILES)->isChecked());
        EXPECT_FALSE(ButtonOf(dialog, FilePage, IDC_OPTION_DROP_AS_IS)->isChecked());
        EXPECT_FALSE(ButtonOf(dialog, FilePage, IDC_OPTION_DROP_AS_SHORTCUT)->isChecked());
        EXPECT_EQ(TextOf(dialog, FilePage, IDC_OPTION_COMMAND_LIMIT), "7");
        ButtonOf(dialog, FilePage, IDC_OPTION_REOPEN_FILES)->setChecked(false);
        ButtonOf(dialog, FilePage, IDC_OPTION_MULTIPLE_INSTANCE)->setChecked(true);
        return IDOK;
    }});
    // Unchecking reopen stores 0.
    EXPECT_EQ(config.InitialFileType, 0);
    EXPECT_EQ(config.ConvertDrop, 0);
    EXPECT_TRUE(config.AllowMultipleInstance);
    Run({[&](COptionDlg& dialog) {
        // 0 stored last time now checks the as-is radio.
        EXPECT_TRUE(ButtonOf(dialog, FilePage, IDC_OPTION_DROP_AS_IS)->isChecked());
        // The two drop radios exclude each other: clicking one unchecks the other, and the
        // shortcut choice stores 1.
        ButtonOf(dialog, FilePage, IDC_OPTION_DROP_AS_SHORTCUT)->click();
        EXPECT_FALSE(ButtonOf(dialog, FilePage, IDC_OPTION_DROP_AS_IS)->isChecked());
        return IDOK;
    }});
    EXPECT_EQ(config.ConvertDrop, 1);
}

TEST_F(OptionDlgTest, TheViewPageWritesTrayBitsColoursAndThePaneSetting)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    // Bit 2 goes with the tray box and bit 8 with the at-start box: after unchecking only the tray
    // box, 8 is left.
    config.ShowTaskTray = 2 | 8;
    config.ShowHtmlView = 7;
    config.MaxScoreColor = CLR_AUTOMATIC;
    config.MinScoreColor = RGB(1, 2, 3);
    Run({[&](COptionDlg& dialog) {
        ChooseTab(dialog, ViewPage);
        QAbstractButton* tray = ButtonOf(dialog, ViewPage, IDC_OPTION_TASK_TRAY);
        QAbstractButton* atStart = ButtonOf(dialog, ViewPage, IDC_OPTION_TRAY_AT_START);
        EXPECT_TRUE(tray->isChecked());
        EXPECT_TRUE(atStart->isChecked());
        EXPECT_TRUE(atStart->isEnabled());
        // A stored value outside 0 to 2 shows as automatic.
        EXPECT_TRUE(ButtonOf(dialog, ViewPage, IDC_OPTION_HTML_VIEW_AUTO)->isChecked());
        auto* page = dynamic_cast<CViewOptionDlg*>(PageOf(dialog, ViewPage));
        EXPECT_EQ(
            page->GetColorButton(IDC_OPTION_MAX_SCORE_COLOR)->GetShownColor(), RGB(0, 128, 192));
        EXPECT_EQ(page->GetColorButton(IDC_OPTION_MIN_SCORE_COLOR)->m_color, RGB(1, 2, 3));
        // Writing m_color directly sets the colour the page stores on OK, without opening a
        // picker.
        page->GetColorButton(IDC_OPTION_SEPARATOR_COLOR)->m_color = RGB(9, 9, 9);
        // Off with the tray icon, but still counted.
        tray->setChecked(false);
        EXPECT_FALSE(atStart->isEnabled());
        ButtonOf(dialog, ViewPage, IDC_OPTION_HTML_VIEW_NEVER)->click();
        return IDOK;
    }});
    EXPECT_EQ(config.ShowTaskTray, 8);
    // The never radio stores 2.
    EXPECT_EQ(config.ShowHtmlView, 2);
    // "Automatic" is stored as the default colour it stands for.
    EXPECT_EQ(config.MaxScoreColor, RGB(0, 128, 192));
    EXPECT_EQ(config.MinScoreColor, RGB(1, 2, 3));
    EXPECT_EQ(config.SeparatorColor, RGB(9, 9, 9));
}

TEST_F(OptionDlgTest, StoredHotKeysRoundTripThroughTheControls)
{
    struct Case
    {
        int stored;
        WORD virtualKey;
        WORD flags;
    };
    const Case cases[] = {
        {('3' << 16) | MOD_CONTROL | MOD_SHIFT, '3', HOTKEYF_CONTROL | HOTKEYF_SHIFT},
        {static_cast<int>(VK_F5 << 16) | MOD_ALT, VK_F5, HOTKEYF_ALT},
        {('A' << 16) | MOD_ALT | MOD_CONTROL | MOD_SHIFT, 'A',
            HOTKEYF_ALT | HOTKEYF_CONTROL | HOTKEYF_SHIFT},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at 0xFFFF, so the check shows that each one is written, even for the
        // zero case.
        WORD virtualKey = 0xFFFF;
        WORD flags = 0xFFFF;
        StoredHotKeyToControl(c.stored, virtualKey, flags);
        EXPECT_EQ(virtualKey, c.virtualKey) << c.stored;
        EXPECT_EQ(flags, c.flags) << c.stored;
        EXPECT_EQ(ControlHotKeyToStored(c.virtualKey, c.flags), c.stored);
        // The extended-key flag of the control is no modifier.
        EXPECT_EQ(ControlHotKeyToStored(c.virtualKey, c.flags | HOTKEYF_EXT), c.stored);
    }
}

TEST_F(OptionDlgTest, KeysPressedInTheSavePageBecomeTheStoredHotKeys)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.SaveKey = ('3' << 16) | MOD_CONTROL | MOD_SHIFT;
    config.SaveSelKey = ('2' << 16) | MOD_CONTROL | MOD_SHIFT;
    config.SaveURLKey = ('1' << 16) | MOD_CONTROL | MOD_SHIFT;
    Run({[&](COptionDlg& dialog) {
        ChooseTab(dialog, SavePage);
        auto* page = dynamic_cast<CSaveOptionDlg*>(PageOf(dialog, SavePage));
        // GetHotKey packs the virtual key into the low byte and the HOTKEYF flags into the byte
        // above it.
        EXPECT_EQ(page->GetHotKeyCtrl(IDC_OPTION_SAVE_KEY)->GetHotKey(),
            static_cast<DWORD>('3' | ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8)));
        // Shift gives the key's shifted symbol; the hot key is the key.
        QTest::keyClick(page->GetHotKeyCtrl(IDC_OPTION_SAVE_KEY), Qt::Key_NumberSign,
            Qt::AltModifier | Qt::ShiftModifier);
        QTest::keyClick(
            page->GetHotKeyCtrl(IDC_OPTION_SAVE_SEL_KEY), Qt::Key_F7, Qt::ControlModifier);
        // Backspace alone leaves no key.
        QTest::keyClick(page->GetHotKeyCtrl(IDC_OPTION_SAVE_URL_KEY), Qt::Key_Backspace);
        // "なし" is shown for no key, and it is stored as 0.
        EXPECT_EQ(FromQString(page->GetHotKeyCtrl(IDC_OPTION_SAVE_URL_KEY)->text()), "なし");
        return IDOK;
    }});
    EXPECT_EQ(config.SaveKey, ('3' << 16) | MOD_ALT | MOD_SHIFT);
    // F7 with Ctrl: VK_F7 in the upper half, MOD_CONTROL in the lower.
    EXPECT_EQ(config.SaveSelKey, static_cast<int>(VK_F7 << 16) | MOD_CONTROL);
    EXPECT_EQ(config.SaveURLKey, 0);
}

TEST_F(OptionDlgTest, TheSaveFolderMustExistAndTheDefaultIsStoredAsDefault)
{
    const CString defaultFolder = GetDefaultSaveFolder();
    const std::string existing = testenv::MakeTempFolder("saved-pages");
    CQuibelConfig& config = CQuibelConfig::Instance();

    struct Case
    {
        std::string typed;
        const char* refusal;
        CString stored;
    };
    const Case cases[] = {
        {"", "フォルダ名を入力してください", "/kept/"},
        {existing + "/missing", "フォルダがみつかりません", "/kept/"},
        {existing, "", CString(existing.c_str()) + "/"},
        // The default folder need not exist yet: it is made when needed.
        {defaultFolder.Str(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset for each case, since a refused case must leave this value as it was.
        config.SaveDirPath = "/kept/";
        CMessageBoxScript boxes;
        Run({[&](COptionDlg& dialog) {
            ChooseTab(dialog, SavePage);
            EXPECT_EQ(TextOf(dialog, SavePage, IDC_OPTION_SAVE_FOLDER), "/kept/");
            Type(dialog, SavePage, IDC_OPTION_SAVE_FOLDER, c.typed.c_str());
            return IDOK;
        }});
        // A refused OK leaves the dialog open until the script runs out and cancels it. Cancel
        // then restores "/kept/".
        EXPECT_EQ(config.SaveDirPath, c.stored);
        if (*c.refusal) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, c.refusal);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
    // Stored as default, it shows as the default folder.
    config.SaveDirPath = "";
    Run({[&](COptionDlg& dialog) {
        EXPECT_EQ(TextOf(dialog, SavePage, IDC_OPTION_SAVE_FOLDER), defaultFolder);
        return IDCANCEL;
    }});
}

TEST_F(OptionDlgTest, TheBrowseButtonReplacesTheFolderOnlyWithAChoice)
{
    const std::string chosen = testenv::MakeTempFolder("chosen");
    CQuibelConfig::Instance().SaveDirPath = "/start/";
    CFileDialogScript folders;
    folders.Cancel();
    // The first browse is cancelled and the second one chooses the folder.
    folders.Choose(chosen.c_str());
    std::vector<CString> shown;
    Run({[&](COptionDlg& dialog) {
        auto* browse = ButtonOf(dialog, SavePage, IDC_OPTION_BROWSE_FOLDER);
        browse->click();
        shown.push_back(TextOf(dialog, SavePage, IDC_OPTION_SAVE_FOLDER));
        browse->click();
        shown.push_back(TextOf(dialog, SavePage, IDC_OPTION_SAVE_FOLDER));
        return IDCANCEL;
    }});
    ASSERT_EQ(folders.Shown().size(), 2u);
    // The folder dialog opens at the folder shown in the box.
    EXPECT_EQ(folders.Shown()[0].initialFolder, "/start/");
    // A cancelled browse leaves the text alone, and a chosen folder gets a trailing slash.
    EXPECT_EQ(shown, (std::vector<CString> {"/start/", CString(chosen.c_str()) + "/"}));
}

TEST_F(OptionDlgTest, TheNetworkPageKeepsPortUserAgentAndTimeOut)
{
    // DefaultUserAgent is a global, so its start-up value is saved here and put back at the end.
    const CString startUpUserAgent = DefaultUserAgent;
    DefaultUserAgent = "Quibel/1.2.3";
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.UseProxy = FALSE;
    config.PorxyPort = 8080;
    config.UserAgent = "Custom/1.0";
    config.Timeout = 45000;
    Run({[&](COptionDlg& dialog) {
        ChooseTab(dialog, NetworkPage);
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_PROXY_PORT), "8080");
        // With the proxy off, the port still shows its value but the box is disabled.
        EXPECT_FALSE(EditOf(dialog, NetworkPage, IDC_OPTION_PROXY_PORT)->isEnabled());
        ButtonOf(dialog, NetworkPage, IDC_OPTION_USE_PROXY)->setChecked(true);
        EXPECT_TRUE(EditOf(dialog, NetworkPage, IDC_OPTION_PROXY_ADDRESS)->isEnabled());
        // 45000 ms shows as 45 seconds.
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_TIMEOUT), "45");
        auto* page = dynamic_cast<CNetworkOptionDlg*>(PageOf(dialog, NetworkPage));
        EXPECT_EQ(FromQString(page->GetUserAgentBox()->currentText()), "Custom/1.0");
        // Choosing the start-up default stores "default".
        page->GetUserAgentBox()->setEditText(ToQString(DefaultUserAgent));
        Type(dialog, NetworkPage, IDC_OPTION_PROXY_PORT, "");
        Type(dialog, NetworkPage, IDC_OPTION_TIMEOUT, "360");
        return IDOK;
    }});
    EXPECT_TRUE(config.UseProxy);
    // An empty port box stores 0.
    EXPECT_EQ(config.PorxyPort, 0);
    EXPECT_EQ(config.UserAgent, "");
    // 360 seconds is stored as 360000 ms.
    EXPECT_EQ(config.Timeout, 360000);
    Run({[&](COptionDlg& dialog) {
        ChooseTab(dialog, NetworkPage);
        // An empty port shows empty again; "default" shows the default.
        EXPECT_EQ(TextOf(dialog, NetworkPage, IDC_OPTION_PROXY_PORT), "");
        auto* page = dynamic_cast<CNetworkOptionDlg*>(PageOf(dialog, NetworkPage));
        // The stored empty User-Agent shows as DefaultUserAgent's current value.
        EXPECT_EQ(FromQString(page->GetUserAgentBox()->currentText()), "Quibel/1.2.3");
        page->GetUserAgentBox()->setEditText(QStringLiteral("Other/2.0"));
        return IDOK;
    }});
    // Any text other than the default is stored as typed.
    EXPECT_EQ(config.UserAgent, "Other/2.0");
    DefaultUserAgent = startUpUserAgent;
}

} // namespace
