// The main window's services as the editing code sees them: the active
// document window, its editing controller and document, and the two window
// commands that reach the main window. The main window implements it.
//
// It also holds the dialogs and run drivers that the main window owns and the
// record of which editing controller started the link-check run and the
// page-save run in place. A controller writes itself there when it starts a
// run and stops only a run it finds itself recorded for. The records never
// outlive their use: they are cleared when the runs end and when the
// controller goes (ForgetEditor), so a new controller that happens to be
// made at a freed controller's address never stops another one's run.
#pragma once

#include "model/RunActivity.h"

class CChildFrame;
class CDownloader;
class CMDIFrameWnd;
class CPropertyEditor;
class CQbChecker;
class CQbDoc;
class CQbEditor;
class CQbObject;
class CSrcDlg;

class CQbApp
{
public:
    CQbApp();
    virtual ~CQbApp();
    CQbApp(const CQbApp&) = delete;
    CQbApp& operator=(const CQbApp&) = delete;

    // Each null when no document window is active.
    virtual CChildFrame* GetActiveFrame() = 0;
    virtual CQbEditor* GetActiveEditor() = 0;
    virtual CQbDoc* GetActiveDocument() = 0;
    virtual CQbObject* GetActiveRoot() = 0;
    // Restores the active document window when it is minimised; a
    // maximised one stays maximised.
    virtual void RestoreFrame() = 0;
    // A new document through the document template.
    virtual void NewDocument() = 0;

    // Clears every run record that names the controller; its destruction
    // calls this.
    void ForgetEditor(const CQbEditor* editor);

    // The owner; not owned.
    CMDIFrameWnd* mainWindow = nullptr;
    // Owned by the main window, which deletes them before these services.
    CPropertyEditor* propertyEditor = nullptr;
    CSrcDlg* sourceDialog = nullptr;
    CQbChecker* checker = nullptr;
    // The controller that started the link-check run in place; not owned.
    CQbEditor* checkRunOwner = nullptr;
    CDownloader* downloader = nullptr;
    // The controller that started the page-save run in place; not owned.
    CQbEditor* saveRunOwner = nullptr;

private:
    // Clears both records once no run is active any more.
    class COwnerReset : public CRunEndListener
    {
    public:
        explicit COwnerReset(CQbApp* services)
            : m_services(services)
        {
        }
        void OnRunsEnded() override;

    private:
        CQbApp* m_services;
    };

    COwnerReset m_ownerReset {this};
};
