// The built editor on a real X server as the desktop shows it: its main
// window and its about box carry the program's drawn icon (read back through
// X, as a window manager or a task bar reads it), and the help command,
// chosen from the menu with the keyboard, hands the help page beside the
// program to the desktop's opener.
#include "resources/QuibelResources.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// X11's headers last: their macros would break Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "EditorOnX.h"

namespace {

using testshell::CChildProgram;

class DesktopOnXTest : public x11test::CEditorOnXFixture
{
protected:
    // The window's icon of the size as the desktop reads it: the
    // _NET_WM_ICON property holds each size as width, height and the ARGB
    // pixels, one to an item. Null when the window has none of that size.
    QImage XIconOf(Window window, int size)
    {
        const Atom icon = XInternAtom(m_display, "_NET_WM_ICON", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* value = nullptr;
        QImage found;
        if (XGetWindowProperty(m_display, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type,
                &format, &count, &left, &value)
                == Success
            && value && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(value);
            for (unsigned long i = 0; i + 2 <= count;) {
                const unsigned long width = items[i];
                const unsigned long height = items[i + 1];
                i += 2;
                if (width * height > count - i)
                    break;
                if (width == static_cast<unsigned long>(size)
                    && height == static_cast<unsigned long>(size)) {
                    found = QImage(size, size, QImage::Format_ARGB32);
                    for (int y = 0; y < size; ++y) {
                        for (int x = 0; x < size; ++x)
                            found.setPixel(x, y,
                                static_cast<QRgb>(
                                    items[i + static_cast<unsigned long>(y * size + x)]
                                    & 0xFFFFFFFFu));
                    }
                }
                i += width * height;
            }
        }
        if (value)
            XFree(value);
        return found;
    }

    // The icon as it was drawn (resources/images), in the same form.
    static QImage Drawn(int size)
    {
        // The program's images come with its resources.
        LoadProgramIcon();
        return QImage(QStringLiteral(":/quibel/images/icon128-%1.png").arg(size))
            .convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(DesktopOnXTest, TheWindowsShowTheProgramsIconAndHelpOpensItsPage)
{
    // A stand-in for the desktop's opener, first on the path, writes down
    // what it is given.
    const std::string opener = testenv::MakeTempFolder("opener");
    const std::string opened = opener + "/opened.txt";
    testenv::WriteFileBytes(
        opener + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened + "'\n");
    ASSERT_EQ(chmod((opener + "/xdg-open").c_str(), 0755), 0);
    const std::string path = testenv::MakeTempFolder("desktop") + "/desktop.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha"}, 0));
    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(
        "PATH", QString::fromStdString(opener) + ":" + environment.value(QStringLiteral("PATH")));
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    const HWND window = WaitForEditor(editor, "Quibel - [desktop.qbt]");
    ASSERT_NE(window, nullptr);

    const Window main = ShownWindowTitled("Quibel - [desktop.qbt]");
    ASSERT_NE(main, None) << DescribeShown();
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        ASSERT_FALSE(Drawn(size).isNull());
        EXPECT_EQ(XIconOf(main, size), Drawn(size));
    }

    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    // "ヘルプ(&H)" > "ヘルプ(&H)": the page beside the program, one argument.
    ChooseMenuItem('H', 'H');
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testenv::PumpUntil([&] { return !testenv::ReadFileBytes(opened).empty(); }, 30000))
        << "the help command opened nothing";
    const std::string page = QFileInfo(QStringLiteral(QUIBEL_PROGRAM)).absolutePath().toStdString()
        + "/help/index.html";
    EXPECT_EQ(testenv::ReadFileBytes(opened), page + "\n");
    EXPECT_NE(testenv::ReadFileBytes(page).find("<html"), std::string::npos);

    // "ヘルプ(&H)" > "Quibel のバージョン情報(&A)...": the about box shows
    // the icon too; Escape closes it.
    const int shownBefore = ShownWindows();
    Press({VK_MENU, 'H'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > shownBefore; }, 30000))
        << "the menu did not open";
    Press({'A'});
    Window about = None;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return (about = ShownWindowTitled(u8"Quibelのバージョン情報")) != None; }, 30000))
        << DescribeShown();
    EXPECT_EQ(XIconOf(about, 32), Drawn(32));
    ASSERT_TRUE(testenv::PumpUntil([&] { return FocusedXWindow() == about; }, 30000))
        << DescribeShown();
    Press({VK_ESCAPE});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shownBefore; }, 30000))
        << DescribeShown();

    // Without a window manager the keyboard does not go back by itself.
    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
}

} // namespace
