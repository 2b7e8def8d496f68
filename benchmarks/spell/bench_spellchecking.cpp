// Spell checking as the writer types and as a chapter opens. The text is drawn from the
// installed en_US dictionary's own words (a skewed choice, as real prose repeats its common
// words) with one word in a hundred misspelt, in paragraphs of 100 words.
//
// - BM_Keystroke*: a character typed into a mirror's document inside a word in the middle of
//   the chapter and deleted again (two keys per iteration), without and with the highlighter;
//   "Shown" lays the document out at a width first, as a pane does.
// - BM_FullCheck: a chapter checked from scratch (empty answer cache), in slices; the counter
//   max_slice_ms is the longest slice, the time is the whole check. Without a view every
//   paragraph gets its marks (and, with Qt's own document layout, a new layout, most of the
//   time); "Shown" is laid out with a pane showing its start, as in a window, where only the
//   paragraphs near the view get marks. BM_CheckWordsOnly is the checking without a document.
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellhighlighter.h"
#include "platform/spell/spellwords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace qlry;

namespace {

const QString English = QStringLiteral("en_US");

QStringList dictionaryWords()
{
    static QStringList words;
    if (!words.isEmpty())
        return words;
    QFile file(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    if (!file.open(QIODevice::ReadOnly))
        return words;
    file.readLine(); // the count
    while (!file.atEnd()) {
        const QString word = QString::fromUtf8(file.readLine()).trimmed().section(u'/', 0, 0);
        if (word.size() > 1 && word.front().isLower() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
            words.append(word);
    }
    return words;
}

QString prose(int words, unsigned seed = 7)
{
    const QStringList vocabulary = dictionaryWords();
    std::mt19937 random(seed);
    // Zipf-like: rank r drawn with weight 1 / (r + 1).
    std::vector<double> weights(vocabulary.size());
    for (size_t r = 0; r < weights.size(); ++r)
        weights[r] = 1.0 / double(r + 1);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    // Ranks are the dictionary's order shuffled, so common words are of every letter.
    std::vector<int> rank(vocabulary.size());
    std::iota(rank.begin(), rank.end(), 0);
    std::shuffle(rank.begin(), rank.end(), random);
    QString text;
    text.reserve(words * 8);
    for (int i = 0; i < words; ++i) {
        QString word = vocabulary.at(rank[pick(random)]);
        if (random() % 100 == 0 && word.size() > 3)
            std::swap(word[1], word[2]); // a typo
        text += word;
        text += (i % 100 == 99) ? u'\n' : u' ';
    }
    return text;
}

bool haveDictionary(benchmark::State &state)
{
    if (SpellChecker::shared().hasLanguage(English) && !dictionaryWords().isEmpty())
        return true;
    state.SkipWithError("no en_US dictionary (hunspell-en-us)");
    return false;
}

void keystrokes(benchmark::State &state, QTextDocument *document)
{
    int mid = document->characterCount() / 2;
    while (mid < document->characterCount() && !document->characterAt(mid).isLetter())
        ++mid;
    ++mid; // inside the word
    QTextCursor c(document);
    for (auto _ : state) {
        c.setPosition(mid);
        c.insertText(QStringLiteral("x"));
        c.setPosition(mid);
        c.setPosition(mid + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void keystroke(benchmark::State &state, bool spelling, bool shown)
{
    if (!haveDictionary(state))
        return;
    ZWWordCountingTextStorage storage{AttributedString(prose(int(state.range(0))))};
    TextStorageMirror mirror(&storage);
    if (shown) {
        mirror.document()->setTextWidth(600);
        mirror.document()->size();
    }
    std::unique_ptr<SpellHighlighter> highlighter;
    if (spelling) {
        highlighter = std::make_unique<SpellHighlighter>(mirror.document());
        highlighter->setLanguage(English);
        highlighter->finishChecking();
        state.counters["misspelt"] = double(highlighter->misspeltWords().size());
    }
    keystrokes(state, mirror.document());
}

void BM_Keystroke(benchmark::State &state)
{
    keystroke(state, false, false);
}
void BM_KeystrokeSpellChecked(benchmark::State &state)
{
    keystroke(state, true, false);
}
void BM_KeystrokeShown(benchmark::State &state)
{
    keystroke(state, false, true);
}
void BM_KeystrokeShownSpellChecked(benchmark::State &state)
{
    keystroke(state, true, true);
}

// A layout that lays out nothing, so that a key costs the document's edit and what listens.
class NoLayout : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return 0; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// The highlighter's own share of a key: a plain document with no storage behind it and a
// layout that does nothing, without and with spell checking.
void plainKeystroke(benchmark::State &state, bool spelling)
{
    if (!haveDictionary(state))
        return;
    QTextDocument document;
    document.setPlainText(prose(int(state.range(0))));
    document.setDocumentLayout(new NoLayout(&document));
    std::unique_ptr<SpellHighlighter> highlighter;
    if (spelling) {
        highlighter = std::make_unique<SpellHighlighter>(&document);
        highlighter->setLanguage(English);
        highlighter->finishChecking();
    }
    keystrokes(state, &document);
}

void BM_KeystrokePlainDocument(benchmark::State &state)
{
    plainKeystroke(state, false);
}
void BM_KeystrokePlainDocumentSpellChecked(benchmark::State &state)
{
    plainKeystroke(state, true);
}

void fullCheck(benchmark::State &state, bool shown, bool warm = false)
{
    if (!haveDictionary(state))
        return;
    QTextDocument document;
    document.setPlainText(prose(int(state.range(0))));
    if (shown) {
        document.setTextWidth(600);
        document.size();
    }
    double maxSlice = 0;
    int slices = 0;
    std::unique_ptr<SpellHighlighter> highlighter;
    for (auto _ : state) {
        state.PauseTiming();
        highlighter.reset(); // taking the underlines away is not part of the check
        if (!warm)
            SpellChecker::shared().reload(); // no cached answers
        SpellChecker::shared().isWordCorrect(u"a", English); // the dictionary loaded
        state.ResumeTiming();
        highlighter = std::make_unique<SpellHighlighter>(&document);
        highlighter->setLanguage(English);
        if (shown)
            highlighter->setVisibleRange(0, 4000); // a pane showing the start
        QElapsedTimer clock;
        bool more = true;
        while (more) {
            clock.start();
            more = highlighter->checkSlice();
            maxSlice = std::max(maxSlice, clock.nsecsElapsed() / 1e6);
            ++slices;
        }
    }
    state.counters["misspelt"] = double(highlighter ? highlighter->misspeltWords().size() : 0);
    state.counters["max_slice_ms"] = maxSlice;
    state.counters["slices"] = benchmark::Counter(slices, benchmark::Counter::kAvgIterations);
}

void BM_FullCheck(benchmark::State &state)
{
    fullCheck(state, false);
}
void BM_FullCheckShown(benchmark::State &state)
{
    fullCheck(state, true);
}
// The words alone, without a document: scanning and looking up 200k words, uncached.
void BM_CheckWordsOnly(benchmark::State &state)
{
    if (!haveDictionary(state))
        return;
    const QString text = prose(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SpellChecker::shared().reload();
        SpellChecker::shared().isWordCorrect(u"a", English);
        state.ResumeTiming();
        int misspelt = 0;
        spell::forEachWord(text, [&](int start, int length) {
            misspelt += !SpellChecker::shared().isWordCorrect(QStringView(text).mid(start, length), English);
        });
        benchmark::DoNotOptimize(misspelt);
    }
}

// Again with every answer cached: the cost of the scanning and the layouts alone.
void BM_FullCheckCached(benchmark::State &state)
{
    fullCheck(state, false, true);
}

} // namespace

BENCHMARK(BM_Keystroke)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeSpellChecked)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeShown)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeShownSpellChecked)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokePlainDocument)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokePlainDocumentSpellChecked)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullCheck)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullCheckShown)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckWordsOnly)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullCheckCached)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
