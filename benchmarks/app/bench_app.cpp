// The application as a writer has it: the delegate with its menus, a project window, the caret in
// the chapter preview. What command validation costs once and in a second of doing nothing, and
// how long a project of a million words (`quillory-cli generate --words 1000000 --scenes 2000
// --characters 300`) takes from the open command to its first paint and to idle.

#include "qlryappdelegate.h"

#include "cli/syntheticproject.h"

#include "controls/commandrouter.h"
#include "controls/qlrycaretblinktimeout.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/alertpresenter.h"
#include "platform/userdefaults.h"

#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The event loop runs for that long, as while the writer pauses.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Every thread's (the word counts of opening run on the thread pool) and the interface thread's.
double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

struct App
{
    QTemporaryDir dir;
    QString bigProject;
    std::unique_ptr<QLRYappDelegate> delegate;

    App()
    {
        const QString home = dir.path() + QStringLiteral("/home");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        qlry::AlertPresenter::setInstance(std::make_shared<qlry::RecordingAlertPresenter>());
        auto values = qlry::UserDefaultsController::shared()->values();
        values->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
        values->setValueForKey(QString(), QStringLiteral("backupDestination"));
        values->setValueForKey(true, QStringLiteral("tutorialHasRun"));
        values->setValueForKey(false, QStringLiteral("lastDocAtStartup"));

        bigProject = dir.path() + QStringLiteral("/big.quilloryproj");
        auto document = QLRYmakeSyntheticProject({1000000, 2000, 300});
        if (!document->saveAs(bigProject))
            qFatal("could not write the project");
        document->close();

        delegate = std::make_unique<QLRYappDelegate>();
        delegate->applicationDidFinishLaunching();
    }
};

App &app()
{
    static App a;
    return a;
}

// The project window of the open project, its chapter list shown, the first chapter selected
// and the caret in its preview.
QLRYprojectWC *openWithCaretInChapter(const QString &path)
{
    auto opened = app().delegate->documentController()->openDocumentWithContentsOfFile(path, true);
    if (!opened)
        return nullptr;
    auto *project = qobject_cast<QLRYprojectDocument *>(opened->get());
    auto *wc = dynamic_cast<QLRYprojectWC *>(project->wc().get());
    wc->window()->resize(1400, 900);
    wc->window()->activateWindow();
    for (int i = 0; i < 100 && !wc->window()->isActiveWindow(); ++i)
        wait(10);
    wc->switchToView(QStringLiteral("Chapters"));
    auto *chapters = dynamic_cast<QLRYchapterViewController *>(wc->activeViewController());
    if (!chapters)
        return nullptr;
    chapters->arrayController()->setSelectionIndexes({0});
    wait(50);
    chapters->textView()->setFocus();
    wait(50);
    return wc;
}

void closeAll()
{
    app().delegate->documentController()->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One validation of every bound action (menus of every window, toolbars, shortcuts) with the
// caret in the chapter preview: what a focus change or a menu costs.
void BM_ValidateAllActions(benchmark::State &state)
{
    if (!openWithCaretInChapter(app().bigProject)) {
        state.SkipWithError("could not open the project");
        return;
    }
    for (auto _ : state)
        qlry::CommandRouter::instance().validateAllActions();
    closeAll();
}
BENCHMARK(BM_ValidateAllActions)->Unit(benchmark::kMicrosecond);

// A second of doing nothing with the caret in the chapter preview, its caret still blinking: the
// process's CPU time in it is the idle cost per second (validation by polling would show here;
// the blink's repaints do).
// The process's CPU per second of doing nothing with the caret in a chapter, from settleMs after
// the project opened.
void measureIdleSeconds(benchmark::State &state, int settleMs)
{
    if (!openWithCaretInChapter(app().bigProject)) {
        state.SkipWithError("could not open the project");
        return;
    }
    wait(settleMs);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        wait(1000);
        cpu += processCpuMs() - before;
    }
    state.counters["cpu_ms_per_s"] = cpu / double(state.iterations());
    closeAll();
}

void BM_IdleSecond(benchmark::State &state)
{
    // Whatever the opening left to do is done first.
    measureIdleSeconds(state, 2000);
}
BENCHMARK(BM_IdleSecond)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// The same once the pause has outlasted the caret's blinking (the caret stays shown): what the
// application costs while the writer thinks.
void BM_IdleSecondCaretSteady(benchmark::State &state)
{
    measureIdleSeconds(state, QLRYcaretBlinkTimeout::TimeoutMs + 1000);
}
BENCHMARK(BM_IdleSecondCaretSteady)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// From the open command to the window's first paint, and on until the event loop has nothing left
// to do (two turns in a row that take under a tenth of a millisecond). The time is the process's
// CPU time (the machine may be busy with other work); the counters give it for the first paint
// and for idle, with the interface thread's share and the wall-clock times besides.
void BM_OpenToIdle(benchmark::State &state)
{
    double firstPaintCpu = 0, idleCpu = 0, firstPaintWall = 0, idleWall = 0, firstPaintThread = 0, idleThread = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuMs();
        const double threadStart = threadCpuMs();
        auto opened = app().delegate->documentController()->openDocumentWithContentsOfFile(app().bigProject, true);
        if (!opened) {
            state.SkipWithError("could not open the project");
            return;
        }
        auto *project = qobject_cast<QLRYprojectDocument *>(opened->get());
        QMainWindow *window = dynamic_cast<QLRYprojectWC *>(project->wc().get())->window();
        struct PaintWatch : QObject
        {
            double wall = -1, cpu = -1, thread = -1;
            QElapsedTimer *clock = nullptr;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && wall < 0) {
                    wall = double(clock->nsecsElapsed()) / 1e6;
                    cpu = processCpuMs();
                    thread = threadCpuMs();
                }
                return false;
            }
        } watch;
        watch.clock = &clock;
        window->installEventFilter(&watch);
        int quiet = 0;
        while (quiet < 2) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            quiet = (turn.nsecsElapsed() < 100000 && watch.wall >= 0) ? quiet + 1 : 0;
        }
        const double cpuDone = processCpuMs();
        const double threadDone = threadCpuMs();
        const double wallDone = double(clock.nsecsElapsed()) / 1e6;
        window->removeEventFilter(&watch);
        state.SetIterationTime((cpuDone - cpuStart) / 1e3);
        firstPaintCpu += watch.cpu - cpuStart;
        idleCpu += cpuDone - cpuStart;
        firstPaintWall += watch.wall;
        firstPaintThread += watch.thread - threadStart;
        idleThread += threadDone - threadStart;
        idleWall += wallDone;
        state.PauseTiming();
        closeAll();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["first_paint_cpu_ms"] = firstPaintCpu / n;
    state.counters["idle_cpu_ms"] = idleCpu / n;
    state.counters["first_paint_wall_ms"] = firstPaintWall / n;
    state.counters["idle_wall_ms"] = idleWall / n;
    state.counters["first_paint_gui_thread_ms"] = firstPaintThread / n;
    state.counters["idle_gui_thread_ms"] = idleThread / n;
}
BENCHMARK(BM_OpenToIdle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    app();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeAll();
    app().delegate.reset();
    return 0;
}
