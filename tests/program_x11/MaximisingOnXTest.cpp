// The built editor on an X server where this test plays the window manager
// that maximises the editor's main window: slowly, each size lasting well
// beyond a moment before the next and the maximised state coming long after
// the maximised size, or while the editor is too busy to look (stopped until
// the window manager is done), also from before the user's last size
// through a maximising, its undoing and a maximising again. Either way the
// window manager says each step after taking it, as one that maximises the
// height first does, or says the state first and sizes the window after,
// and the normal rectangle stored at the end is the size the window had
// before. Put in a frame of the window manager's while the editor is too
// busy to look, and moved with it by the user meanwhile, the window is
// stored at the place the user last gave it. Framed a pixel off its place
// and the frame moved to bring it back before the window manager tells the
// window of it, then its frame drawn anew without a border as the window is
// maximised, the window keeps its place.
#include "foundation/QuibelConfig.h"
#include "platform/settings/AppProfile.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "support/EventPump.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

// X11's headers last: their macros would break Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "EditorOnX.h"

namespace {

using testshell::CChildProgram;

const CRect kNormal(100, 80, 800, 580);

class MaximisingOnXTest : public x11test::CEditorOnXFixture
{
protected:
    void SetUp() override
    {
        CEditorOnXFixture::SetUp();
        if (IsSkipped())
            return;
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
    }

    // A document of its own, and the settings of a run that left the main
    // window at kNormal, not maximised: the document's path.
    static std::string WriteNormalStart(const std::string& name)
    {
        const std::string path = testenv::MakeTempFolder("maximising") + "/" + name;
        EXPECT_TRUE(testshell::WriteDataFile(path, {"Alpha"}, 0));
        CQuibelConfig config;
        config.Load();
        config.MainWindow = kNormal;
        config.MainWindowState = 0;
        config.Save();
        return path;
    }

    static QProcessEnvironment XcbEnvironment()
    {
        QProcessEnvironment environment = testshell::EditorEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

    // The editor's main window once it shows at kNormal's size; None (the
    // test has failed) when it does not.
    Window ShownAtTheNormalSize(const std::string& title)
    {
        Window main = None;
        EXPECT_TRUE(testenv::PumpUntil([&] {
            main = ShownWindowTitled(title);
            XWindowAttributes attributes {};
            return main != None && XGetWindowAttributes(m_display, main, &attributes)
                && attributes.width == kNormal.Width() && attributes.height == kNormal.Height();
        })) << DescribeShown();
        return main;
    }

    // The editor started on a document of its own named `name`, after a run
    // that left the main window at kNormal: its window and its main X window
    // once that shows at kNormal's size (None when it does not: the test has
    // failed).
    std::pair<HWND, Window> StartAtTheNormalSize(
        std::optional<CChildProgram>& editor, const std::string& name)
    {
        const std::string path = WriteNormalStart(name);
        editor.emplace(
            QUIBEL_PROGRAM, QStringList {QString::fromStdString(path)}, XcbEnvironment());
        const std::string title = "Quibel - [" + name + "]";
        const HWND window = WaitForEditor(*editor, title);
        return {window, window ? ShownAtTheNormalSize(title) : None};
    }

    // What the editor stored of its main window as it ended.
    static void ExpectStored(int state, const CRect& place)
    {
        CQuibelConfig stored;
        stored.Load();
        EXPECT_EQ(stored.MainWindowState, state);
        EXPECT_EQ(stored.MainWindow, place)
            << stored.MainWindow.left << "," << stored.MainWindow.top << " to "
            << stored.MainWindow.right << "," << stored.MainWindow.bottom;
    }

    // "ファイル(&F)" > "終了(&X)" with the keyboard; the editor ends by itself.
    void QuitThroughTheMenu(CChildProgram& editor, HWND window)
    {
        TakeKeyboard(window);
        if (HasFatalFailure())
            return;
        ChooseMenuItem('F', 'X');
        ASSERT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
            << editor.ReadAllErrors().toStdString();
    }

    // A step of the window manager: the window's place and size, then the
    // state that says which directions are maximised.
    void Step(Window window, int x, int y, int width, int height, std::vector<const char*> states)
    {
        XMoveResizeWindow(
            m_display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!states.empty())
            SetStates(window, states);
        XFlush(m_display);
    }

    // Puts the window of kNormal's size into a frame of the window manager's
    // at (x, y), `border` pixels in from the frame's left and `title` down,
    // and gives it the keyboard as a window manager gives a window it
    // frames: framing takes the window off the screen and back, which sends
    // the keyboard to the root, also after a request of the editor's for it
    // that the server took before the framing.
    Window Frame(Window window, int x, int y, int border, int title)
    {
        const Window frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y,
            static_cast<unsigned>(kNormal.Width() + 2 * border),
            static_cast<unsigned>(kNormal.Height() + title + border), 0, 0, 0);
        XReparentWindow(m_display, window, frame, border, title);
        XMapWindow(m_display, frame);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return frame;
    }

    // The window manager's notice of the window's place on the screen and
    // its size.
    void TellPlace(Window window, int x, int y, int width, int height)
    {
        XEvent notice {};
        notice.xconfigure.type = ConfigureNotify;
        notice.xconfigure.event = window;
        notice.xconfigure.window = window;
        notice.xconfigure.x = x;
        notice.xconfigure.y = y;
        notice.xconfigure.width = width;
        notice.xconfigure.height = height;
        XSendEvent(m_display, window, False, StructureNotifyMask, &notice);
        XFlush(m_display);
    }

    void SetStates(Window window, const std::vector<const char*>& states)
    {
        std::vector<Atom> atoms;
        for (const char* state : states)
            atoms.push_back(XInternAtom(m_display, state, False));
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_STATE", False), XA_ATOM,
            32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
            static_cast<int>(atoms.size()));
        XFlush(m_display);
    }
};

TEST_F(MaximisingOnXTest, AMaximisedSizeLongBeforeTheStateIsNotStoredAsTheNormalOne)
{
    const int width = DisplayWidth(m_display, DefaultScreen(m_display));
    const int height = DisplayHeight(m_display, DefaultScreen(m_display));
    // As wide as the screen, as the user made it.
    const CRect wide(0, 150, width, 550);
    struct Case
    {
        const char* name;
        bool busy;
        // The user's size comes while the editor is stopped, before it is
        // maximised, un-maximised and maximised again.
        bool resized;
        // The window manager says the state, then sizes the window, right
        // after the user's size.
        bool stateFirst;
    };
    for (const Case& test : {Case {"slow", false, false, false}, Case {"busy", true, false, false},
             Case {"busy from the user's size on", true, true, false},
             Case {"state first", false, false, true},
             Case {"busy, state first", true, false, true}}) {
        SCOPED_TRACE(test.name);
        CScopedConfigHome home;
        std::optional<CChildProgram> editor;
        const auto [window, main] = StartAtTheNormalSize(editor, "steps.qbt");
        ASSERT_NE(main, None);

        if (test.busy)
            kill(static_cast<pid_t>(editor->Pid()), SIGSTOP);
        const CRect normal = test.resized || test.stateFirst ? wide : kNormal;
        if (test.resized || test.stateFirst)
            Step(main, wide.left, wide.top, wide.Width(), wide.Height(), {});
        if (test.stateFirst) {
            SetStates(main, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
            testenv::PumpFor(1000);
            Step(main, 0, 0, width, height, {});
        } else {
            // The height first, then the width, each lasting a second; the state
            // of both a second later.
            Step(main, normal.left, 0, normal.Width(), height, {"_NET_WM_STATE_MAXIMIZED_VERT"});
            testenv::PumpFor(1000);
            Step(main, 0, 0, width, height, {});
            testenv::PumpFor(1000);
            SetStates(main, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
        }
        if (test.resized) {
            Step(main, wide.left, wide.top, wide.Width(), wide.Height(), {});
            SetStates(main, {});
            Step(main, 0, 0, width, height,
                {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
        }
        if (test.busy)
            kill(static_cast<pid_t>(editor->Pid()), SIGCONT);

        QuitThroughTheMenu(*editor, window);
        if (HasFatalFailure())
            return;
        ExpectStored(1, normal);
    }
}

TEST_F(MaximisingOnXTest, AWindowFramedAndMovedWhileTheEditorIsBusyKeepsTheLastPlace)
{
    CScopedConfigHome home;
    std::optional<CChildProgram> editor;
    const auto [window, main] = StartAtTheNormalSize(editor, "moves.qbt");
    ASSERT_NE(main, None);

    // The window manager frames the window, its title bar above it, and the
    // user drags the frame twice; each move is told to the window as the
    // window manager tells it, with the window's place on the screen.
    kill(static_cast<pid_t>(editor->Pid()), SIGSTOP);
    const int border = 4;
    const int title = 20;
    const Window frame = Frame(main, kNormal.left - border, kNormal.top - title, border, title);
    CRect last = kNormal;
    for (const QPoint& by : {QPoint(60, 40), QPoint(130, 90)}) {
        last = CRect(kNormal.left + by.x(), kNormal.top + by.y(), kNormal.right + by.x(),
            kNormal.bottom + by.y());
        XMoveWindow(m_display, frame, last.left - border, last.top - title);
        TellPlace(main, last.left, last.top, last.Width(), last.Height());
    }
    kill(static_cast<pid_t>(editor->Pid()), SIGCONT);

    QuitThroughTheMenu(*editor, window);
    if (HasFatalFailure())
        return;
    XDestroyWindow(m_display, frame);
    XFlush(m_display);
    ExpectStored(0, last);
}

// A window manager that puts the frame a pixel off and moves it at once,
// telling the window only of the place the frame then gives it, which is the
// place the window had: after the editor listens to the frame, or while it
// is too busy to look, so that it first learns of the frame where it ends.
// As the window manager maximises the window it draws the frame anew
// without its border, which moves the window alone a pixel up and left.
// That move is no place of the user's.
TEST_F(MaximisingOnXTest, AWindowFramedOffItsPlaceAndMovedBackKeepsItThroughMaximising)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "framed while the editor is busy" : "framed as the editor looks");
        CScopedConfigHome home;
        std::optional<CChildProgram> editor;
        const auto [window, main] = StartAtTheNormalSize(editor, "frame.qbt");
        ASSERT_NE(main, None);

        if (busy)
            kill(static_cast<pid_t>(editor->Pid()), SIGSTOP);
        const int border = 1;
        const int title = 19;
        const Window frame
            = Frame(main, kNormal.left - border + 1, kNormal.top - title + 1, border, title);
        // The editor listens to the frame as it learns of its new parent.
        const auto listens = [&] {
            XWindowAttributes attributes {};
            return XGetWindowAttributes(m_display, frame, &attributes)
                && (attributes.all_event_masks & StructureNotifyMask) != 0;
        };
        if (!busy) {
            ASSERT_TRUE(testenv::PumpUntil(listens, testshell::kEditorWaitMs))
                << "the editor never listened to the frame";
        }
        XMoveWindow(m_display, frame, kNormal.left - border, kNormal.top - title);
        TellPlace(main, kNormal.left, kNormal.top, kNormal.Width(), kNormal.Height());
        if (busy) {
            kill(static_cast<pid_t>(editor->Pid()), SIGCONT);
            // The border drops once the editor has learnt of the frame, and
            // of where the window is in it: it listens to the frame, then
            // reads that, and answers a question only after.
            ASSERT_TRUE(testenv::PumpUntil(listens, testshell::kEditorWaitMs))
                << "the editor never listened to the frame";
            ASSERT_TRUE(
                testenv::PumpUntil([] { return CQuibelFinder().FindRunningEditor() != nullptr; },
                    testshell::kEditorWaitMs));
        }

        // The border dropped: the window alone moves, its frame stays.
        XMoveWindow(m_display, main, border - 1, title - 1);
        TellPlace(main, kNormal.left - 1, kNormal.top - 1, kNormal.Width(), kNormal.Height());
        // Maximised: frame and window take the screen, then the state says so.
        const int width = DisplayWidth(m_display, DefaultScreen(m_display));
        const int height = DisplayHeight(m_display, DefaultScreen(m_display));
        XMoveResizeWindow(
            m_display, frame, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        Step(main, 0, 0, width, height, {});
        TellPlace(main, 0, 0, width, height);
        SetStates(main, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});

        QuitThroughTheMenu(*editor, window);
        if (HasFatalFailure())
            return;
        XDestroyWindow(m_display, frame);
        XFlush(m_display);
        ExpectStored(1, kNormal);
    }
}

} // namespace
