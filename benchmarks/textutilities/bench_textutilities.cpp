// Targets: the clichés of the shipped list highlighted in a chapter of 200,000 words in at
// most 200 ms; the word frequency of a project of a million words in at most twice the time
// of counting its words.
//
// Two kinds of text: the generated project of `quillory-cli generate --words 1000000` (a
// vocabulary of sixty words), and prose-like text with a vocabulary of 30,000 words drawn by
// rank as in a novel, with punctuation, capitals, contractions and a cliché every few hundred
// words.

#include "cli/syntheticproject.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlryclichematcher.h"
#include "model/textutilities/qlrywordfrequency.h"

#include "platform/text/wordboundaries.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int ProjectWords = 1000000;
constexpr int ChapterWords = 200000;
constexpr int WordsPerChapter = 3333;

QStringList clicheList()
{
    QFile file(QLRYclicheMatcher::shippedListPath());
    file.open(QIODevice::ReadOnly);
    return QLRYclicheMatcher::parseList(file.readAll());
}

// Words of two to eleven letters, as many as a long novel uses.
QStringList vocabulary()
{
    QRandomGenerator random(4711);
    QStringList words;
    for (int i = 0; i < 30000; ++i) {
        QString word;
        const int length = 2 + int(random.bounded(10));
        for (int k = 0; k < length; ++k)
            word += QChar(u'a' + char16_t(random.bounded(26)));
        words.append(word);
    }
    return words;
}

// One text of the given number of words (clichés count as their words).
QString proseText(QRandomGenerator &random, int words)
{
    static const QStringList vocabularyWords = vocabulary();
    static const QStringList cliches = clicheList();
    // Ranks by a Zipf law: rank r is drawn with weight 1/r.
    static const std::vector<double> cumulative = [] {
        std::vector<double> c(size_t(vocabularyWords.size()));
        double sum = 0;
        for (size_t r = 0; r < c.size(); ++r)
            c[r] = sum += 1.0 / double(r + 1);
        return c;
    }();
    QString text;
    text.reserve(words * 7);
    int written = 0;
    int inSentence = 0;
    while (written < words) {
        if (random.bounded(300) == 0 && !cliches.isEmpty()) {
            const QString &cliche = cliches.at(int(random.bounded(int(cliches.size()))));
            text += cliche;
            written += int(cliche.count(QLatin1Char(' '))) + 1;
        } else {
            const double pick = random.generateDouble() * cumulative.back();
            const auto rank = std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin();
            QString word = vocabularyWords.at(int(rank));
            if (inSentence == 0)
                word[0] = word[0].toUpper();
            if (random.bounded(40) == 0)
                word += QStringLiteral("’s");
            text += word;
            ++written;
        }
        ++inSentence;
        if (inSentence > 6 + int(random.bounded(14))) {
            text += random.bounded(6) == 0 ? QStringLiteral("?” ") : QStringLiteral(". ");
            inSentence = 0;
            if (random.bounded(8) == 0)
                text += QLatin1Char('\n');
        } else {
            text += random.bounded(10) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        }
    }
    return text;
}

const QStringList &proseProject()
{
    static const QStringList chapters = [] {
        QRandomGenerator random(1859);
        QStringList texts;
        for (int words = 0; words < ProjectWords; words += WordsPerChapter)
            texts.append(proseText(random, WordsPerChapter));
        return texts;
    }();
    return chapters;
}

const QStringList &generatedProject()
{
    static const QStringList chapters = [] {
        QStringList texts;
        auto document = QLRYmakeSyntheticProject({ProjectWords, 20, 3});
        for (const auto &chapter : document->allChapters())
            texts.append(chapter->text()->string());
        document->close();
        return texts;
    }();
    return chapters;
}

const QStringList &project(const benchmark::State &state)
{
    return state.range(0) == 0 ? generatedProject() : proseProject();
}

void setLabel(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "generated project" : "prose, 30,000-word vocabulary");
}

void BM_WordCountOfAProject(benchmark::State &state)
{
    const QStringList &chapters = project(state);
    quint64 words = 0;
    for (auto _ : state) {
        words = 0;
        for (const QString &text : chapters)
            words += qlry::wordCount(text);
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = double(words);
    setLabel(state);
}
BENCHMARK(BM_WordCountOfAProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WordFrequencyOfAProject(benchmark::State &state)
{
    const QStringList &chapters = project(state);
    const QList<QStringView> views(chapters.begin(), chapters.end());
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(1)));
    size_t distinct = 0;
    quint64 words = 0;
    for (auto _ : state) {
        QLRYwordFrequency frequency;
        frequency.addTexts(views);
        const std::vector<QLRYwordFrequency::Entry> entries = frequency.entries();
        distinct = entries.size();
        words = frequency.totalWordCount();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["words"] = double(words);
    state.counters["distinct"] = double(distinct);
    state.counters["threads"] = double(state.range(1));
    setLabel(state);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
}
BENCHMARK(BM_WordFrequencyOfAProject)->ArgsProduct({{0, 1}, {1, 4, 8}})->UseRealTime()->Unit(benchmark::kMillisecond);

const QString &longChapter()
{
    static const QString text = [] {
        QRandomGenerator random(1605);
        return proseText(random, ChapterWords);
    }();
    return text;
}

// The whole list matched over a chapter of 200,000 words, the list compiled once (as the
// application keeps it).
void BM_ClicheHighlightingOfALongChapter(benchmark::State &state)
{
    const QString &text = longChapter();
    const QLRYclicheMatcher &matcher = QLRYclicheMatcher::shipped();
    size_t ranges = 0;
    for (auto _ : state) {
        const std::vector<qlry::TextRange> found = matcher.highlightRanges(text);
        ranges = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["clichés"] = double(matcher.patternCount());
    state.counters["highlights"] = double(ranges);
}
BENCHMARK(BM_ClicheHighlightingOfALongChapter)->Unit(benchmark::kMillisecond);

// For comparison, what one search per cliché costs: each cliché looked for case-insensitively
// from the start, again and again, with no word boundaries.
void BM_ClicheSearchOnePerCliche(benchmark::State &state)
{
    const QString &text = longChapter();
    const QStringList cliches = clicheList();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &cliche : cliches)
            for (qsizetype p = text.indexOf(cliche, 0, Qt::CaseInsensitive); p >= 0;
                 p = text.indexOf(cliche, p + cliche.size() + 1, Qt::CaseInsensitive))
                ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_ClicheSearchOnePerCliche)->Unit(benchmark::kMillisecond);

// For comparison, word frequency by white-space tokens trimmed of punctuation, in a QHash.
void BM_WordFrequencyByWhiteSpaceTokens(benchmark::State &state)
{
    const QStringList &chapters = project(state);
    size_t distinct = 0;
    for (auto _ : state) {
        QHash<QString, quint32> counts;
        for (const QString &text : chapters) {
            for (QStringView token : QStringView(text).tokenize(u' ', Qt::SkipEmptyParts)) {
                qsizetype b = 0, e = token.size();
                while (b < e && (token[b].isPunct() || token[b].isSpace()))
                    ++b;
                while (e > b && (token[e - 1].isPunct() || token[e - 1].isSpace()))
                    --e;
                if (e > b)
                    ++counts[token.mid(b, e - b).toString().toLower()];
            }
        }
        distinct = size_t(counts.size());
        benchmark::DoNotOptimize(counts);
    }
    state.counters["distinct"] = double(distinct);
    setLabel(state);
}
BENCHMARK(BM_WordFrequencyByWhiteSpaceTokens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first highlighting of a run also reads and compiles the list.
void BM_ClicheListCompiled(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(QLRYclicheMatcher::shippedListPath());
        file.open(QIODevice::ReadOnly);
        const QLRYclicheMatcher matcher(QLRYclicheMatcher::parseList(file.readAll()));
        benchmark::DoNotOptimize(matcher.patternCount());
    }
}
BENCHMARK(BM_ClicheListCompiled)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
