#include "platform/dialogs/MessageBox.h"

#include "platform/dialogs/GuiThread.h"
#include "platform/process/HookSlot.h"
#include "platform/text/QtText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

CHookSlot<MessageBoxHook> g_hook;
std::mutex g_titleMutex;
CString g_appTitle = "Quibel";

struct ButtonSpec
{
    const char* label;
    int answer;
    QMessageBox::ButtonRole role;
};

// The system's buttons, with the letters that press them: a letter pressed
// alone presses its button too.
std::vector<ButtonSpec> ButtonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{"OK", IDOK, QMessageBox::AcceptRole}, {"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{"中止(&A)", IDABORT, QMessageBox::RejectRole},
                {"再試行(&R)", IDRETRY, QMessageBox::AcceptRole},
                {"無視(&I)", IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{"はい(&Y)", IDYES, QMessageBox::YesRole},
                {"いいえ(&N)", IDNO, QMessageBox::NoRole},
                {"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{"はい(&Y)", IDYES, QMessageBox::YesRole}, {"いいえ(&N)", IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{"再試行(&R)", IDRETRY, QMessageBox::AcceptRole},
                {"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
    default:
        return {{"OK", IDOK, QMessageBox::AcceptRole}};
    }
}

// The answer of a box that ends without a button: Cancel where there is
// one, otherwise the answer that changes nothing.
int EscapeAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

// Only a box with キャンセル, or with OK alone, may be closed without a
// button (Esc or the title bar); the others wait for an answer.
bool MayBeClosed(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_ABORTRETRYIGNORE:
        return false;
    default:
        return true;
    }
}

class CAnswerBox : public QMessageBox
{
public:
    explicit CAnswerBox(bool mayBeClosed)
        : m_mayBeClosed(mayBeClosed)
    {
        if (!mayBeClosed)
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                & ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_mayBeClosed && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!m_mayBeClosed) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    const bool m_mayBeClosed;
};

int ShowOnThisThread(const MessageBoxRequest& request)
{
    CAnswerBox box(MayBeClosed(request.type));
    box.setWindowTitle(ToQString(request.caption));
    box.setText(ToQString(request.text));
    switch (request.type & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<ButtonSpec> specs = ButtonsFor(request.type);
    std::vector<QPushButton*> buttons;
    for (const ButtonSpec& spec : specs)
        buttons.push_back(box.addButton(ToQString(spec.label), spec.role));
    std::size_t def = (request.type & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def]);
    // Esc answers as closing the box does, where it may be closed.
    const int escape = EscapeAnswer(request.type);
    for (std::size_t i = 0; i < buttons.size() && MayBeClosed(request.type); ++i) {
        if (specs[i].answer == escape)
            box.setEscapeButton(buttons[i]);
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return specs[i].answer;
    }
    return EscapeAnswer(request.type);
}

// `shownType` is the type the box shows: `type` with the icon it may add.
int Show(const char* text, const char* caption, UINT type, UINT shownType)
{
    MessageBoxRequest request;
    request.text = text ? text : "";
    request.caption = caption ? CString(caption) : GetAppTitle();
    request.type = type;
    const MessageBoxHook hook = g_hook.Get();
    if (hook)
        return hook(request);

    MessageBoxRequest shown = request;
    shown.type = shownType;
    int answer = EscapeAnswer(type);
    if (!RunOnGuiThread([&] { answer = ShowOnThisThread(shown); })) {
        // No user interface to show it in: the text still reaches the user.
        std::fprintf(stderr, "%s: %s\n", ToQString(request.caption).toLocal8Bit().constData(),
                     ToQString(request.text).toLocal8Bit().constData());
    }
    return answer;
}

// The class library's box names no icon of its own: a question gets the
// question mark, a notice with OK the exclamation mark.
UINT WithDefaultIcon(UINT type)
{
    if (type & MB_ICONMASK)
        return type;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return type | MB_ICONQUESTION;
    default:
        return type;
    }
}

} // namespace

void SetAppTitle(const char* title)
{
    std::lock_guard<std::mutex> lock(g_titleMutex);
    g_appTitle = title ? title : "";
}

CString GetAppTitle()
{
    std::lock_guard<std::mutex> lock(g_titleMutex);
    return g_appTitle;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return g_hook.Set(std::move(hook));
}

int MessageBox(HWND /*owner*/, const char* text, const char* caption, UINT type)
{
    return Show(text, caption, type, type);
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/)
{
    return Show(text, nullptr, type, WithDefaultIcon(type));
}
