// One keystroke in a chapter: a character typed in the middle and deleted again. The cost
// must not grow with the chapter's length (1k words against 1M words, ~100-word paragraphs).
#include "benchmarkchapter.h"

#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace qlry;

namespace {

using benchmarkchapter::chapter;

void keystroke(benchmark::State &state, ZWWordCountingTextStorage &storage)
{
    // Inside a word in the middle of the chapter.
    int mid = storage.length() / 2;
    while (mid < storage.length() && !storage.characterAtIndex(mid).isLetter())
        ++mid;
    const QString x = QStringLiteral("x");
    for (auto _ : state) {
        storage.replaceCharactersInRange(TextRange{mid, 0}, x);
        storage.replaceCharactersInRange(TextRange{mid, 1}, QString());
    }
    state.counters["words"] = double(storage.wordCount());
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_Keystroke(benchmark::State &state)
{
    ZWWordCountingTextStorage storage(chapter(int(state.range(0))));
    keystroke(state, storage);
}

// A chapter that is one long paragraph: the recount reads a window around the edit.
void BM_KeystrokeOneParagraph(benchmark::State &state)
{
    const int words = int(state.range(0));
    ZWWordCountingTextStorage storage(chapter(words, words));
    keystroke(state, storage);
}

// The same with an attached view document following every edit; not laid out, so this is
// the mirror's own cost (Qt's layout of a shown document comes on top).
void BM_KeystrokeWithMirror(benchmark::State &state)
{
    ZWWordCountingTextStorage storage(chapter(int(state.range(0))));
    TextStorageMirror mirror(&storage);
    keystroke(state, storage);
}

// With the mirror's document laid out at a width, as a view shows it.
void BM_KeystrokeWithLaidOutMirror(benchmark::State &state)
{
    ZWWordCountingTextStorage storage(chapter(int(state.range(0))));
    TextStorageMirror mirror(&storage);
    mirror.document()->setTextWidth(600);
    mirror.document()->size(); // the whole layout, once
    keystroke(state, storage);
}

} // namespace

BENCHMARK(BM_Keystroke)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeOneParagraph)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithMirror)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithLaidOutMirror)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the mirror's document lays out with real fonts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
