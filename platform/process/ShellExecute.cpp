#include "platform/process/ShellExecute.h"

#include "platform/errors/ErrorText.h"
#include "platform/process/HookSlot.h"
#include "platform/text/CodePage.h"

#include <cctype>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

CHookSlot<ShellOpenHook> g_hook;

// "scheme:" with a scheme of at least two characters, as URLs have.
bool IsUrl(const CString& text)
{
    const std::string& s = text.Str();
    std::size_t i = 0;
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    while (i < s.size()
        && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-'
            || s[i] == '.'))
        ++i;
    return i >= 2 && i < s.size() && s[i] == ':';
}

} // namespace

ShellOpenHook SetShellOpenHook(ShellOpenHook hook)
{
    return g_hook.Set(std::move(hook));
}

BOOL ShellExecuteFile(const char* verbText, const char* file, CChildProcess* process)
{
    CString verb = verbText ? verbText : "";
    CString target = file ? file : "";
    if (target.IsEmpty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A leading '-' would reach xdg-open as an option.
    if (target[0] == '-') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!verb.IsEmpty() && verb.CompareNoCase("open") != 0 && verb.CompareNoCase("explore") != 0) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }

    bool url = IsUrl(target);
    if (!url) {
        std::string fsPath = ToFileSystemPath(target.Str());
        struct stat st;
        if (stat(fsPath.c_str(), &st) != 0) {
            SetLastError(ErrorFromErrno(errno, fsPath));
            return FALSE;
        }
        if (verb.IsEmpty() && S_ISREG(st.st_mode) && access(fsPath.c_str(), X_OK) == 0) {
            // The very file that was checked: a bare name is never looked for on PATH.
            if (fsPath.find('/') == std::string::npos)
                fsPath = "./" + fsPath;
            CChildProcess local;
            CChildProcess& child = process ? *process : local;
            return child.StartNative({fsPath});
        }
    }

    const ShellOpenHook hook = g_hook.Get();
    if (hook)
        return hook(ShellOpenRequest {verb, target});

    // The target is one argument; a URL goes as the UTF-8 text it stands for,
    // a file as its name on disk.
    std::vector<std::string> arguments {
        "xdg-open", url ? Cp932ToUtf8(target.Str()) : ToFileSystemPath(target.Str())};
    CChildProcess local;
    CChildProcess& child = process ? *process : local;
    if (!child.StartNative(arguments))
        return FALSE;
    return TRUE;
}
