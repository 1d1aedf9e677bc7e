// Pages that the editor embeds in its own dialogs through the library's page
// exports: a manager per export makes, feeds, reads and destroys its one page
// on the editor's request.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/text/CString.h"

#include <QPointer>

#include <memory>

struct WindowFunctionRequest;

// A page that shows a settings text and hands it back.
class CPropertyChecker
{
public:
    virtual ~CPropertyChecker() = default;
    // Shows the settings text; the result is not used.
    virtual int SetData(const CString& text) = 0;
    // True with the page's answer in `text`; false when the page refuses.
    virtual bool GetData(CString& text) = 0;
};

class CPropertyPageDlg : public CDialog, public CPropertyChecker
{
public:
    explicit CPropertyPageDlg(UINT templateId);
    void OnOK() override { }
    void OnCancel() override { }

protected:
    // Enter and Escape in a page's box belong to the editor's dialog around
    // the page: its default button or its cancel.
    void keyPressEvent(QKeyEvent* event) override;
};

class CPropertyDlgManager
{
public:
    CPropertyDlgManager() = default;
    // Destroys the page when there is one.
    virtual ~CPropertyDlgManager();
    CPropertyDlgManager(const CPropertyDlgManager&) = delete;
    CPropertyDlgManager& operator=(const CPropertyDlgManager&) = delete;

    // Each answers 0 when done and 1 when refused, with nothing changed.
    // A page is made only as a child of an existing window.
    int CreatePage(WindowFunctionRequest* request);
    int SetPageData(WindowFunctionRequest* request);
    int GetPageData(WindowFunctionRequest* request);
    // 0 also without a page.
    int DestroyPage(WindowFunctionRequest* request);

    // The page it shows; null for none (also once the editor's dialog that
    // held it has gone).
    CPropertyPageDlg* GetPage() const { return m_page.data(); }

protected:
    // The page with its window made, titled "アンテナ", not yet shown; null
    // when its window cannot be made.
    virtual std::unique_ptr<CPropertyPageDlg> MakePage(const CString& text) = 0;
    static std::unique_ptr<CPropertyPageDlg> FinishPage(std::unique_ptr<CPropertyPageDlg> page);

private:
    // The editor's dialog owns the page's window once it is parented: when
    // that dialog goes first, the page goes with it.
    QPointer<CPropertyPageDlg> m_page;
};
