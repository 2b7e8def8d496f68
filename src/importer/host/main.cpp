// quillory-mdimport FILE…: prints the metadata the importer plug-in finds in each project
// file, one JSON object per file and line, in the order given. An unreadable file gives {}.
#include "importer/host/importerhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The caller picks the stream: standard output when help was asked for, standard error for a wrong
// command line.
void printUsage(std::FILE *to)
{
    std::fputs("Usage: quillory-mdimport [--plugin PATH] FILE...\n"
               "Prints the indexed attributes of each Quillory project as one JSON object per line.\n",
               to);
}

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool exists(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Empty when the path cannot be resolved. realpath allocates the result itself when given no
// buffer, hence the free.
std::string canonicalPath(const char *path)
{
    char *resolved = ::realpath(path, nullptr);
    if (!resolved)
        return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// The built plug-in when this is the built host; else the installed one, found relative to
// the host first (a relocated install), then at the configured path.
std::string defaultPluginPath()
{
    const std::string self = canonicalPath("/proc/self/exe");
    // Two paths that both fail to resolve would compare equal, so an empty one is ruled out first.
    if (!self.empty() && self == canonicalPath(QUILLORY_MDIMPORT_BUILD_PATH))
        return QUILLORY_IMPORTER_BUILD_PATH;
    if (!self.empty()) {
        // The slash is kept: for /opt/bin/host rfind gives 8, and the first 9 characters are
        // /opt/bin/.
        const std::string relative = self.substr(0, self.rfind('/') + 1) + QUILLORY_IMPORTER_RELATIVE_PATH;
        if (exists(relative))
            return relative;
    }
    return QUILLORY_IMPORTER_INSTALL_PATH;
}

} // namespace

// Exits with 2 for a wrong command line, 1 for a failure while loading or running, and 0
// otherwise. A project that cannot be read is no failure.
int main(int argc, char **argv)
{
    std::string plugin;
    std::vector<std::string> files;
    // Turned off by "--", after which names that begin with a dash are taken as files.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            printUsage(stdout);
            return 0;
        } else if (options && arg == "--plugin") {
            if (i + 1 >= argc) {
                printUsage(stderr);
                return 2;
            }
            plugin = argv[++i];
        } else if (options && arg.rfind("--plugin=", 0) == 0) {
            // An empty value leaves the path empty, and the default plug-in is used.
            plugin = arg.substr(std::strlen("--plugin="));
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "quillory-mdimport: unknown option %s\n", arg.c_str());
            printUsage(stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        printUsage(stderr);
        return 2;
    }
    if (plugin.empty())
        plugin = defaultPluginPath();

    ImporterHost host;
    if (!host.load(plugin)) {
        std::fprintf(stderr, "quillory-mdimport: %s\n", host.error().c_str());
        return 1;
    }
    for (const std::string &file : files) {
        // A fresh dictionary for each file keeps one project's attributes out of the next line.
        QLRYattributeDictionaryRef attributes = QLRYattributeDictionaryCreate();
        if (!attributes) {
            std::fputs("quillory-mdimport: out of memory\n", stderr);
            return 1;
        }
        host.importFile(attributes, file);
        const std::string line = attributesAsJson(attributes) + '\n';
        QLRYattributeDictionaryDestroy(attributes);
        std::fwrite(line.data(), 1, line.size(), stdout);
        // Flushed per file, so a reader on a pipe gets each line as soon as it is done.
        std::fflush(stdout);
    }
    // The host's own reference has to go before the count is taken, or it would show up as an
    // instance not freed.
    host.unload();
    if (ImporterHost::instanceCount() != 0) {
        std::fputs("quillory-mdimport: the importer did not free its instance\n", stderr);
        return 1;
    }
    // The error mark of the stream stays set, so a failed write for an earlier file is noticed
    // here too.
    return std::ferror(stdout) ? 1 : 0;
}
