// The editor's start-up with a data file of the large collection of
// BenchSupport.h (100,000 favorites in 2,000 folders): the application
// object's start (settings, main window, the document opened in its window
// with the folder tree, the list and the browser pane) until the main window
// is shown and painted, beside the floor of opening the document alone (the
// data file read into a new document). The two run in turns, so that a busy
// machine slows both alike; the counter "times_floor" is the step's time
// over the floor's, whose goal is 1.5 at most.
//
// Qt's and the web engine's own start (the process, QApplication) is the
// same for any file and is not in the step.
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_startup
#include "WindowBenchSupport.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "platform/afx/MDIFrameWnd.h"
#include "shell/ChildFrame.h"
#include "shell/QuibelApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const bench::CCollectionFile& Collection()
{
    static const bench::CCollectionFile file("startup.qbd", 0);
    return file;
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    std::unique_ptr<CQuibelDoc> alone;
    std::unique_ptr<CQuibelApp> app;
    std::string arguments[] = {"Quibel", Collection().path};
    std::vector<char*> argv {arguments[0].data(), arguments[1].data()};
    auto open = [&] { alone = bench::OpenDocumentFile(Collection().path); };
    auto start = [&] {
        app = std::make_unique<CQuibelApp>(RUNTIME_CLASS(CChildFrame));
        app->SetArguments(static_cast<int>(argv.size()), argv.data());
        if (!app->InitInstance())
            state.SkipWithError("the editor did not start");
        QApplication::processEvents();
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd))
            frame->repaint();
    };
    auto finish = [&] {
        alone.reset();
        app->CloseAllDocuments(TRUE);
        if (auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd))
            frame->DestroyFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->ExitInstance();
        app.reset();
    };
    bench::AgainstFloor(
        state, start, open, [] {}, finish);
}

BENCHMARK(BM_StartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Settings of the benchmark's own.
    const std::string home = bench::MakeFolder();
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const int result = bench::RunWithWidgets(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
