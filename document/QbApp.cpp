/*
 * Registers the owner reset as a run-end listener for the lifetime of these services, so both run
 * records are cleared when the runs end or when their controller goes.
 */
#include "document/QbApp.h"

CQbApp::CQbApp()
{
    AddRunEndListener(&m_ownerReset);
}

CQbApp::~CQbApp()
{
    RemoveRunEndListener(&m_ownerReset);
}

void CQbApp::ForgetEditor(const CQbEditor* editor)
{
    if (!editor)
        return;
    if (checkRunOwner == editor)
        checkRunOwner = nullptr;
    if (saveRunOwner == editor)
        saveRunOwner = nullptr;
}

void CQbApp::COwnerReset::OnRunsEnded()
{
    m_services->checkRunOwner = nullptr;
    m_services->saveRunOwner = nullptr;
}
