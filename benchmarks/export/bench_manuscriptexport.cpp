// The manuscript of a million words (300 chapters, as `quillory-cli generate --words 1000000
// --scenes 2000 --characters 300` makes it), from the open project to the file written.
// Target: EPUB at most 2 s. The other formats for comparison, and the EPUB's parts: the book
// assembled from the chapters (their texts copied out of the storages) and the EPUB made of it.

#include "cli/syntheticproject.h"

#include "document/qlrymanuscriptsource.h"
#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/export/manuscriptexport.h"

#include "platform/epub/epubwriter.h"
#include "platform/userdefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The one project that the benchmarks here share. It is made on the first call of fixture(), which
// each of them makes before its timed loop, so generating a million words is in no measurement.
struct Fixture
{
    // Holds the defaults file and the exported books. It is declared before the document, so it is
    // removed only after the document is gone.
    QTemporaryDir dir;
    std::shared_ptr<QLRYprojectDocument> document;

    Fixture()
    {
        // The path is set before the defaults are initialized, so that this run's settings go to
        // the temporary directory.
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        auto values = qlry::UserDefaultsController::shared()->values();
        values->setValueForKey(QString(), QStringLiteral("backupDestination"));
        values->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
        values->setValueForKey(QStringLiteral("Ann Writer"), QStringLiteral("authorName"));
        document = QLRYmakeSyntheticProject({1000000, 2000, 300});
    }
};

Fixture &fixture()
{
    // A local static and not a global, so that it is made after main() has created the application
    // object.
    static Fixture f;
    return f;
}

void exportAs(benchmark::State &state, ManuscriptFormat format)
{
    Fixture &f = fixture();
    const QString path = f.dir.path() + QStringLiteral("/book.") + ManuscriptExport::extensionForFormat(format);
    for (auto _ : state) {
        // The source is made anew in each round, so its cost counts as part of the export. Each
        // round writes to the same path.
        const qlry::Result<void> written =
                ManuscriptExport::writeManuscript(QLRYmanuscriptSource(*f.document), format, path);
        if (!written) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError(qPrintable(written.errorString()));
            break;
        }
    }
    // Decimal megabytes of the last file written: 2,500,000 bytes show as 2.5.
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_ExportEpub(benchmark::State &state)
{
    exportAs(state, ManuscriptFormat::Epub);
}

void BM_ExportOpenDocument(benchmark::State &state)
{
    exportAs(state, ManuscriptFormat::OpenDocument);
}

void BM_ExportMarkdown(benchmark::State &state)
{
    exportAs(state, ManuscriptFormat::Markdown);
}

void BM_ExportWord(benchmark::State &state)
{
    exportAs(state, ManuscriptFormat::Word);
}

void BM_AssembleManuscript(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        qlry::Manuscript book = ManuscriptExport::manuscript(QLRYmanuscriptSource(*f.document));
        benchmark::DoNotOptimize(book);
    }
}

void BM_EpubOfManuscript(benchmark::State &state)
{
    // Assembled once, ahead of the loop, so that only epubData is timed; BM_AssembleManuscript
    // times the other part.
    const qlry::Manuscript book = ManuscriptExport::manuscript(QLRYmanuscriptSource(*fixture().document));
    for (auto _ : state) {
        qlry::Result<QByteArray> data = qlry::epubData(book);
        benchmark::DoNotOptimize(data);
    }
}

} // namespace

BENCHMARK(BM_ExportEpub)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleManuscript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpubOfManuscript)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed here because the static fixture itself is destroyed only after main() has returned,
    // when the application object is gone.
    fixture().document->close();
    return 0;
}
