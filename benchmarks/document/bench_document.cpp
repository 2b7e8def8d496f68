// A project of a million words (300 chapters, 2,000 scenes, 300 characters, notes on every
// item), as `quillory-cli generate --words 1000000 --scenes 2000 --characters 300` makes it.
// Targets: open and save at most 0.5 s each, and at most three times the bare libplist parse
// of the same file.

#include "cli/clicommands.h"
#include "cli/syntheticproject.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/plist/binaryplist.h"
#include "platform/userdefaults.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;

    Fixture()
    {
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        auto values = qlry::UserDefaultsController::shared()->values();
        values->setValueForKey(QString(), QStringLiteral("backupDestination"));
        values->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
        path = dir.path() + QStringLiteral("/big.quilloryproj");
        auto document = QLRYmakeSyntheticProject({1000000, 2000, 300});
        if (!document->saveAs(path))
            qFatal("could not write the project: %s", qPrintable(document->lastError().description));
        document->close();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_BareLibplistParse(benchmark::State &state)
{
    const QByteArray &bytes = fixture().bytes;
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// The platform's checked parse into its own tree, the first step of opening.
void BM_PlatformPlistParse(benchmark::State &state)
{
    const QByteArray &bytes = fixture().bytes;
    for (auto _ : state) {
        auto parsed = qlry::BinaryPlist::parse(bytes);
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_OpenProject(benchmark::State &state)
{
    const QString &path = fixture().path;
    for (auto _ : state) {
        auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(path, QLRYprojectDocument::projectType);
        if (!opened) {
            state.SkipWithError(qPrintable(opened.errorString()));
            break;
        }
        state.PauseTiming();
        (*opened)->close();
        opened = qlry::Error{};
        state.ResumeTiming();
    }
}

// Closing lets go of every item and observation.
void BM_CloseProject(benchmark::State &state)
{
    const QString &path = fixture().path;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(path, QLRYprojectDocument::projectType);
        state.ResumeTiming();
        (*opened)->close();
        opened = qlry::Error{};
    }
}

void BM_SaveProject(benchmark::State &state)
{
    auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(fixture().path, QLRYprojectDocument::projectType);
    if (!opened) {
        state.SkipWithError(qPrintable(opened.errorString()));
        return;
    }
    auto document = *opened;
    const QString target = fixture().dir.path() + QStringLiteral("/saved.quilloryproj");
    for (auto _ : state) {
        if (!document->saveToFileOfTypeSaveOperation(target, QLRYprojectDocument::projectType, qlry::SaveOperation::Save)) {
            state.SkipWithError(qPrintable(document->lastError().description));
            break;
        }
    }
    document->close();
}

void BM_SaveProjectWithBackup(benchmark::State &state)
{
    auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(fixture().path, QLRYprojectDocument::projectType);
    if (!opened) {
        state.SkipWithError(qPrintable(opened.errorString()));
        return;
    }
    auto document = *opened;
    auto values = qlry::UserDefaultsController::shared()->values();
    values->setValueForKey(fixture().dir.path() + QStringLiteral("/Backups"), QStringLiteral("backupDestination"));
    const QString target = fixture().dir.path() + QStringLiteral("/backed.quilloryproj");
    for (auto _ : state) {
        if (!document->saveToFileOfTypeSaveOperation(target, QLRYprojectDocument::projectType, qlry::SaveOperation::Save)) {
            state.SkipWithError(qPrintable(document->lastError().description));
            break;
        }
    }
    values->setValueForKey(QString(), QStringLiteral("backupDestination"));
    document->close();
}

// One typed character and its deletion in the middle of a chapter of the open project: the
// storage's recount, its statistics notification and what the project document does with it
// (the chapter found among 300, the document edited, the progress meter and writing history).
void BM_ChapterKeystroke(benchmark::State &state)
{
    auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(fixture().path, QLRYprojectDocument::projectType);
    if (!opened) {
        state.SkipWithError(qPrintable(opened.errorString()));
        return;
    }
    auto document = *opened;
    const auto chapters = document->allChapters();
    const auto text = chapters.at(chapters.size() / 2)->text();
    const int at = text->length() / 2;
    for (auto _ : state) {
        text->replaceCharactersInRange(qlry::TextRange{at, 0}, QStringLiteral("x"));
        text->replaceCharactersInRange(qlry::TextRange{at, 1}, QString());
    }
    document->close();
}

// `quillory-cli check` without the process around it: open, count, close.
void BM_CheckCommand(benchmark::State &state)
{
    const QStringList args{QStringLiteral("check"), fixture().path};
    for (auto _ : state) {
        QString out, err;
        QTextStream o(&out), e(&err);
        if (QLRYrunCli(args, o, e) != 0) {
            state.SkipWithError(qPrintable(err));
            break;
        }
    }
}

// A program run to its end on the fixture's file: real time per run, and its CPU time (user
// and system, every thread) as the counter "cpu_ms".
void runProgram(benchmark::State &state, const QByteArray &program, QList<QByteArray> args)
{
    args.prepend(program);
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double cpu = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, program.constData(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the program could not be started");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_CheckProcess(benchmark::State &state)
{
    runProgram(state, QByteArrayLiteral(QUILLORY_CLI_PATH), {"check", QFile::encodeName(fixture().path)});
}

// The yardstick: libplist's tool reading the same file and writing it back in binary.
void BM_PlistutilProcess(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty()) {
        state.SkipWithError("plistutil is not installed");
        return;
    }
    runProgram(state, "plistutil", {"-i", QFile::encodeName(fixture().path), "-o", "/dev/null", "-f", "bin"});
}

// What opening no longer does for every chapter: the text document of one chapter, built on
// its first use by an editor, a preview or an export.
void BM_FirstUseOfAChapter(benchmark::State &state)
{
    auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(fixture().path, QLRYprojectDocument::projectType);
    if (!opened) {
        state.SkipWithError(qPrintable(opened.errorString()));
        return;
    }
    const qlry::AttributedString text = (*opened)->allChapters().at(0)->text()->attributedString();
    (*opened)->close();
    for (auto _ : state) {
        state.PauseTiming();
        auto storage = ZWWordCountingTextStorage::make(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(storage->document());
        state.PauseTiming();
        storage.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BareLibplistParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformPlistParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProjectWithBackup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChapterKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlistutilProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstUseOfAChapter)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
