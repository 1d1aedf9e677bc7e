// What a conversion tells about its progress: a run of steps starts, each
// step is done, the run ends. The progress dialog is the one listener the
// library installs.
#pragma once

#include "platform/text/CString.h"

class CConvertListener
{
public:
    virtual ~CConvertListener() = default;
    // A run of `count` steps begins.
    virtual void OnStart(int count) = 0;
    // One step is done; `text` describes it, `position` counts the steps in
    // the converter's own way.
    virtual void OnProgress(const CString& text, int position) = 0;
    virtual void OnEnd() = 0;
};
