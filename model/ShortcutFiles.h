// Nodes as Internet-shortcut files, which a drag out of the editor offers
// the desktop and file managers: one "<title>.url" per node that has a
// title and a URL.
#pragma once

#include "foundation/StringUtils.h"
#include "model/QbObject.h"
#include "platform/text/CString.h"

// TRUE when the node (an alias: its target) has both a URL and a title.
bool HasTitleAndURL(const CQbObject* node);
// Writes the node's shortcut into `folder` (which ends with '/'), named
// after its title. `path` is the file's path whenever the node has a title
// and a URL, also when the write fails; the answer is the write's result.
bool WriteShortcutFile(const CString& folder, const CQbObject* node, CString& path);
// The paths written, in node order; nodes whose titles give one name write
// one file in turn and list its path once per write.
CStringVector WriteShortcutFiles(const CString& folder, const CQbObjectVector& nodes);
// WriteShortcutFiles into the process's temporary folder (the one its
// CTempDir made), each file created anew and never through a link; empty
// when the process has no such folder.
CStringVector WriteShortcutFilesToTemp(const CQbObjectVector& nodes);
