#include "ui/SrcDlg.h"

#include "foundation/TextEncoding.h"
#include "platform/afx/Menu.h"
#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/HistoryCombo.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

#include <cctype>

namespace {

const char kChangedMessageName[] = "CSrcDlg::WM_SRCDLGCHANGED";

// The view lays out a block whole when it shows any of it: a longer line
// goes to it in pieces, which it wraps as it wraps any line.
constexpr int kLongestPiece = 4096;
// The bytes of text the view takes in one turn of the window's thread.
constexpr std::size_t kPartBytes = 128 * 1024;

// A voiced or semi-voiced sound mark, half-width or full-width, at `at`:
// width normalisation joins it to the kana before it.
bool IsSoundMarkAt(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<BYTE>(text[i]); };
    if (byte(at) == 0xDE || byte(at) == 0xDF)
        return true;
    return at + 1 < text.size() && byte(at) == 0x81
        && (byte(at + 1) == 0x4A || byte(at + 1) == 0x4B);
}

// The end of the part of `text` that starts at `start`: whole characters,
// whole line breaks, and a kana with its sound mark, so that each part reads
// and is normalised as it would be in the whole text.
std::size_t PartEnd(const std::string& text, std::size_t start)
{
    std::size_t end = start;
    const auto step = [&text](std::size_t at) {
        return IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1;
    };
    while (end < text.size() && end - start < kPartBytes)
        end += step(end);
    while (end < text.size()
        && ((text[end - 1] == '\r' && (text[end] == '\r' || text[end] == '\n'))
            || IsSoundMarkAt(text, end)))
        end += step(end);
    return end;
}

// The source view: a copy menu for a selection that holds text, owned by
// the dialog, and nothing without one. A copy holds the lines as the
// control was given them, not as pieces.
class CSourceView : public QPlainTextEdit
{
public:
    explicit CSourceView(CSrcDlg* dialog)
        : QPlainTextEdit(dialog)
        , m_dialog(dialog)
    {
    }

    void SetControl(const CEditControl* control) { m_control = control; }

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        if (!m_control)
            return QPlainTextEdit::createMimeDataFromSelection();
        auto* data = new QMimeData;
        data->setText(m_control->GetSelectedText());
        return data;
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!textCursor().hasSelection())
            return;
        CMenu popup;
        popup.CreatePopupMenu();
        popup.AppendMenu(MF_STRING, ID_SOURCE_COPY, "コピー(&C)");
        popup.TrackPopupMenu(
            TPM_RIGHTBUTTON, event->globalPos().x(), event->globalPos().y(), m_dialog);
    }

private:
    CSrcDlg* m_dialog;
    const CEditControl* m_control = nullptr;
};

bool SameCharacter(const char* a, const char* b, int length)
{
    if (length == 2)
        return a[0] == b[0] && a[1] == b[1];
    return std::tolower(static_cast<unsigned char>(*a))
        == std::tolower(static_cast<unsigned char>(*b));
}

} // namespace

UINT GetSourceDialogChangedMessage()
{
    return RegisterWindowMessage(kChangedMessageName);
}

int FindTextNoCase(const CString& text, const CString& what, int from)
{
    const char* data = text;
    const int length = text.GetLength();
    const char* pattern = what;
    const int patternLength = what.GetLength();
    if (patternLength == 0 || from < 0)
        return -1;
    int start = 0;
    // Whole characters only: walk to the first character at or after `from`.
    while (start < from && start < length)
        start += IsDBCSLeadByte(static_cast<BYTE>(data[start])) && start + 1 < length ? 2 : 1;
    for (; start + patternLength <= length;
         start += IsDBCSLeadByte(static_cast<BYTE>(data[start])) ? 2 : 1) {
        int i = 0;
        while (i < patternLength) {
            const int width
                = IsDBCSLeadByte(static_cast<BYTE>(pattern[i])) && i + 1 < patternLength ? 2 : 1;
            const int textWidth = IsDBCSLeadByte(static_cast<BYTE>(data[start + i])) ? 2 : 1;
            if (width != textWidth || start + i + width > length
                || !SameCharacter(data + start + i, pattern + i, width))
                break;
            i += width;
        }
        if (i >= patternLength)
            return start;
    }
    return -1;
}

CSrcDlg::CSrcDlg(CWnd* parent)
    : CDialog(IDD_PAGE_SOURCE, parent)
    , CModelessDlgHelper(IDD_PAGE_SOURCE, parent)
{
    // Before anything else on the route, as the view's menu is the dialog's.
    AddCommand(ID_SOURCE_COPY, [this] {
        if (QPlainTextEdit* view = GetSourceView())
            view->copy();
    });
}

CSrcDlg::~CSrcDlg()
{
    // Only this class sees its own WM_DESTROY.
    DestroyDialogWindow();
}

QPlainTextEdit* CSrcDlg::GetSourceView() const
{
    return m_source ? m_source->GetWidget() : nullptr;
}

BOOL CSrcDlg::OnInitDialog()
{
    setSizeGripEnabled(true);
    resize(560, 420);
    auto* layout = new QGridLayout(this);
    auto* view = new CSourceView(this);
    view->setReadOnly(true);
    // Read-only, the view still moves with the keys as any text view does.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ::SetDlgCtrlID(view, IDC_SOURCE_VIEW);
    layout->addWidget(view, 0, 0, 1, 2);
    m_source = std::make_unique<CEditControl>(view);
    m_source->SetLongestPiece(kLongestPiece);
    view->SetControl(m_source.get());
    // Goes with the view.
    m_feeder = new QTimer(view);
    m_feeder->setInterval(0);
    QObject::connect(m_feeder, &QTimer::timeout, this, [this] { AddSourcePart(); });
    m_result = new QLineEdit(this);
    m_result->setReadOnly(true);
    ::SetDlgCtrlID(m_result, IDC_SOURCE_RESULT);
    layout->addWidget(m_result, 1, 0);
    m_find = new CHistoryCombo;
    RECT place {0, 0, 200, 24};
    m_find->Create(WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, place, this, IDC_SOURCE_FIND);
    layout->addWidget(m_find, 1, 1);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);
    m_find->LoadHistory("SrcHistory", "Word");
    return TRUE;
}

void CSrcDlg::SetSource(const CString& text)
{
    if (!m_source)
        return;
    m_rest.assign(static_cast<LPCSTR>(text), static_cast<std::size_t>(text.GetLength()));
    m_restStart = 0;
    m_normalizeParts = m_normalizeWidth;
    const std::string part = TakeSourcePart();
    m_source->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(part.c_str()));
    if (!IsSourceComplete() && m_feeder) {
        m_feeder->start();
        return;
    }
    SourceShown();
}

std::string CSrcDlg::TakeSourcePart()
{
    const std::size_t end = PartEnd(m_rest, m_restStart);
    std::string part = m_rest.substr(m_restStart, end - m_restStart);
    m_restStart = end;
    // A part at a time: a whole page of megabytes would hold the window.
    return m_normalizeParts ? NormalizeWidth(part) : part;
}

void CSrcDlg::AddSourcePart()
{
    if (!m_source || IsSourceComplete()) {
        SourceShown();
        return;
    }
    m_source->AddTextAtEnd(TakeSourcePart().c_str());
    if (IsSourceComplete())
        SourceShown();
}

void CSrcDlg::SourceShown()
{
    if (m_feeder)
        m_feeder->stop();
    std::string().swap(m_rest);
    m_restStart = 0;
    if (IsWindow(m_targetWindow))
        ::PostMessage(m_targetWindow, GetSourceDialogChangedMessage(), 0, 0);
}

CString CSrcDlg::GetSource() const
{
    if (!m_source)
        return CString();
    const int length = static_cast<int>(m_source->SendMessage(WM_GETTEXTLENGTH));
    CString text;
    char* buffer = text.GetBuffer(length + 1);
    const int copied = static_cast<int>(m_source->SendMessage(
        WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer)));
    text.ReleaseBuffer(copied);
    return text;
}

void CSrcDlg::SetCaption(const CString& text)
{
    SetWindowText(text);
}

CString CSrcDlg::GetCaption() const
{
    CString text;
    GetWindowText(text);
    return text;
}

void CSrcDlg::SetResultText(const CString& text)
{
    if (m_result)
        m_result->setText(ToQString(text));
}

void CSrcDlg::SelectSourceRange(int start, int end)
{
    if (m_source)
        m_source->SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CSrcDlg::GetSourceSelection(int* start, int* end) const
{
    DWORD from = 0;
    DWORD to = 0;
    if (m_source)
        m_source->SendMessage(
            EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    if (start)
        *start = static_cast<int>(from);
    if (end)
        *end = static_cast<int>(to);
}

void CSrcDlg::FocusSource()
{
    if (QPlainTextEdit* view = GetSourceView())
        view->setFocus();
}

void CSrcDlg::Find()
{
    if (!m_find || !m_source)
        return;
    CString what;
    m_find->GetWindowText(what);
    int start = 0;
    int end = 0;
    GetSourceSelection(&start, &end);
    const int found = FindTextNoCase(GetSource(), what, end);
    if (found < 0)
        return;
    SelectSourceRange(found, found + what.GetLength());
    m_find->SaveHistory();
}

void CSrcDlg::OnOK()
{
    Find();
}

LRESULT CSrcDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        m_targetWindow = nullptr;
        std::string().swap(m_rest);
        m_restStart = 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSrcDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    DestroyDialogWindow();
}
