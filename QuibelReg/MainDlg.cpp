/*
 * Builds the registrar's dialog from Qt widgets and routes its buttons to the register and
 * unregister handlers. The constructor ties command ids to handlers, OnInitDialog then creates the
 * buttons that send those ids. Each handler builds a fresh CQuibelRegistry from the dialog's
 * folder and hands the work to Report. Report turns a thrown CQuibelRegistry::CError into a
 * message box, so every outcome reaches the user as one dialog.
 */
#include "QuibelReg/MainDlg.h"

#include "QuibelReg/QuibelRegistry.h"
#include "QuibelReg/Resource.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/QtText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowClasses.h"

#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QPushButton>

namespace {

// Runs one registration step and tells its outcome.
template <typename Step>
void Report(CWnd& owner, Step step, const char* success, const char* failure)
{
    // The registry object is built inside `step`, so a validation error thrown by its constructor
    // reaches this same catch as a failed Register or Unregister. Only CError is caught here.
    try {
        step();
        MessageBox(owner.GetSafeHwnd(), success, "", MB_OK);
    } catch (const CQuibelRegistry::CError& error) {
        CString text;
        // `failure` is a format string whose %s takes the error's text, which ends up after the
        // line break in the handlers' failure strings.
        text.Format(failure, error.What().GetString());
        MessageBox(owner.GetSafeHwnd(), text, "", MB_OK);
    }
}

// Every coordinate sits on a 16-unit grid scaled by size / 16. At size 32 the unit is 2, so the
// page is the rectangle at (4, 2) sized 22 by 28, and the ribbon runs from (16, 2) across to (24,
// 2), down to (24, 18), in to the notch at (20, 14) and back up from (16, 18).
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined content, so it is cleared to transparent to keep everything
    // outside the page see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    // A bookmark ribbon on a page.
    painter.setPen(QPen(QColor(40, 40, 40), unit * 0.75));
    painter.setBrush(QColor(250, 250, 240));
    painter.drawRect(QRectF(unit * 2, unit, unit * 11, unit * 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 40));
    QPolygonF ribbon;
    ribbon << QPointF(unit * 8, unit) << QPointF(unit * 12, unit) << QPointF(unit * 12, unit * 9)
           << QPointF(unit * 10, unit * 7) << QPointF(unit * 8, unit * 9);
    painter.drawPolygon(ribbon);
    return pixmap;
}

} // namespace

// Holds both a 16 and a 32 pixel drawing, so Qt can take whichever size fits where the icon is
// shown.
QIcon LoadRegistrarIcon()
{
    QIcon icon;
    icon.addPixmap(DrawIcon(16));
    icon.addPixmap(DrawIcon(32));
    return icon;
}

CMainDlg::CMainDlg(const CString& folder)
    : CDialog(IDD_MAINDLG, nullptr)
    , m_folder(folder)
{
    // Ids are bound before the widgets exist; the buttons made in OnInitDialog send these same ids
    // through ConnectCommandButton.
    AddCommand(IDC_REGISTER, [this] { OnRegister(); });
    AddCommand(IDC_UNREGISTER, [this] { OnUnregister(); });
}

BOOL CMainDlg::OnInitDialog()
{
    setWindowTitle(ToQString("IEコンテキストメニューの登録"));
    setWindowIcon(LoadRegistrarIcon());
    setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QGridLayout(this);
    auto* explanation
        = new QLabel(ToQString("登録ボタンを押すと、IEコンポーネントを使用したブラウザの"
                               "コンテキストメニューに、Quibel用のメニューが追加されます。"),
            this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation, 0, 0);
    auto* manual = new QLabel(
        ToQString("※regsvr32コマンドを使用して自力で登録・登録解除することもできます。"), this);
    manual->setWordWrap(true);
    layout->addWidget(manual, 1, 0);
    // What it registers reaches no browser here; the registration itself
    // still works for the automation server's other callers.
    auto* notice = new QLabel(
        ToQString("※Linuxのブラウザは、ここで登録するコンテキストメニューを読み込まず、"
                  "メニューが開くページのActiveXオブジェクトも動かしません。"
                  "登録しても、ブラウザのメニューには何も追加されません。"),
        this);
    notice->setWordWrap(true);
    layout->addWidget(notice, 2, 0);
    layout->addWidget(new QLabel(ToQString("サーバーモジュールのパス:"), this), 3, 0);
    // Shows the same path that OnRegister and OnUnregister hand to CQuibelRegistry. It is
    // read-only, so the field only reports that path and never changes it.
    auto* path = new QLineEdit(ToQString(GetServerModulePath(m_folder)), this);
    path->setReadOnly(true);
    ::SetDlgCtrlID(path, IDC_SERVER_PATH);
    layout->addWidget(path, 4, 0);

    // The buttons go in column 1, rows 0 to 2, beside the texts. Auto-default is off so that a
    // focused button never becomes the default one, which keypressEvent relies on.
    auto addButton = [this, layout](int id, const char* text, int row) {
        auto* button = new QPushButton(ToQString(text), this);
        button->setAutoDefault(false);
        ConnectCommandButton(button, id);
        layout->addWidget(button, row, 1);
        return button;
    };
    addButton(IDC_REGISTER, "登録", 0);
    addButton(IDC_UNREGISTER, "登録解除", 1);
    addButton(IDCANCEL, "閉じる", 2);
    return TRUE;
}

void CMainDlg::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter counts as plain Enter. Any other modifier, such as Ctrl or Shift, passes the
    // key to CDialog unchanged.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        CDialog::keyPressEvent(event);
        return;
    }
    // No button is the default one, so that Enter never registers by
    // accident: it presses the button that has the focus, elsewhere it is
    // command 1, which ends the dialog.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        button->click();
    else
        SendMessage(WM_COMMAND, IDOK, 0);
}

// The registry is built anew on each click, so the library and the pages are checked as they stand
// at that moment.
void CMainDlg::OnRegister()
{
    Report(
        *this,
        [this] {
            CQuibelRegistry registry(GetServerModulePath(m_folder), BuildMenuEntries(m_folder));
            registry.Register();
        },
        "登録に成功しました", "登録に失敗しました\n%s");
}

// The constructor validates here too, so unregistering also needs the library and every page to
// exist.
void CMainDlg::OnUnregister()
{
    Report(
        *this,
        [this] {
            CQuibelRegistry registry(GetServerModulePath(m_folder), BuildMenuEntries(m_folder));
            registry.Unregister();
        },
        "登録解除に成功しました", "登録解除に失敗しました\n%s");
}
