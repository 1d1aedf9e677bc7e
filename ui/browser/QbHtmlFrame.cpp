/*
 * Builds the browser pane and routes its input. Create makes the toolbar, puts the address box in
 * place of its placeholder button, and stacks the toolbar over the web view in a margin-free
 * vertical layout. The constructor registers refresh, folder and clipboard commands; the clipboard
 * ones act on whichever line edit holds the focus. Addresses reach the view through Navigate, both
 * when the user picks a history entry and when Enter is pressed in the box. Commands the address
 * box does not handle pass on to the frame.
 */
#include "ui/browser/QbHtmlFrame.h"

#include "foundation/PathUtils.h"
#include "platform/afx/ControlBars.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/process/ShellExecute.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/browser/QbHtmlView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The box's minimum width is a third of this, 100 pixels; the drop height becomes the bottom of
// the rectangle given to Create.
constexpr int kUrlBoxWidth = 300;
constexpr int kUrlBoxDropHeight = 200;

// The focused widget when it is an edit control; null otherwise.
QLineEdit* FocusedEdit()
{
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box takes the focus for its edit field.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    // Only a widget whose window class name is "Edit" counts, even when it is a QLineEdit.
    if (!focus || std::strcmp(WindowClassNameOf(focus), "Edit") != 0)
        return nullptr;
    return qobject_cast<QLineEdit*>(focus);
}

bool FocusedEditHasSelection()
{
    QLineEdit* edit = FocusedEdit();
    return edit && edit->hasSelectedText();
}

} // namespace

BOOL CQbHtmlFrame::CUrlBox::OnCmdMsg(
    UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The combo box's own handlers come first; only what they leave unhandled goes to the frame.
    if (CHistoryCombo::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_frame->OnCmdMsg(id, code, extra, handlerInfo);
}

CQbHtmlFrame::CQbHtmlFrame()
{
    AddCommand(ID_VIEW_REFRESH, [this] {
        // The QPointer is null when Create failed or the view is gone; the view's refresh handler
        // picks the full reload when Shift is held.
        if (m_view)
            m_view->SendMessage(WM_COMMAND, ID_BROWSER_REFRESH, 0);
    });
    AddCommand(ID_BROWSER_EXPLORER, [this] { OnExplore(); });
    AddCommand(ID_EDIT_COPY, [] {
        if (QLineEdit* edit = FocusedEdit())
            edit->copy();
    });
    AddUpdateCommandUI(
        ID_EDIT_COPY, [](CCmdUI* cmdUI) { cmdUI->Enable(FocusedEditHasSelection()); });
    AddCommand(ID_EDIT_CUT, [] {
        if (QLineEdit* edit = FocusedEdit())
            edit->cut();
    });
    AddUpdateCommandUI(ID_EDIT_CUT, [](CCmdUI* cmdUI) {
        QLineEdit* edit = FocusedEdit();
        cmdUI->Enable(edit && edit->hasSelectedText() && !edit->isReadOnly());
    });
    AddCommand(ID_EDIT_PASTE, [] {
        if (QLineEdit* edit = FocusedEdit())
            edit->paste();
    });
    AddUpdateCommandUI(ID_EDIT_PASTE, [](CCmdUI* cmdUI) {
        QLineEdit* edit = FocusedEdit();
        // Paste needs a writable edit and text on the clipboard.
        cmdUI->Enable(edit && !edit->isReadOnly() && IsClipboardFormatAvailable(CF_TEXT));
    });
}

CQbHtmlFrame::~CQbHtmlFrame()
{
    DetachViews();
}

BOOL CQbHtmlFrame::Create(QWidget* parent, UINT id)
{
    // A second Create on a pane that already has its handle returns FALSE.
    if (GetSafeHwnd() || !CreateWindowHandle("AfxFrameOrView"))
        return FALSE;
    setParent(parent);
    SetDlgCtrlID(static_cast<int>(id));
    m_dwStyle = WS_CHILD | WS_VISIBLE;

    m_toolBar = new CToolBar;
    m_toolBar->setParent(this);
    if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS)
        || !m_toolBar->LoadToolBar(IDR_BROWSER_TOOLBAR))
        return FALSE;
    // The address box takes the sixth button's place and the rest of the
    // bar's width.
    const int urlIndex = m_toolBar->CommandToIndex(ID_BROWSER_URL);
    // When the bar has no button for the command, this action is null and Create returns FALSE
    // below.
    QAction* placeHolder = m_toolBar->GetButtonAction(urlIndex);
    m_urlBox = new CUrlBox(this);
    const RECT rect {0, 0, kUrlBoxWidth, kUrlBoxDropHeight};
    if (!placeHolder
        || !m_urlBox->Create(
            WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, rect, this, ID_BROWSER_URL))
        return FALSE;
    m_urlBox->setMinimumWidth(kUrlBoxWidth / 3);
    m_urlBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_urlBox->setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    // The box goes in before the placeholder; removing and deleting the placeholder then leaves
    // the box in that slot.
    m_toolBar->insertWidget(placeHolder, m_urlBox);
    m_toolBar->removeAction(placeHolder);
    delete placeHolder;
    m_urlBox->LoadHistory("UrlHistory", "URL");
    m_urlBox->lineEdit()->installEventFilter(this);
    // Activation fires when an entry is picked from the list, so the box's text is the chosen
    // address, which Navigate puts back into the history.
    QObject::connect(m_urlBox.data(), QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        CString chosen;
        m_urlBox->GetWindowText(chosen);
        Navigate(chosen);
    });

    CCreateContext context;
    context.m_pNewViewClass = [] { return new CQbHtmlView; };
    CView* view = CreateView(&context, AFX_IDW_PANE_FIRST, this);
    // A view of another class fails the cast, and Create returns FALSE.
    m_view = dynamic_cast<CQbHtmlView*>(view);
    if (!m_view)
        return FALSE;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    // The view's initial update is sent only once the layout holds it.
    m_view->SendMessage(WM_INITIALUPDATE);
    SetActiveView(m_view, FALSE);
    return TRUE;
}

void CQbHtmlFrame::Navigate(const CString& address)
{
    CString target = address;
    // The box's own text is used as it stands and is not saved to the history.
    if (target.IsEmpty()) {
        m_urlBox->GetWindowText(target);
    } else {
        m_urlBox->SetWindowText(target);
        m_urlBox->SaveHistory();
    }
    if (m_view)
        m_view->Navigate2(target);
}

void CQbHtmlFrame::OnExplore()
{
    CString address;
    m_urlBox->GetWindowText(address);
    // The directory part of the box's text is opened with the shell's "explore" verb.
    ShellExecuteFile("explore", GetDirectoryPart(address).GetString(), nullptr);
}

bool CQbHtmlFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the address box goes to its text; the key then takes its
    // normal course.
    if (event->type() == QEvent::KeyPress && m_urlBox && watched == m_urlBox->lineEdit()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Navigate(CString());
    }
    // The base filter returns false, so the Enter key still reaches the line edit after the
    // navigation.
    return QWidget::eventFilter(watched, event);
}
