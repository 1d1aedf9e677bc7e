/*
 * Checks MessageBox and AfxMessageBox as they show a QMessageBox. The tests cover the keys each
 * button set takes, boxes without cancel ignoring Escape and close, the icon AfxMessageBox picks
 * from its buttons, and the CMessageBoxScript hook, which answers and records boxes, including
 * from a worker thread. CKeyedBox drives a real box: it clears the hook, registers a callback for
 * when the modal opens, runs `show`, then restores the previous hook. The callback records what
 * the box showed and presses a key in it.
 */
#include "platform/dialogs/MessageBox.h"
#include "support/MessageBoxScript.h"
#include "support/ModalWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// The real box `show` opens, answered by a key pressed in it, as the
// keyboard sends it to the box's focused button; what it showed is kept.
class CKeyedBox
{
public:
    CKeyedBox(Qt::Key key, const std::function<int()>& show)
    {
        // The previous hook is kept and restored after `show` returns, so the script hooks in
        // later tests still see their boxes.
        const MessageBoxHook guard = SetMessageBoxHook({});
        testenv::WhenModalOpens([this, key](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Any modal that is not a visible QMessageBox is declined with false.
            if (!box || !box->isVisible())
                return false;
            icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                labels << button->text();
            // The key goes to the focused widget when there is one, as a real keypress would.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            // A key the box does not take leaves it open: it is closed, and
            // the test fails rather than wait for good.
            QPointer<QMessageBox> open(box);
            QTimer::singleShot(15000, [open, key] {
                if (!open)
                    return;
                ADD_FAILURE() << "the box stayed open after the key " << key;
                // done(0) ends the modal loop, so `show` returns and the test goes on instead of
                // hanging.
                open->done(0);
            });
            return true;
        });
        // The callback above runs while `show` is blocked in the modal box. `answer` is set only
        // once the box has closed.
        answer = show();
        SetMessageBoxHook(guard);
    }

    int answer = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList labels;
};

TEST(MessageBoxTest, TheButtonsTakeTheSystemsKeys)
{
    struct Case
    {
        UINT type;
        Qt::Key key;
        // Letters pick their button, Return picks the default button (the second or third with
        // MB_DEFBUTTON2 or MB_DEFBUTTON3), and Escape picks Cancel. For MB_OK, Escape gives IDOK.
        int answer;
    } const cases[] = {
        {MB_YESNO, Qt::Key_Y, IDYES},
        {MB_YESNO, Qt::Key_N, IDNO},
        {MB_YESNO, Qt::Key_Return, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNOCANCEL, Qt::Key_N, IDNO},
        {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, Qt::Key_Return, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Return, IDOK},
        {MB_OK, Qt::Key_Escape, IDOK},
        {MB_RETRYCANCEL, Qt::Key_R, IDRETRY},
        {MB_ABORTRETRYIGNORE, Qt::Key_I, IDIGNORE},
        {MB_ABORTRETRYIGNORE, Qt::Key_A, IDABORT},
    };
    for (const Case& test : cases) {
        CKeyedBox box(test.key, [&] { return MessageBox(nullptr, "本文", "題", test.type); });
        // On failure the button labels are printed, joined with '|', to show which buttons the box
        // had.
        EXPECT_EQ(box.answer, test.answer) << std::hex << test.type << " " << test.key << ": "
                                           << box.labels.join('|').toStdString();
    }
}

// A box without キャンセル waits for one of its buttons: Esc and a close
// from the title bar leave it open.
TEST(MessageBoxTest, ABoxWithoutCancelTakesNoEscapeOrClose)
{
    for (const UINT type : {UINT(MB_YESNO), UINT(MB_ABORTRETRYIGNORE)}) {
        SCOPED_TRACE(type);
        const MessageBoxHook guard = SetMessageBoxHook({});
        bool stayedOpen = false;
        bool closable = true;
        testenv::WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || !box->isVisible())
                return false;
            // The close button hint is read so the test can require that the title bar offers no
            // close.
            closable = box->windowFlags() & Qt::WindowCloseButtonHint;
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            box->close();
            // The box must still be visible after both the Escape key and close().
            stayedOpen = box->isVisible();
            // A button answers.
            box->buttons().front()->click();
            return true;
        });
        const int answer = MessageBox(nullptr, "本文", "題", type);
        SetMessageBoxHook(guard);
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(closable);
        EXPECT_NE(answer, 0);
    }
}

// As the class library's, a box that names no icon shows the one its
// buttons ask for; a box of the system's own shows none.
TEST(MessageBoxTest, TheClassLibrarysBoxShowsTheIconOfItsButtons)
{
    struct Case
    {
        UINT type;
        // AfxMessageBox without an icon flag takes Question for Yes/No buttons and Warning for OK
        // buttons. RetryCancel gets no icon, and an explicit icon flag overrides the choice.
        QMessageBox::Icon icon;
    } const cases[] = {
        {MB_YESNO, QMessageBox::Question},
        {MB_YESNOCANCEL, QMessageBox::Question},
        {MB_OK, QMessageBox::Warning},
        {MB_OKCANCEL, QMessageBox::Warning},
        {MB_YESNO | MB_ICONHAND, QMessageBox::Critical},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
        {MB_RETRYCANCEL, QMessageBox::NoIcon},
    };
    for (const Case& test : cases) {
        CKeyedBox box(
            Qt::Key_Return, [&] { return AfxMessageBox("削除してよろしいですか？", test.type); });
        EXPECT_EQ(box.icon, test.icon) << std::hex << test.type;
    }
    // Plain MessageBox with the same buttons shows no icon.
    CKeyedBox plain(Qt::Key_Return, [] { return MessageBox(nullptr, "本文", "題", MB_YESNO); });
    EXPECT_EQ(plain.icon, QMessageBox::NoIcon);
    // The hook sees the type as the caller gave it.
    CMessageBoxScript script;
    AfxMessageBox("削除してよろしいですか？", MB_YESNO);
    ASSERT_EQ(script.Count(), 1u);
    // The hook gets MB_YESNO itself, without any icon flag added.
    EXPECT_EQ(script.Shown()[0].type, MB_YESNO);
}

TEST(MessageBoxTest, ScriptAnswersAndRecords)
{
    // The constructor's IDCANCEL answers any box for which no answer was queued. The queued IDYES
    // answers the first box, so the second box gets IDCANCEL.
    CMessageBoxScript script(IDCANCEL);
    script.Answer(IDYES);
    EXPECT_EQ(AfxMessageBox("削除してよろしいですか？", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "本文", "エラー", MB_OKCANCEL), IDCANCEL);
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    // AfxMessageBox has no caption of its own, so the test expects the application title.
    EXPECT_EQ(shown[0].caption, GetAppTitle());
    EXPECT_EQ(shown[0].text, "削除してよろしいですか？");
    EXPECT_EQ(shown[0].type, MB_YESNO);
    EXPECT_EQ(shown[1].caption, "エラー");
}

TEST(MessageBoxTest, BoxesFromWorkerThreadsReachTheHook)
{
    CMessageBoxScript script;
    std::thread worker([] { AfxMessageBox("worker"); });
    // The worker is joined before counting, so its box has surely been recorded.
    worker.join();
    ASSERT_EQ(script.Count(), 1u);
    EXPECT_EQ(script.Shown()[0].text, "worker");
}

} // namespace
