/*
 * Implements the shared helpers declared in the header. Each one reads what it needs from the
 * configuration singleton, the program's version resource or the node itself, and returns a value
 * without keeping anything between calls.
 */
#include "document/EditingFunctions.h"

#include "checker/ClassifyRequestUrl.h"
#include "document/ShellServices.h"
#include "foundation/ARACrypt.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/ProcessUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/UrlUtils.h"
#include "foundation/VersionInfo.h"
#include "platform/time/WinTime.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"
#include "resources/Resource.h"

#include <climits>
#include <cmath>
#include <cstdint>

BOOL QueryBrowserWindowInfo(CString& url, CString& title)
{
    CStringVector services;
    // A missing file names no browser.
    ReadTextLines(GetDdeConfigPath(), services);
    return QueryBrowserServices(services, url, title);
}

CString BuildUserAgent()
{
    // The version comes from the version resource of the running program file itself.
    CString version = ReadVersionInfo(GetProgramFilePath()).m_version;
    version.Remove(' ');
    return "Quibel/" + version;
}

CString ResolveObjectPath(const CQbObject* node)
{
    // Most nodes have no saved page: asked for each entry a selection
    // passes over, the address is cracked only for those that have one.
    if (!node || !node->HasPropertyValue("PATH"))
        return CString();
    // The URL is cracked before the path is read, so a node whose URL is invalid answers empty
    // even when it has a path.
    const CCheckRequest request(node->GetURL());
    if (!request.valid)
        return CString();
    const CString path = node->GetPath();
    if (path.IsEmpty())
        return CString();
    switch (ClassifyRequestUrl(request)) {
    case REQUEST_URL_LOCAL:
        return node->GetURL();
    case REQUEST_URL_WEB: {
        const CQuibelConfig& config = CQuibelConfig::Instance();
        if (!DirectoryExists(config.GetSaveFolder()))
            return CString();
        // The saved file is looked up by the node's path with its fragment removed.
        const CString file = config.GetSavedFilePath(RemoveUrlFragment(path));
        return FileExists(file) ? file : CString();
    }
    default:
        return CString();
    }
}

COLORREF GetScoreColor(int percentage)
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    COLORREF color = 0;
    // One pass per byte of the COLORREF (shifts 0, 8 and 16), so the top byte always stays zero.
    // For example, low 0x00, high 0xFF and 50 give 127.5, which truncates to 0x7F; 150 gives 382,
    // kept as 382 & 0xFF = 126.
    for (int shift = 0; shift < 24; shift += 8) {
        const int low = static_cast<int>((config.MinScoreColor >> shift) & 0xFF);
        const int high = static_cast<int>((config.MaxScoreColor >> shift) & 0xFF);
        // In 64 bits: a score far outside 0-100 must not overflow on its way
        // to the 8 bits that are kept.
        const auto channel = static_cast<std::int64_t>(
            low + (high - low) * static_cast<double>(percentage) / 100.0);
        color |= static_cast<COLORREF>(channel & 0xFF) << shift;
    }
    return color;
}

BOOL HandleViewKey(UINT key, CWnd* frame)
{
    UINT command = 0;
    switch (key) {
    case VK_TAB:
        command = ID_NEXT_VIEW_PANE;
        break;
    case VK_BACK:
        command = ID_GO_UP;
        break;
    case VK_RETURN:
        command = ID_ACTION;
        break;
    default:
        return FALSE;
    }
    if (frame)
        frame->SendMessage(WM_COMMAND, command, 0);
    // Backspace and Enter answer FALSE even though their command was sent, and Tab answers TRUE
    // even when there is no frame to send to.
    return key == VK_TAB ? TRUE : FALSE;
}

namespace {

// An end of a range scaled by the factor; INT_MIN when the product leaves
// 32 bits or is no number (a zero denominator).
int ScaleRangeEnd(int value, double factor)
{
    // Truncated toward zero: 7 with a factor of 0.5 gives 3. A NaN (0 / 0) or an infinity fails
    // both comparisons and lands on INT_MIN.
    const double product = std::trunc(value * factor);
    if (!(product >= INT_MIN && product <= INT_MAX))
        return INT_MIN;
    return static_cast<int>(product);
}

} // namespace

CString& FormatRangeText(CString& text, int lowest, int highest, int numerator, int denominator)
{
    // A factor of exactly 1/1 skips scaling, so the ends pass through unchanged. For example, 1024
    // to INT_MAX with 1/1024 gives "1～".
    if (numerator != 1 || denominator != 1) {
        const double factor = static_cast<double>(numerator) / denominator;
        if (lowest != INT_MIN)
            lowest = ScaleRangeEnd(lowest, factor);
        if (highest != INT_MAX)
            highest = ScaleRangeEnd(highest, factor);
    }
    CString low;
    CString high;
    if (lowest != INT_MIN)
        low.Format("%d", lowest);
    if (highest != INT_MAX)
        high.Format("%d", highest);
    text.Format("%s～%s", low.GetString(), high.GetString());
    return text;
}

CString TransformPassword(const CString& text)
{
    CString transformed = text;
    ARACrypt().TransformString(CQuibelConfig::Instance().PasswordKey, transformed);
    return transformed;
}

BOOL ShellOpen(const CString& target)
{
    return ShellExecuteOpen(nullptr, target);
}

BOOL OpenObjects(const CQbObjectVector& nodes, BOOL useCheckURL)
{
    // An empty list answers FALSE rather than counting as all opened.
    if (nodes.empty())
        return FALSE;
    std::size_t opened = 0;
    for (CQbObject* node : nodes) {
        const CString address = useCheckURL ? node->GetCheckURLOrURL() : node->GetURL();
        if (address.IsEmpty())
            continue;
        const std::int32_t count = node->GetVisitCount();
        // The count wraps to 0 at INT_MAX instead of overflowing.
        node->SetVisitCount(count == INT_MAX ? 0 : count + 1);
        // The visit is recorded before the open is tried, so a node whose open fails still counts
        // as visited. The 64-bit time is cut to 32 bits.
        node->SetVisitTime(static_cast<std::int32_t>(Time64()));
        node->SetState(STATE_NORMAL);
        if (ShellOpen(address))
            ++opened;
    }
    // Only shell opens that succeeded are counted, so a skipped node or a failed open both make
    // the result FALSE.
    return opened == nodes.size() ? TRUE : FALSE;
}
