#include "QuibelServer/SendEditorRequest.h"

#include "QuibelServer/TargetEditor.h"
#include "model/PropertyList.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/text/CodePage.h"
#include "platform/window/Wnd.h"

#include <string_view>

namespace {

const char kCannotSend[]
    = "このページの情報はQuibelに送れません。\n"
      "タイトル、URL、内容のうち2つ以上が「\\」で終わっているか、内容が大きすぎます。";

// The length in characters up to the first zero, as the Windows conversion
// of a zero-terminated text reads it.
std::u16string_view ToFirstZero(BSTR text)
{
    std::u16string_view view(text ? text : u"", SysStringLen(text));
    return view.substr(0, view.find(u'\0'));
}

} // namespace

CString ToAnsiText(BSTR text)
{
    std::u16string_view view = ToFirstZero(text);
    if (view.empty())
        return CString();
    // Two bytes for each UTF-16 unit are always enough for code page 932.
    std::string bytes(view.size() * 2, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, view.data(), static_cast<int>(view.size()),
        bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return CString(std::move(bytes));
}

bool BuildEditorRequestText(
    const CString& title, const CString& url, const CString& option, CString& text)
{
    // Each new key goes in front, so the list reads TITLE, URL, OPTION.
    CPropertyList list;
    if (!list.Set("OPTION", option) || !list.Set("URL", url) || !list.Set("TITLE", title))
        return false;
    text = list.GetText();
    return true;
}

bool SendEditorRequest(ULONG_PTR code, BSTR title, BSTR url, BSTR option)
{
    // A request the editor would refuse is not converted at all: every UTF-16
    // unit takes at most two bytes, the keys and separators a few more.
    const std::size_t units
        = ToFirstZero(title).size() + ToFirstZero(url).size() + ToFirstZero(option).size();
    CString text;
    if (units > (kMaximumCopyDataSize - 64) / 2
        || !BuildEditorRequestText(ToAnsiText(title), ToAnsiText(url), ToAnsiText(option), text)) {
        MessageBox(nullptr, kCannotSend, "", MB_OK);
        return false;
    }
    HWND target = FindTargetEditorWindow();
    if (!target)
        return false;
    COPYDATASTRUCT block;
    block.dwData = code;
    block.cbData = static_cast<DWORD>(text.GetLength() + 1);
    block.lpData = text.GetBuffer();
    SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    text.ReleaseBuffer();
    return true;
}
