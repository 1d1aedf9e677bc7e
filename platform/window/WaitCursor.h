// The hourglass while a long operation runs on the user-interface thread:
// shown by the constructor, the previous cursor back in the destructor, also
// when the operation throws. Nothing happens without a running application
// or off the user-interface thread.
#pragma once

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // True while this object shows the wait cursor.
    bool IsShown() const { return shown; }

private:
    bool shown = false;
};
