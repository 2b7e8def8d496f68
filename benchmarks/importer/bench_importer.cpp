// The importer on the project that `quillory-cli generate --words 1000000 --scenes 2000
// --characters 300` makes (300 chapters, notes on every item). Targets: at most 0.3 s per file
// and at most 100 MB peak memory for the host tool importing it.
#include "importer/quilloryimporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed on so that the child gets the same
// environment.
extern char **environ;

namespace {

// Runs a program with stdout and stderr sent to /dev/null; its resource use in *usage.
int runProgram(const std::string &program, const std::vector<std::string> &arguments, rusage *usage)
{
    // The pointers borrow from the caller's strings, which outlive the spawn. The program's path
    // comes first, as argv[0], and the list must end with a null pointer.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place in the child, so this process keeps its own output for the
    // benchmark's report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // Returns an error number instead of setting errno, and does not search PATH, so the program
    // has to be given as a path.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage local{};
    // Gives the usage of this one child. RUSAGE_CHILDREN would give the largest peak of all
    // children so far, the project generator included.
    if (wait4(pid, &status, 0, usage ? usage : &local) != pid)
        return -1;
    // An exit code is passed on as it is; a child ended by a signal gives -1, so callers need only
    // compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The generated project on disk, made once for both benchmarks. An empty path means that it could
// not be made, and the benchmarks then skip.
struct Project
{
    std::string directory;
    std::string path;

    Project()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X's.
        char pattern[] = "/tmp/bench_importer.XXXXXX";
        if (!mkdtemp(pattern))
            return;
        directory = pattern;
        const std::string file = directory + "/big.quilloryproj";
        if (runProgram(QUILLORY_CLI,
                       {"generate", "--words", "1000000", "--scenes", "2000", "--characters", "300", file}, nullptr)
            == 0)
            path = file;
    }
    ~Project()
    {
        // The file goes first: rmdir removes only an empty directory.
        if (!path.empty())
            std::remove(path.c_str());
        if (!directory.empty())
            rmdir(directory.c_str());
    }
};

const Project &project()
{
    static Project p;
    return p;
}

// The plug-in loaded as a service loads it, with one interface reference.
struct Importer
{
    // Stays null if any step of loading fails. It must be checked before import() is called, which
    // dereferences it.
    void *interface = nullptr;

    Importer()
    {
        // The library stays loaded for the rest of the process, since the interface's functions
        // are called until the end.
        void *library = dlopen(QUILLORY_IMPORTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        auto factory = reinterpret_cast<QLRYplugInFactoryFunction>(dlsym(library, QLRY_IMPORTER_FACTORY_FUNCTION));
        QLRYuuidRef type = QLRYuuidCreateFromString(QLRY_MD_IMPORTER_TYPE_ID);
        void *instance = factory ? factory(nullptr, type) : nullptr;
        QLRYuuidRelease(type);
        if (!instance)
            return;
        QLRYuuidBytes id;
        QLRYuuidBytesFromString(QLRY_MD_IMPORTER_INTERFACE_ID, &id);
        // An instance points to a pointer to its function table, hence the two levels.
        auto *table = *static_cast<MDImporterInterfaceStruct **>(instance);
        // The interface is asked for before the factory's reference is released; the other way
        // round, the release could destroy the instance first.
        table->queryInterface(instance, id, &interface);
        table->release(instance);
    }

    bool import(QLRYattributeDictionaryRef attributes, const std::string &path) const
    {
        auto *table = *static_cast<MDImporterInterfaceStruct **>(interface);
        return table->importData(interface, attributes, QLRY_IMPORTER_MIME_TYPE, path.c_str());
    }
};

void BM_GetMetadataForFile(benchmark::State &state)
{
    static Importer importer;
    const std::string &path = project().path;
    if (path.empty() || !importer.interface) {
        state.SkipWithError("no project or no importer");
        return;
    }
    size_t contentBytes = 0;
    size_t attributeCount = 0;
    for (auto _ : state) {
        QLRYattributeDictionaryRef attributes = QLRYattributeDictionaryCreate();
        importer.import(attributes, path);
        // Counting and destroying the results is left out of the time; creating the dictionary and
        // importing are in it.
        state.PauseTiming();
        attributeCount = QLRYattributeDictionaryCount(attributes);
        // Set to zero each round, so the counter tells the text of one import and not the sum of
        // five.
        contentBytes = 0;
        for (size_t i = 0; i < QLRYattributeDictionaryValueCount(attributes, chapterContentsKey); ++i)
            contentBytes += std::strlen(QLRYattributeDictionaryValueAtIndex(attributes, chapterContentsKey, i));
        QLRYattributeDictionaryDestroy(attributes);
        state.ResumeTiming();
    }
    state.counters["attributes"] = double(attributeCount);
    state.counters["chapter_text_MB"] = double(contentBytes) / 1e6;
}
BENCHMARK(BM_GetMetadataForFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole tool as an indexer runs it: start, load the plug-in, import, print, exit.
void BM_HostProcess(benchmark::State &state)
{
    const std::string &path = project().path;
    if (path.empty()) {
        state.SkipWithError("no project");
        return;
    }
    long peakKilobytes = 0;
    for (auto _ : state) {
        rusage usage{};
        // Wall time from the spawn to the exit, handed over by SetIterationTime. The work is done
        // in the child, so this process's own CPU time would show almost none of it.
        const auto start = std::chrono::steady_clock::now();
        const int status = runProgram(QUILLORY_MDIMPORT, {path}, &usage);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("quillory-mdimport failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The highest peak of the three runs. Linux gives ru_maxrss in kilobytes, so 102,400 is
        // reported as 100 MB.
        peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
    }
    state.counters["peak_rss_MB"] = double(peakKilobytes) / 1024.0;
}
BENCHMARK(BM_HostProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
