// What a test program needs to start the web engine (the browser pane). The
// engine's own code trips the sanitizers: a new/delete mismatch and memory
// it keeps for the process (its own and the font library's); these defaults
// leave exactly that out, so the program's code stays checked. And the
// engine refuses its sandbox to root, whom the tests may run as.
#include <cstdlib>
#include <unistd.h>

extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libfontconfig\n";
}

namespace {

const bool kSandboxChosen = [] {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return true;
}();

} // namespace
