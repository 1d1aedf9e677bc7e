// Helpers of the plug-in tests: a tree written as text, one node a line, so
// that whole trees compare in one expectation; a listener that records a
// run's steps; exchange blocks; files in a test's own folder.
#pragma once

#include "../model/NodeFixture.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "model/GlobalDataTransfer.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "platform/errors/WinError.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/text/CString.h"
#include "support/TestEnvironment.h"

#include <cstdint>
#include <string>

// A time as text: "now" for a time at or after `now` (what the model gives
// an item without one).
inline CString TimeText(std::int32_t time, std::int32_t now)
{
    CString text;
    if (time >= now)
        text = "now";
    else
        text.Format("%d", time);
    return text;
}

// "H title add" for a folder, "A title url add visit modified" for a
// favorite, "HR" for a separator, each with " // comment" when it has one,
// indented by two spaces per level below `node`.
inline void AppendTreeText(CString& text, const CQbObject* node, int depth, std::int32_t now)
{
    CString line(' ', depth * 2);
    switch (node->GetType()) {
    case OBJECT_TYPE_FOLDER:
        line += "H " + node->GetTitle() + " " + TimeText(node->GetAddTime(), now);
        break;
    case OBJECT_TYPE_URL:
        line += "A " + node->GetTitle() + " " + node->GetURL() + " "
            + TimeText(node->GetAddTime(), now) + " " + TimeText(node->GetVisitTime(), now) + " "
            + TimeText(node->GetModifyTime(), now);
        break;
    case OBJECT_TYPE_SEPARATOR:
        line += "HR";
        break;
    default:
        line.AppendFormat("? %d", node->GetType());
    }
    if (!node->GetComment().IsEmpty())
        line += " // " + node->GetComment();
    text += line + "\n";
    if (const CQbObjectVector* children = node->GetChildren()) {
        for (const CQbObject* child : *children)
            AppendTreeText(text, child, depth + 1, now);
    }
}

// The children of `root` (the root itself is left out: its times are "now").
inline CString TreeText(const CQbObject* root, std::int32_t now = INT32_MAX)
{
    CString text;
    for (const CQbObject* child : *root->GetChildren())
        AppendTreeText(text, child, 0, now);
    return text;
}

// Every step of a run, one line each.
class CRecordingListener : public CConvertListener
{
public:
    void OnStart(int count) override { events.AppendFormat("start %d\n", count); }
    void OnProgress(const CString& text, int position) override
    {
        events.AppendFormat("%d ", position);
        events += text + "\n";
    }
    void OnEnd() override { events += "end\n"; }

    CString events;
};

// An exchange block holding the roots, as the editor hands it over.
inline HGLOBAL BlockOf(const CQbObjectVector& roots)
{
    CQbFileData data(roots, CTreeState());
    HGLOBAL block = nullptr;
    SaveDataToGlobal(block, data);
    return block;
}

inline bool IsLiveBlock(HGLOBAL block)
{
    SetLastError(ERROR_SUCCESS);
    GlobalSize(block);
    return GetLastError() != ERROR_INVALID_HANDLE;
}

// A file with these bytes in a new folder of the run; its path.
inline std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testenv::MakeTempFolder("tranvek") + "/" + name;
    testenv::WriteFileBytes(path, bytes);
    return path;
}
