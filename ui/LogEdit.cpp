/*
 * Makes the log's plain-text widget as a child of the given parent and wraps it as an edit
 * control, with the line limit handed to the edit helper and the identifier set on the widget.
 */
#include "ui/LogEdit.h"

#include "platform/ui/WindowClasses.h"

#include <QPlainTextEdit>

namespace {

QPlainTextEdit* MakeLogWidget(QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    // Long lines scroll sideways instead of wrapping.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both scroll bars stay on even when the text fits.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

} // namespace

CLogEdit::CLogEdit(QWidget* parent, UINT id)
    : CEditControl(MakeLogWidget(parent))
    , CEditHelper(kLineLimit)
{
    ::SetDlgCtrlID(GetWidget(), static_cast<int>(id));
}

CLogEdit::~CLogEdit()
{
    delete GetWidget();
}
