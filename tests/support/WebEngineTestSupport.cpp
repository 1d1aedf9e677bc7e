// What a test program needs to start the web engine (the browser pane). The
// engine's own code trips the sanitizers: a new/delete mismatch and memory
// it keeps for the process (its own and the font library's); these defaults
// leave exactly that out, so the program's code stays checked, and keep the
// leak checker off the record that fails it under the engine (below). The
// engine refuses its sandbox to root, whom the tests may run as. Where a
// display is set (some test programs run under xvfb-run) the offscreen
// platform would take the display's GL; the tests draw without it all the
// same, so that they draw alike with or without a display and none waits on
// the virtual server's software GL. The desktop's GL is run by the tests of
// the built editor on a desktop (tests/program_wm). As in the program, the
// engine's drawing contexts are shared from the application object's making
// on: the engine's library is loaded only later, when the first page shows.
#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

// The leak checker keeps a record of the thread-local blocks that modules
// loaded at run time (the engine's) get from __tls_get_addr; with the engine
// loaded, the main thread's record now and then holds a range that is no
// memory, and the checker's tracer crashes reading it at exit, after the
// test passed (a few times in some hundred runs of a test that shows a page
// on a loaded machine). Without that record it still reads every stack and
// static thread-local block.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libfontconfig\n";
}

namespace {

const bool kSandboxChosen = [] {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 1);
    setenv("QT_QUICK_BACKEND", "software", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace
