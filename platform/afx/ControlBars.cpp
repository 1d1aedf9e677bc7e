/*
 * Builds the class library's toolbar and status bar on Qt widgets and keeps them in step with the
 * frame's command route. Both bars join their frame through CControlBar::Attach, which records the
 * frame and identifier and registers the bar; the destructor unregisters it. Toolbar buttons are
 * QActions tagged with their command identifier: a click sends WM_COMMAND to the frame and a hover
 * sends WM_SETMESSAGESTRING. Status-bar panes are labels held in m_panes, and Arrange keeps their
 * widget order equal to their index there. In the idle pass each bar's OnUpdateCmdUI walks its
 * items and asks the frame's route through a CCmdUI; the panes use CStatusCmdUI, which writes the
 * answers back into m_panes.
 */
#include "platform/afx/ControlBars.h"

#include "platform/afx/App.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/afx/ResourceTables.h"
#include "platform/process/StringResources.h"
#include "platform/text/QtText.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

namespace {

// The tooltip half of a command's string: the part after its last line
// break, the whole string when it has none.
QString Tooltip(UINT id)
{
    CString text;
    // A command without a string gets an empty tooltip.
    if (!LoadResourceString(nullptr, id, text))
        return QString();
    // ReverseFind gives -1 when there is no line break, so Mid starts at 0 and takes the whole
    // string; for "Opens a file\nOpen" it starts after the break and gives "Open".
    return ToQString(text.Mid(text.ReverseFind('\n') + 1));
}

QMainWindow* MainWindowOf(CFrameWnd* frame)
{
    // qobject_cast gives null when the frame's widget is not a QMainWindow, and callers then fall
    // back to plain parenting.
    return frame ? qobject_cast<QMainWindow*>(frame->GetWindowWidget()) : nullptr;
}

} // namespace

CControlBar::~CControlBar()
{
    // Only an attached bar has a frame; a bar that was never attached skips this.
    if (m_pFrame)
        m_pFrame->RemoveControlBar(this);
}

BOOL CControlBar::Attach(CFrameWnd* frame, UINT id, const char* className)
{
    // A null frame, a bar that already has a handle (a second Attach) and a failed handle creation
    // are all refused before anything of the frame is touched.
    if (!frame || GetSafeHwnd() || !CreateWindowHandle(className))
        return FALSE;
    m_pFrame = frame;
    m_nID = id;
    SetDlgCtrlID(static_cast<int>(id));
    frame->AddControlBar(this);
    return TRUE;
}

CToolBar::CToolBar() = default;

BOOL CToolBar::CreateEx(CFrameWnd* parent, DWORD, DWORD style, UINT id)
{
    if (!Attach(parent, id, "ToolbarWindow32"))
        return FALSE;
    // The docking layout is stored by object name.
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    // With a QMainWindow the bar docks in the bottom area when CBRS_BOTTOM is set and in the top
    // area otherwise. Any other frame gets the bar as a plain child of its widget, and a frame
    // with no widget leaves the bar unparented.
    if (QMainWindow* window = MainWindowOf(parent))
        window->addToolBar(
            (style & CBRS_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, this);
    else if (parent->GetWindowWidget())
        setParent(parent->GetWindowWidget());
    // The default style carries WS_VISIBLE; without it the bar is created hidden.
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    ToolBarTemplate resource;
    if (!FindToolBarResource(AfxGetResourceHandle(), id, resource))
        return FALSE;
    QPixmap strip(ToQString(resource.imagePath));
    // A width of zero or less is refused here because the cutting loop below would never advance.
    if (strip.isNull() || resource.imageWidth <= 0)
        return FALSE;
    // The old images are dropped only after the resource and the strip have loaded, so a failed
    // load keeps the previous images.
    m_images.clear();
    // The strip is cut from the left into images imageWidth wide: a strip 80 wide with imageWidth
    // 16 gives 5 images at x 0, 16, 32, 48 and 64, and a remainder narrower than imageWidth is
    // dropped.
    for (int x = 0; x + resource.imageWidth <= strip.width(); x += resource.imageWidth)
        m_images.emplace_back(strip.copy(x, 0, resource.imageWidth, resource.imageHeight));
    setIconSize(QSize(resource.imageWidth, resource.imageHeight));
    return SetButtons(resource.buttons.data(), static_cast<int>(resource.buttons.size()));
}

QAction* CToolBar::AddButton(UINT id, int image)
{
    // An image index outside the strip gives a null icon, so the button is still added, just
    // without a picture.
    QAction* action = addAction(GetButtonImage(image), QString());
    SetActionCommandId(action, id);
    action->setToolTip(Tooltip(id));
    // The frame is read when the click happens, so a button made before Attach sends nothing until
    // the bar has a frame; with the action as the connection's context, the connection ends with
    // the action.
    QObject::connect(action, &QAction::triggered, action, [this, id] {
        if (m_pFrame)
            m_pFrame->SendMessage(WM_COMMAND, id, 0);
    });
    // The hover sends the command's identifier for the frame's message line; event() sends the
    // idle prompt back on Leave.
    QObject::connect(action, &QAction::hovered, action, [this, id] {
        if (m_pFrame)
            m_pFrame->SendMessage(WM_SETMESSAGESTRING, id, 0);
    });
    return action;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    // A null array or a negative count leaves the current buttons untouched; a count of 0 clears
    // them all.
    if (!ids || count < 0)
        return FALSE;
    clear();
    int image = 0;
    // The image counter only advances on buttons: {ID_A, ID_SEPARATOR, ID_B} gives ID_A image 0
    // and ID_B image 1.
    for (int i = 0; i < count; ++i) {
        if (ids[i] == ID_SEPARATOR)
            addSeparator();
        else
            AddButton(ids[i], image++);
    }
    // Asks for the idle pass in which OnUpdateCmdUI sets the new buttons' states.
    AfxRequestIdleUpdate();
    return TRUE;
}

BOOL CToolBar::SetButtonRecords(const std::vector<TBBUTTON>& buttons)
{
    clear();
    for (const TBBUTTON& button : buttons) {
        if (button.fsStyle & TBSTYLE_SEP) {
            addSeparator();
            continue;
        }
        // Unlike SetButtons, the image is the record's own iBitmap, not a running count.
        QAction* action = AddButton(static_cast<UINT>(button.idCommand), button.iBitmap);
        action->setCheckable((button.fsStyle & TBSTYLE_CHECK) != 0);
        // A hidden button stays in actions(), so the indexes used by GetItemID and CommandToIndex
        // do not shift.
        action->setVisible((button.fsState & TBSTATE_HIDDEN) == 0);
    }
    AfxRequestIdleUpdate();
    return TRUE;
}

int CToolBar::GetCount() const
{
    // actions() lists separators too, so the count and the indexes used by the other lookups cover
    // separators as well.
    return static_cast<int>(actions().size());
}

QAction* CToolBar::GetButtonAction(int index) const
{
    const QList<QAction*> all = actions();
    return index >= 0 && index < all.size() ? all[index] : nullptr;
}

UINT CToolBar::GetItemID(int index) const
{
    return GetActionCommandId(GetButtonAction(index));
}

int CToolBar::CommandToIndex(UINT id) const
{
    const QList<QAction*> all = actions();
    for (int i = 0; i < all.size(); ++i) {
        // Separators are skipped, so only a button can match; the first button with the command
        // wins, and -1 means none.
        if (!all[i]->isSeparator() && GetActionCommandId(all[i]) == id)
            return i;
    }
    return -1;
}

QIcon CToolBar::GetButtonImage(int index) const
{
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<std::size_t>(index)]
                                                 : QIcon();
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    // One CCmdUI is reused for every button, its identifier, index and action overwritten per
    // item; m_pOther marks it as a toolbar item, and m_pAction is the QAction that shows the
    // answer.
    CCmdUI state;
    state.m_pOther = this;
    const QList<QAction*> all = actions();
    for (int i = 0; i < all.size(); ++i) {
        UINT id = GetActionCommandId(all[i]);
        // Separators and actions without a command identifier are not asked.
        if (all[i]->isSeparator() || id == 0)
            continue;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_pAction = all[i];
        state.DoUpdate(target, disableIfNoHandler);
    }
}

bool CToolBar::event(QEvent* event)
{
    // Leaving the buttons brings the idle prompt back.
    if (event->type() == QEvent::Leave && m_pFrame)
        m_pFrame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    // Every event, Leave included, still reaches QToolBar.
    return QToolBar::event(event);
}

// A status-bar pane shows its text only while its command is enabled.
class CStatusCmdUI : public CCmdUI
{
public:
    explicit CStatusCmdUI(CStatusBar* bar)
        : m_bar(bar)
    {
    }
    // m_bEnableChanged records that an update handler answered. A disabled pane is blanked but
    // keeps its text in pane.text, so enabling it again shows the text once more.
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        // m_nIndex is set by CStatusBar::OnUpdateCmdUI to a position inside m_panes.
        CStatusBar::Pane& pane = m_bar->m_panes[m_nIndex];
        pane.enabled = on != FALSE;
        pane.label->setText(pane.enabled ? ToQString(pane.text) : QString());
    }
    void SetCheck(int) override { }
    // SetPaneText stores the text even while the pane is disabled, and shows it only while the
    // pane is enabled.
    void SetText(LPCSTR text) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    CStatusBar* m_bar;
};

CStatusBar::CStatusBar() = default;

BOOL CStatusBar::Create(CFrameWnd* parent, DWORD style, UINT id)
{
    if (!Attach(parent, id, "msctls_statusbar32"))
        return FALSE;
    // setStatusBar makes this bar the main window's status bar; any other frame gets it as a child
    // of its widget.
    if (QMainWindow* window = MainWindowOf(parent))
        window->setStatusBar(this);
    else if (parent->GetWindowWidget())
        setParent(parent->GetWindowWidget());
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!ids || count < 0)
        return FALSE;
    // The old labels are taken off the bar and deleted first, so a second call replaces every
    // pane.
    for (Pane& pane : m_panes) {
        removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        // Each pane starts SBPS_NORMAL and enabled; the ID_SEPARATOR pane gets neither text nor a
        // minimum width.
        Pane pane {ids[i], SBPS_NORMAL, new QLabel(this), CString(), true};
        // A pane shows its text as it is, whatever tags a title holds.
        pane.label->setTextFormat(Qt::PlainText);
        if (ids[i] != ID_SEPARATOR) {
            // A string that fails to load leaves the pane's text empty.
            LoadResourceString(nullptr, ids[i], pane.text);
            pane.label->setText(ToQString(pane.text));
            // The pane is made 4 pixels wider than its string so the text fits.
            pane.label->setMinimumWidth(
                pane.label->fontMetrics().horizontalAdvance(pane.label->text()) + 4);
        }
        m_panes.push_back(pane);
    }
    Arrange();
    return TRUE;
}

void CStatusBar::Arrange()
{
    // All labels are taken out before any is reinserted, so the widget order ends up the same as
    // the order in m_panes; a pane with SBPS_STRETCH gets stretch 1, any other pane 0.
    for (Pane& pane : m_panes)
        removeWidget(pane.label);
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        // The message pane takes the free width unless another pane does.
        int stretch = (m_panes[i].style & SBPS_STRETCH) ? 1 : 0;
        insertWidget(static_cast<int>(i), m_panes[i].label, stretch);
        m_panes[i].label->show();
    }
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].id : 0;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        // The first pane with the identifier wins; -1 means none.
        if (m_panes[static_cast<std::size_t>(i)].id == id)
            return i;
    }
    return -1;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<std::size_t>(index)];
    // The text is always kept, but the label only shows it while the pane is enabled.
    pane.text = text;
    if (pane.enabled)
        pane.label->setText(ToQString(pane.text));
    // The pane is painted with the window's next paint, as the system
    // invalidates it: a paint at once would paint every widget of the window
    // that waits for one, for each text a run of selections shows.
    if (update)
        pane.label->update();
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].text
                                            : CString();
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(index)].style = style;
    // The panes are laid out again so a change of SBPS_STRETCH takes effect at once.
    Arrange();
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].style : 0;
}

QWidget* CStatusBar::GetPaneWidget(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].label
                                            : nullptr;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    // CStatusCmdUI writes the answers back into the panes by m_nIndex; the ID_SEPARATOR pane, the
    // message pane, is never asked.
    CStatusCmdUI state(this);
    state.m_pOther = this;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR)
            continue;
        state.m_nID = m_panes[i].id;
        state.m_nIndex = static_cast<UINT>(i);
        state.DoUpdate(target, disableIfNoHandler);
    }
}
