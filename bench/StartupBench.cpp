// The editor's start as a user meets it: the built program started with a
// data file of the large collection of BenchSupport.h (100,000 favorites in
// 2,000 folders), from the moment the process is made until its window has
// been painted and has settled (the program's event loop has nothing left to
// do: the layouts and paints the first paint sets off are done, and so is
// the idle pass that updates the commands' states), beside the floor of
// opening the same file alone (read into a new document in this process).
// The step holds the process's start, Qt's, the settings, the plug-in probe,
// the windows, the document's load and the first paint. The two run in
// turns, so that a busy machine slows both alike; the counter "times_floor"
// is the step's time over the floor's, whose goal is 1.5 at most. Beside
// them, in the same turns, a program that only shows a Qt main window
// (QtWindowStart.cpp) started with the same probe: "qt_window_ms" is its
// time, "qt_window_times_floor" that time over the floor's (what the
// process and Qt alone take), "times_qt_window" the step's over it.
//
// The program runs as it ships, on Qt's offscreen platform, with settings
// of the benchmark's own (written by a first start that is not timed). A
// small library loaded into it (StartupProbe.cpp, through LD_PRELOAD) tells
// the time the window settled and ends the program. The browser pane's web
// engine starts only when a page is first shown, so it is not in the step.
//
// BM_ProgramStartOnDesktop starts the same program as a user's desktop
// starts it: on X (Xvfb of the benchmark's own, with the window manager of
// the desktop tests when it is installed) and the desktop's OpenGL, where
// a window that may show the browser pane is drawn through OpenGL from the
// start. Beside it, in the same turns, the Qt window program on the same
// desktop ("qt_window_ms").
//
// The argument of both is the setting "ShowHtmlView": 0 shows the pane for
// saved pages, 2 never shows it. When QUIBEL_STARTUP_OTHER_PROGRAM names
// another build of the editor (an earlier one, say), both start that build
// too in the same turns, with the same file and settings ("other_ms",
// "other_cpu_ms"; "times_other" the step's time over its).
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_startup
#include "WindowBenchSupport.h"
#include "foundation/QuibelConfig.h"
#include "platform/settings/AppProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// X11's headers last: their macros would break the others'.
#include "VirtualDesktop.h"

extern char** environ;

namespace {

// The descriptor the probe writes to, in the program.
constexpr int kProbeDescriptor = 200;

const bench::CCollectionFile& Collection()
{
    static const bench::CCollectionFile file("startup.qbd", 0);
    return file;
}

std::int64_t Nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// This process's environment with the probe and the platform's entries
// ("NAME=value"; the offscreen platform when none is given). What would
// keep a desktop from its OpenGL is left out.
std::vector<std::string> ProgramEnvironment(std::vector<std::string> platform = {})
{
    if (platform.empty())
        platform.push_back("QT_QPA_PLATFORM=offscreen");
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = nameOf(text);
        bool given = false;
        for (const std::string& other : platform)
            given = given || nameOf(other) == name;
        if (!given && name != "QT_QPA_PLATFORM" && name != "LD_PRELOAD"
            && name != "QUIBEL_STARTUP_PROBE_FD" && name != "QT_XCB_GL_INTEGRATION"
            && name != "QT_QPA_OFFSCREEN_NO_GLX")
            environment.push_back(text);
    }
    environment.insert(environment.end(), platform.begin(), platform.end());
    environment.push_back(std::string("LD_PRELOAD=") + QUIBEL_STARTUP_PROBE);
    environment.push_back("QUIBEL_STARTUP_PROBE_FD=" + std::to_string(kProbeDescriptor));
    return environment;
}

// The seconds from a process's making to its settled window, on the clock
// and of processor time (the dynamic loader's, Qt's and the program's, in
// all its threads).
struct StartTimes
{
    double wall = -1;
    double processor = -1;
};

// Starts the program (with its arguments and the platform's environment
// entries); negative times when it never reported or did not end well.
StartTimes StartProgram(
    const char* program, std::vector<std::string> arguments, std::vector<std::string> platform = {})
{
    StartTimes times;
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], kProbeDescriptor);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ProgramEnvironment(std::move(platform));
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::int64_t start = Nanoseconds(CLOCK_MONOTONIC);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe[1]);
    std::int64_t reported[2] = {-1, -1};
    bool told = false;
    if (spawned == 0) {
        ssize_t got = 0;
        do
            got = read(pipe[0], reported, sizeof reported);
        while (got < 0 && errno == EINTR);
        told = got == sizeof reported;
    }
    close(pipe[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0 || !told)
        return times;
    times.wall = static_cast<double>(reported[0] - start) / 1e9;
    times.processor = static_cast<double>(reported[1]) / 1e9;
    return times;
}

// Stores the setting "ShowHtmlView" in the program's profile, in the
// benchmark's settings folder.
void StoreShowHtmlView(int value)
{
    AfxGetAppProfile().SetRegistryKey("Dorvane");
    AfxGetAppProfile().SetProfileName("Quibel Korvelle");
    CQuibelConfig config;
    config.Load();
    config.ShowHtmlView = value;
    config.Save();
}

// The other build of the editor that QUIBEL_STARTUP_OTHER_PROGRAM names;
// null for none.
const char* OtherProgram()
{
    const char* other = std::getenv("QUIBEL_STARTUP_OTHER_PROGRAM");
    return other && *other ? other : nullptr;
}

// The other build's times beside the step's, as counters.
void CountOther(benchmark::State& state, const StartTimes& step, const StartTimes& others)
{
    const double rounds = static_cast<double>(state.iterations());
    state.counters["other_ms"] = 1000 * others.wall / rounds;
    state.counters["other_cpu_ms"] = 1000 * others.processor / rounds;
    state.counters["times_other"] = step.wall / others.wall;
}

void BM_ProgramStart(benchmark::State& state)
{
    const std::string file = Collection().path;
    const char* other = OtherProgram();
    StoreShowHtmlView(static_cast<int>(state.range(0)));
    // The settings a user has after a first start, and the program's
    // libraries read once.
    if (StartProgram(QUIBEL_PROGRAM, {file}).wall < 0
        || StartProgram(QT_WINDOW_PROGRAM, {}).wall < 0
        || (other && StartProgram(other, {file}).wall < 0)) {
        state.SkipWithError("the program did not start, settle and end");
        return;
    }
    std::unique_ptr<CQuibelDoc> alone;
    StartTimes step {0, 0};
    StartTimes floor {0, 0};
    StartTimes qtWindow {0, 0};
    StartTimes others {0, 0};
    bool started = true;
    for (auto _ : state) {
        const std::int64_t wallStart = Nanoseconds(CLOCK_MONOTONIC);
        const std::int64_t processorStart = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        alone = bench::OpenDocumentFile(file);
        floor.processor
            += static_cast<double>(Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - processorStart) / 1e9;
        floor.wall += static_cast<double>(Nanoseconds(CLOCK_MONOTONIC) - wallStart) / 1e9;
        alone.reset();
        const StartTimes window = StartProgram(QT_WINDOW_PROGRAM, {});
        qtWindow.wall += std::max(window.wall, 0.0);
        const StartTimes times = StartProgram(QUIBEL_PROGRAM, {file});
        started = started && times.wall > 0 && window.wall > 0;
        step.wall += std::max(times.wall, 0.0);
        step.processor += std::max(times.processor, 0.0);
        state.SetIterationTime(std::max(times.wall, 0.0));
        if (other) {
            const StartTimes otherTimes = StartProgram(other, {file});
            started = started && otherTimes.wall > 0;
            others.wall += std::max(otherTimes.wall, 0.0);
            others.processor += std::max(otherTimes.processor, 0.0);
        }
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000 * floor.wall / rounds;
    state.counters["times_floor"] = step.wall / floor.wall;
    // The same in processor time: a loaded machine slows the clock of a new
    // process (its libraries' pages, its first memory) more than that of a
    // running one.
    state.counters["cpu_ms"] = 1000 * step.processor / rounds;
    state.counters["floor_cpu_ms"] = 1000 * floor.processor / rounds;
    state.counters["cpu_times_floor"] = step.processor / floor.processor;
    // What the process and Qt alone take to show a window: the part of the
    // step that no work of the editor's can shorten.
    state.counters["qt_window_ms"] = 1000 * qtWindow.wall / rounds;
    state.counters["qt_window_times_floor"] = qtWindow.wall / floor.wall;
    state.counters["times_qt_window"] = step.wall / qtWindow.wall;
    if (other)
        CountOther(state, step, others);
    if (!started)
        state.SkipWithError("the program did not start, settle and end");
}

BENCHMARK(BM_ProgramStart)
    ->ArgName("ShowHtmlView")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_ProgramStartOnDesktop(benchmark::State& state)
{
    static const bench::CVirtualDesktop desktop;
    if (desktop.DisplayName().empty()) {
        state.SkipWithError("no virtual X server (Xvfb and xauth are needed)");
        return;
    }
    const std::vector<std::string> platform {"QT_QPA_PLATFORM=xcb",
        "DISPLAY=" + desktop.DisplayName(), "XAUTHORITY=" + desktop.Authority()};
    StoreShowHtmlView(static_cast<int>(state.range(0)));
    const std::string file = Collection().path;
    const char* other = OtherProgram();
    // The settings after a first start, and the libraries read once.
    if (StartProgram(QUIBEL_PROGRAM, {file}, platform).wall < 0
        || StartProgram(QT_WINDOW_PROGRAM, {}, platform).wall < 0
        || (other && StartProgram(other, {file}, platform).wall < 0)) {
        state.SkipWithError("the program did not start, settle and end on the desktop");
        return;
    }
    StartTimes step {0, 0};
    StartTimes others {0, 0};
    double qtWindow = 0;
    bool started = true;
    for (auto _ : state) {
        const StartTimes window = StartProgram(QT_WINDOW_PROGRAM, {}, platform);
        qtWindow += std::max(window.wall, 0.0);
        const StartTimes times = StartProgram(QUIBEL_PROGRAM, {file}, platform);
        started = started && times.wall > 0 && window.wall > 0;
        step.wall += std::max(times.wall, 0.0);
        step.processor += std::max(times.processor, 0.0);
        state.SetIterationTime(std::max(times.wall, 0.0));
        if (other) {
            const StartTimes otherTimes = StartProgram(other, {file}, platform);
            started = started && otherTimes.wall > 0;
            others.wall += std::max(otherTimes.wall, 0.0);
            others.processor += std::max(otherTimes.processor, 0.0);
        }
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000 * step.processor / rounds;
    state.counters["qt_window_ms"] = 1000 * qtWindow / rounds;
    state.counters["times_qt_window"] = step.wall / qtWindow;
    state.counters["window_manager"] = desktop.HasWindowManager() ? 1 : 0;
    if (other)
        CountOther(state, step, others);
    if (!started)
        state.SkipWithError("the program did not start, settle and end on the desktop");
}

BENCHMARK(BM_ProgramStartOnDesktop)
    ->ArgName("ShowHtmlView")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Settings of the benchmark's own, for this process and the program.
    const std::string home = bench::MakeFolder();
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    const int result = bench::RunWithWidgets(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
