// The log's edit control: a multi-line edit that the user can type into,
// scrolling both ways, which keeps at most 256 lines as the control counts
// them (the empty line after the last line break included), dropping the
// oldest first.
#pragma once

#include "foundation/EditHelper.h"
#include "platform/ui/EditControl.h"

#include <QPlainTextEdit>

class CLogEdit : public CEditControl, public CEditHelper
{
public:
    static constexpr int kLineLimit = 256;

    // The control as a child of `parent` with the identifier `id`. It goes
    // with this object or with its parent, whichever goes first.
    CLogEdit(QWidget* parent, UINT id);
    ~CLogEdit() override;

    HWND GetEdit() override { return GetSafeHwnd(); }
};
