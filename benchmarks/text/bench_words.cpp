// Word counting: a whole 10 MB text from scratch (as when a chapter is read), measured next to
// GNU `wc -w` on the same bytes, and the recount around one keystroke in that text.
#include "platform/text/wordboundaries.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr qsizetype TextBytes = 10 * 1000 * 1000;

// Prose-like UTF-8: sentences of common words, capitals, commas, contractions with a
// typographic apostrophe, quoted dialogue, the odd em dash and number, paragraphs.
const QByteArray &englishLikeBytes()
{
    static const QByteArray bytes = [] {
        static const char *const words[] = {
            "the", "of", "and", "to", "a", "in", "was", "he", "that", "it", "his", "her", "with", "as",
            "had", "for", "she", "not", "at", "but", "on", "be", "him", "you", "they", "said", "from",
            "all", "were", "by", "which", "there", "one", "would", "been", "have", "what", "into",
            "could", "when", "little", "before", "himself", "through", "something", "afterwards",
            "window", "morning", "remembered", "quietly", "lantern", "harbour", "whispered",
            "extraordinary", "well-known", "nobody", "letter", "between", "against", "without"};
        static const char *const contractions[] = {"don\u2019t", "couldn\u2019t", "it\u2019s", "she\u2019d"};
        QRandomGenerator random(20061218);
        QByteArray out;
        out.reserve(TextBytes + 256);
        while (out.size() < TextBytes) {
            const bool dialogue = random.bounded(5) == 0;
            if (dialogue)
                out += "\u201c";
            const int length = 4 + int(random.bounded(18));
            for (int w = 0; w < length; ++w) {
                QByteArray word;
                const quint32 pick = random.bounded(100);
                if (pick < 4)
                    word = contractions[random.bounded(4)];
                else if (pick < 5)
                    word = QByteArray::number(random.bounded(2000));
                else
                    word = words[random.bounded(int(std::size(words)))];
                if (w == 0)
                    word[0] = char(QChar::toUpper(uchar(word[0])));
                out += word;
                if (w + 1 < length) {
                    const quint32 gap = random.bounded(100);
                    out += gap < 8 ? ", " : gap < 9 ? "\u2014" : " ";
                }
            }
            out += dialogue ? ",\u201d she said. " : ". ";
            if (random.bounded(8) == 0)
                out += "\n\n";
        }
        out.truncate(TextBytes);
        return out;
    }();
    return bytes;
}

const QString &englishLikeText()
{
    static const QString text = QString::fromUtf8(englishLikeBytes());
    return text;
}

void wordCountFromScratch(benchmark::State &state)
{
    const QString &text = englishLikeText();
    unsigned words = 0;
    for (auto _ : state) {
        words = qlry::wordCount(text);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * englishLikeBytes().size());
    state.counters["words"] = words;
}
BENCHMARK(wordCountFromScratch)->Unit(benchmark::kMillisecond);

// The same, with decoding the UTF-8 bytes as wc has to.
void wordCountFromUtf8Bytes(benchmark::State &state)
{
    const QByteArray &bytes = englishLikeBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(qlry::wordCount(QString::fromUtf8(bytes)));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(wordCountFromUtf8Bytes)->Unit(benchmark::kMillisecond);

// GNU wc on the same UTF-8 bytes; the process start is included, as it is a few ms at most.
// Arg 0: LC_ALL=C, arg 1: LC_ALL=C.UTF-8 (wc then decodes multibyte characters).
void gnuWcWords(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(englishLikeBytes()) != englishLikeBytes().size()) {
        state.SkipWithError("cannot write the temporary text");
        return;
    }
    file.close();
    const QByteArray command = QByteArray(state.range(0) ? "LC_ALL=C.UTF-8" : "LC_ALL=C") + " wc -w < '"
                               + QFile::encodeName(path) + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("wc failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * englishLikeBytes().size());
}
BENCHMARK(gnuWcWords)->Arg(0)->Arg(1)->ArgName("utf8")->UseManualTime()->Unit(benchmark::kMillisecond);

// The running count's work for one character inserted at: the words around it, counted before
// and after.
void recountOneInsertedCharacter(benchmark::State &state, const QString &before, const QString &after, int at)
{
    qlry::WordBreaker breaker;
    for (auto _ : state) {
        breaker.setText(before);
        const qlry::TextRange range = breaker.recountRangeForEdit({at, 0});
        const unsigned removed = breaker.wordCountForRange(range);
        breaker.setText(after);
        const unsigned added = breaker.wordCountForRange({range.location, range.length + 1});
        benchmark::DoNotOptimize(added - removed);
    }
}

// What the text storage does for one typed character in the middle of the 10 MB text: the
// words around it, counted before and after. Should not depend on the text's size.
void recountAroundKeystroke(benchmark::State &state)
{
    const QString &before = englishLikeText();
    const int at = int(before.size() / 2);
    const QString after = QString(before).insert(at, QLatin1Char('x'));
    recountOneInsertedCharacter(state, before, after, at);
}
BENCHMARK(recountAroundKeystroke)->Unit(benchmark::kMicrosecond);

// Chinese has no spaces, so the recount reaches to the ends of the paragraph: here a long one
// of about 2000 characters.
void recountAroundKeystrokeInChinese(benchmark::State &state)
{
    QString paragraph;
    while (paragraph.size() < 2000)
        paragraph += QStringLiteral("我们在北京天安门广场上见面，然后一起去吃晚饭。");
    const QString before = QStringLiteral("前一段。\n") + paragraph + QStringLiteral("\n后一段。");
    const int at = int(before.size() / 2);
    const QString after = QString(before).insert(at, QStringLiteral("京"));
    recountOneInsertedCharacter(state, before, after, at);
}
BENCHMARK(recountAroundKeystrokeInChinese)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
