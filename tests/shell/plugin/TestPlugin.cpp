// The small plug-in libraries of the plug-in host tests, one source built
// once per kind (TEST_PLUGIN_KIND):
//   1 no functions
//   2 one import that delivers one folder
//   3 one import that delivers two folders
//   4 one import and one export
//   5 a property page, an option page, a cancelled import and entries the
//     host must skip (unknown type, no name, a name without its zero byte)
//   6 a property page whose GetData fails
// The page is a widget of the shared platform with one line edit that holds
// its settings text. The page window is the plug-in's: it destroys it on the
// destroy request, and counts the requests whose window someone else had
// already destroyed (LostPageWindows).
#include "foundation/GlobalText.h"
#include "model/GlobalDataTransfer.h"
#include "model/PluginInterface.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/TreeEditing.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/text/QtText.h"
#include "platform/window/Wnd.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>
#include <vector>

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Function
{
    int type;
    const char* name;
    const char* displayName;
};

#if TEST_PLUGIN_KIND == 1
const std::vector<Function> kFunctions;
#elif TEST_PLUGIN_KIND == 2
const std::vector<Function> kFunctions {{FUNCTION_IMPORT, "ImportOne", "フォルダを一つ取り込む"}};
#elif TEST_PLUGIN_KIND == 3
const std::vector<Function> kFunctions {{FUNCTION_IMPORT, "ImportTwo", "フォルダを二つ取り込む"}};
#elif TEST_PLUGIN_KIND == 4
const std::vector<Function> kFunctions {
    {FUNCTION_IMPORT, "ImportOne", "フォルダを一つ取り込む"},
    {FUNCTION_EXPORT, "ExportAll", "全体を書き出す"},
};
#elif TEST_PLUGIN_KIND == 5
const std::vector<Function> kFunctions {
    {7, "Strange", "種類の分からない機能"},
    {FUNCTION_PROPERTY, "PropertyPage", "テストのプロパティ"},
    {FUNCTION_IMPORT, "", "名前のない機能"},
    {FUNCTION_OPTION, "OptionPage", "テストのオプション"},
    {FUNCTION_IMPORT, "Unterminated", "終わりのない名前"},
    {FUNCTION_EXPORT, "NoDisplayName", ""},
    {FUNCTION_IMPORT, "ImportCancel", "取り消される取り込み"},
};
#elif TEST_PLUGIN_KIND == 6
const std::vector<Function> kFunctions {{FUNCTION_PROPERTY, "PropertyPage", "読めないプロパティ"}};
#else
#error "TEST_PLUGIN_KIND names no kind"
#endif

int CopyName(int index, char* buffer, const char* Function::*field)
{
    if (index < 0 || index >= static_cast<int>(kFunctions.size()))
        return 1;
    const char* text = kFunctions[static_cast<std::size_t>(index)].*field;
    if (!*text)
        return 1;
    // Breaks the contract: 300 bytes and no zero byte.
    if (std::strcmp(text, "Unterminated") == 0) {
        std::memset(buffer, 'U', 300);
        return 0;
    }
    std::strcpy(buffer, text);
    return 0;
}

// A folder with a favorite and a subfolder holding one more.
CQbObject* MakeFolder(const char* title)
{
    auto* folder = new CQbFolder(title);
    folder->InsertChild(new CQbURL("一番目", "http://one.example/"), nullptr);
    auto* inner = new CQbFolder("中のフォルダ");
    inner->InsertChild(new CQbURL("二番目", "http://two.example/"), nullptr);
    folder->InsertChild(inner, nullptr);
    return folder;
}

int Deliver(HGLOBAL* block, const CQbObjectVector& roots)
{
    CQbFileData data(roots, CTreeState());
    data.renumberOnSave = TRUE;
    HGLOBAL written = nullptr;
    const BOOL saved = SaveDataToGlobal(written, data);
    DeleteObjects(roots);
    if (!saved)
        return PLUGIN_ERROR;
    *block = written;
    return PLUGIN_OK;
}

class CTestPage : public QWidget, public CWnd
{
public:
    explicit CTestPage(QWidget* parent)
        : QWidget(parent)
    {
        CreateWindowHandle("#32770");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("pluginText");
        layout->addWidget(edit);
    }
    ~CTestPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    QWidget* GetWindowWidget() const override { return const_cast<CTestPage*>(this); }

    QLineEdit* edit;
};

int g_lostPageWindows = 0;

int RunPage(WindowFunctionRequest* request, CTestPage*& page, const char* title, bool dataFails)
{
    switch (request->command) {
    case WINDOWFUNCTION_CREATE: {
        CWnd* parent = CWnd::FromHandle(request->parent);
        if (page || !parent || !parent->GetWindowWidget())
            return 1;
        page = new CTestPage(parent->GetWindowWidget());
        page->SetWindowText(title);
        page->edit->setText(ToQString(TextFromGlobal(request->text)));
        request->window = page->GetSafeHwnd();
        return 0;
    }
    case WINDOWFUNCTION_SETDATA:
        if (!page)
            return 1;
        page->edit->setText(ToQString(TextFromGlobal(request->text)));
        request->window = page->GetSafeHwnd();
        return 0;
    case WINDOWFUNCTION_GETDATA: {
        if (!page || dataFails)
            return 1;
        request->text = TextToGlobal(FromQString(page->edit->text()));
        return 0;
    }
    case WINDOWFUNCTION_DESTROY:
        if (page && !page->GetSafeHwnd())
            ++g_lostPageWindows;
        delete page;
        page = nullptr;
        return 0;
    default:
        return 1;
    }
}

CTestPage* g_propertyPage = nullptr;
CTestPage* g_optionPage = nullptr;

} // namespace

TEST_PLUGIN_EXPORT int GetQuibelFunctionCount()
{
    return static_cast<int>(kFunctions.size());
}

TEST_PLUGIN_EXPORT int GetType(int index)
{
    if (index < 0 || index >= static_cast<int>(kFunctions.size()))
        return FUNCTION_NONE;
    return kFunctions[static_cast<std::size_t>(index)].type;
}

TEST_PLUGIN_EXPORT int GetName(int index, char* buffer)
{
    return CopyName(index, buffer, &Function::name);
}

TEST_PLUGIN_EXPORT int GetDisplayName(int index, char* buffer)
{
    return CopyName(index, buffer, &Function::displayName);
}

TEST_PLUGIN_EXPORT int ImportOne(HGLOBAL* block)
{
    return Deliver(block, {MakeFolder("取り込んだフォルダ")});
}

TEST_PLUGIN_EXPORT int ImportTwo(HGLOBAL* block)
{
    return Deliver(block, {MakeFolder("一つ目"), MakeFolder("二つ目")});
}

TEST_PLUGIN_EXPORT int ImportCancel(HGLOBAL*)
{
    return PLUGIN_CANCEL;
}

TEST_PLUGIN_EXPORT int ExportAll(HGLOBAL block)
{
    return GlobalSize(block) > 0 ? PLUGIN_OK : PLUGIN_ERROR;
}

TEST_PLUGIN_EXPORT int PropertyPage(WindowFunctionRequest* request)
{
    return RunPage(request, g_propertyPage,
        TEST_PLUGIN_KIND == 6 ? "読めないページ" : "プラグインのページ", TEST_PLUGIN_KIND == 6);
}

TEST_PLUGIN_EXPORT int LostPageWindows()
{
    return g_lostPageWindows;
}

TEST_PLUGIN_EXPORT int OptionPage(WindowFunctionRequest* request)
{
    if (request->command == WINDOWFUNCTION_SETDATA)
        return 1;
    return RunPage(request, g_optionPage, "プラグインの設定", false);
}
