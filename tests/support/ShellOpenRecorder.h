// Records what would have gone to the desktop's opener (xdg-open) while it
// lives, and opens nothing.
#pragma once

#include "platform/process/ShellExecute.h"

#include <vector>

namespace testenv {

class CShellOpenRecorder
{
public:
    CShellOpenRecorder()
        : m_previous(SetShellOpenHook([this](const ShellOpenRequest& request) {
            requests.push_back(request);
            return TRUE;
        }))
    {
    }
    ~CShellOpenRecorder() { SetShellOpenHook(m_previous); }
    CShellOpenRecorder(const CShellOpenRecorder&) = delete;
    CShellOpenRecorder& operator=(const CShellOpenRecorder&) = delete;

    std::vector<ShellOpenRequest> requests;

private:
    ShellOpenHook m_previous;
};

} // namespace testenv
