// Hooks of the platform's modal pieces set for a scope: the hook before
// (the test program's guard against unexpected ones) comes back at its end.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/afx/Menu.h"

#include <utility>

// Tracked popups go to `hook` while the object lives.
class CPopupAnswers
{
public:
    explicit CPopupAnswers(PopupMenuHook hook)
        : m_previous(SetPopupMenuHook(std::move(hook)))
    {
    }
    ~CPopupAnswers() { SetPopupMenuHook(std::move(m_previous)); }
    CPopupAnswers(const CPopupAnswers&) = delete;
    CPopupAnswers& operator=(const CPopupAnswers&) = delete;

private:
    PopupMenuHook m_previous;
};

// Modal dialogs open for real while the object lives.
class CRealDialogs
{
public:
    CRealDialogs()
        : m_previous(SetDialogHook(nullptr))
    {
    }
    ~CRealDialogs() { SetDialogHook(std::move(m_previous)); }
    CRealDialogs(const CRealDialogs&) = delete;
    CRealDialogs& operator=(const CRealDialogs&) = delete;

private:
    DialogHook m_previous;
};
