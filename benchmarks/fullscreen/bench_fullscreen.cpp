// A key typed in the full-screen editor, through its real key handling (the focused view, its
// typing rules, spell checking, the mirror, the chapter's storage and the project document's
// counting), with the paint that follows, in the middle of a 1k-, 100k- and 1M-word chapter.
#include "../richtext/benchmarkchapter.h"

#include "fullscreen/qlryfullscreencontroller.h"
#include "fullscreen/qlryfullscreentextview.h"
#include "fullscreen/qlryfullscreenwindowcontroller.h"

#include "controls/qlrywindowfade.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/userdefaults.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Settings of the whole process, made once: the benchmark function is called again for each size
// and repetition.
struct Environment
{
    QTemporaryDir dir;
    Environment()
    {
        // The directories and the defaults path are redirected before the defaults are
        // initialized, so that nothing set here ends up in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        auto values = qlry::UserDefaultsController::shared()->values();
        values->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Instant);
    }
};

void BM_FullScreenKey(benchmark::State &state)
{
    static Environment environment;
    // The document and chapter are made anew in each call, so no size starts with the text or undo
    // steps of the one before.
    auto document = std::make_shared<QLRYprojectDocument>();
    auto chapter = std::make_shared<QLRYchapter>();
    chapter->setValueForKey(QStringLiteral("Long"), QStringLiteral("name"));
    auto view = document->containerWithDisplayName(QStringLiteral("Chapters"));
    view->insertObjectInObjectsAtIndex(qlry::Value(chapter), view->countOfObjects());
    qlry::ParagraphStyle style;
    style.firstLineHeadIndent = 28;
    style.paragraphSpacing = 12;
    chapter->setText(ZWWordCountingTextStorage::make(benchmarkchapter::chapter(
            int(state.range(0)), 100, {{qlry::TextAttribute::ParagraphStyle, qlry::Value(style)}})));
    // The caret goes into the first paragraph that starts after the middle. With a line break
    // found at 3,050 it stands at 3,055, behind the paragraph's fourth character. Without a later
    // line break, indexOf gives -1 and the caret stands at 4.
    const int middle = chapter->text()->string().indexOf(QLatin1Char('\n'), chapter->text()->length() / 2) + 5;
    if (!QLRYfullScreenController::openForChapter(document.get(), chapter, qlry::TextRange{middle, 0}, {})) {
        state.SkipWithError("full screen did not open");
        return;
    }
    QLRYfullScreenWindowController *fs = QLRYfullScreenController::active();
    if (!QTest::qWaitForWindowActive(fs->window()))
        state.SkipWithError("the window did not become active");
    QApplication::processEvents();
    // A few keys first: what is done once (the first layout of the shown paragraphs) is not a
    // key's cost.
    for (int i = 0; i < 3; ++i) {
        // Letter and Backspace come in pairs, so the chapter is unchanged when the timing starts.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QApplication::processEvents();
    }
    bool typed = false;
    for (auto _ : state) {
        // "typed" tells whether the extra letter is in the text. Odd rounds insert it and even
        // rounds delete it, so however many rounds run, the chapter is never more than one
        // character longer.
        QTest::keyClick(QApplication::focusWidget(), typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
        // Inside the timed loop on purpose: Qt puts off repaints to the event loop, and without
        // this turn the paint would not be counted.
        QApplication::processEvents();
    }
    state.counters["words"] = double(chapter->text()->wordCount());
    // The window is closed and its pending events are handled while the document is still open;
    // the document is closed last.
    fs->closeWindow();
    QApplication::processEvents();
    document->close();
}

} // namespace

BENCHMARK(BM_FullScreenKey)
        ->ArgName("words")
        ->Arg(1000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plug-in when constructed. It
    // replaces a value from the environment too, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows; anything left over ends the program with 1
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
