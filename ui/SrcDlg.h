// The page-source dialog: a text fetched from the web (a page's response
// headers or body, or the page a check setting is tested against) that the
// user can search and copy from. Whenever its text changes it posts
// "CSrcDlg::WM_SRCDLGCHANGED" to one target window.
//
// A large text reaches the view a part at a time, each in a turn of the
// event loop of its own, so the window answers while it is shown; the change
// message is posted once the whole text is in.
//
// Positions in the text are byte offsets of the code page 932 text with CR
// LF line breaks, as the callers search it; the source view converts them to
// its own positions.
#pragma once

#include "platform/afx/Dialog.h"
#include "ui/ModelessDlgHelper.h"

#include <QPointer>

#include <memory>
#include <string>

class CEditControl;
class CHistoryCombo;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

constexpr int IDC_SOURCE_FIND = 1164;
constexpr int IDC_SOURCE_RESULT = 1208;
constexpr int IDC_SOURCE_VIEW = 1203;
// The source view's context menu item.
constexpr UINT ID_SOURCE_COPY = 40000;

// The message's number; registered by name on each call.
UINT GetSourceDialogChangedMessage();

class CSrcDlg : public CDialog, public CModelessDlgHelper
{
public:
    explicit CSrcDlg(CWnd* parent);
    ~CSrcDlg() override;

    CDialog* GetDialog() override { return this; }

    // Shows the text (width-normalised with the flag) and tells the target
    // window. Callers give it in the program's code page with CR LF breaks.
    void SetSource(const CString& text);
    // The text shown so far.
    CString GetSource() const;
    // Whether the whole text given is in the view; until then the view and
    // GetSource hold its first parts only, and the target window is told
    // once the rest is in.
    bool IsSourceComplete() const { return m_restStart >= m_rest.size(); }
    void SetCaption(const CString& text);
    CString GetCaption() const;
    void SetResultText(const CString& text);
    // Selects the bytes from `start` to `end`.
    void SelectSourceRange(int start, int end);
    // The selection as byte offsets.
    void GetSourceSelection(int* start, int* end) const;
    void FocusSource();
    // The next occurrence of the find box's text from the end of the
    // selection on, without ASCII case, becomes the selection; the text goes
    // into the history. Nothing changes when there is none.
    void Find();

    BOOL OnInitDialog() override;
    // Enter: find.
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CHistoryCombo* GetFindBox() const { return m_find; }
    QPlainTextEdit* GetSourceView() const;

    // The receiver of the change message; cleared when the window goes.
    HWND m_targetWindow = nullptr;
    // Full-width letters become half-width, half-width katakana full-width.
    bool m_normalizeWidth = false;

protected:
    // The close box destroys the window; the dialog object stays.
    void closeEvent(QCloseEvent* event) override;

private:
    void AddSourcePart();
    // The next part of the text not yet in the view, as it is shown.
    std::string TakeSourcePart();
    // The whole text is in the view: the target window is told.
    void SourceShown();

    QPointer<CHistoryCombo> m_find;
    QPointer<QLineEdit> m_result;
    std::unique_ptr<CEditControl> m_source;
    // The text being shown and where its part not yet in the view starts.
    // Each part is width-normalised as it goes in, when the flag was set as
    // the text was given.
    std::string m_rest;
    std::size_t m_restStart = 0;
    bool m_normalizeParts = false;
    // Gives the view the next part in each turn of the event loop.
    QPointer<QTimer> m_feeder;
};

// The byte offset of the first occurrence of `what` in `text` at or after
// `from`, comparing ASCII letters without case and double-byte characters
// exactly, never starting inside a character; -1 for none.
int FindTextNoCase(const CString& text, const CString& what, int from);
