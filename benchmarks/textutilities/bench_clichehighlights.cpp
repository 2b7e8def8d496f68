// Highlight Clichés in a shown view of a chapter of 200,000 words, as the menu command does it:
// the whole list matched over the chapter and each occurrence made an extra selection of the
// view. Target: at most 200 ms.

#include "editor/textutilities/qlrytextutilitiescontroller.h"

#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlryclichematcher.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

// Prose of common words with a cliché of the shipped list every few hundred words.
QString chapterText(int words)
{
    static const char *const vocabulary[] = {"the", "of", "and", "to", "a", "in", "was", "he", "that", "it", "his",
                                             "her", "with", "as", "had", "for", "she", "not", "at", "but", "window",
                                             "morning", "remembered", "quietly", "lantern", "harbour", "letter"};
    QFile file(QLRYclicheMatcher::shippedListPath());
    file.open(QIODevice::ReadOnly);
    const QStringList cliches = QLRYclicheMatcher::parseList(file.readAll());
    QRandomGenerator random(1605);
    QString text;
    for (int w = 0; w < words; ++w) {
        if (random.bounded(300) == 0)
            text += cliches.at(int(random.bounded(int(cliches.size()))));
        else
            text += QLatin1String(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        text += w % 15 == 14 ? (w % 120 == 119 ? QStringLiteral(".\n") : QStringLiteral(". ")) : QStringLiteral(" ");
    }
    return text;
}

void BM_HighlightClichesInAView(benchmark::State &state)
{
    const auto text = ZWWordCountingTextStorage::make(qlry::AttributedString(chapterText(200000)));
    qlry::TextStorageMirror mirror(text.get());
    qlry::UndoManager undo;
    QTextEdit view;
    view.setDocument(mirror.document());
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    QLRYtextUtilitiesController *controller = QLRYtextUtilitiesController::attach(&view, &mirror, &undo);
    QLRYclicheMatcher::shipped(); // read and compiled once per run
    for (auto _ : state) {
        controller->highlightCliches();
        state.PauseTiming();
        state.counters["highlights"] = double(view.extraSelections().size());
        controller->unhighlight();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HighlightClichesInAView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
