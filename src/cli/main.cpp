#include "cli/clicommands.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/alertpresenter.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Alerts of the document layer become lines on standard error.
class StderrAlertPresenter : public qlry::AlertPresenter
{
public:
    void present(const qlry::Alert &alert) override
    {
        QTextStream err(stderr);
        err << alert.title << ": " << alert.message;
        if (!alert.informativeText.isEmpty())
            err << " " << alert.informativeText;
        err << "\n";
    }
};

// Reading a large project allocates tens of megabytes in small pieces, and faulting them in
// page by page cost a sixth of a run. The heap grows in one large step instead, which the
// kernel may back with huge pages; what is never touched is never faulted in.
void growHeapInLargeSteps()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr size_t hugePage = size_t(2) << 20;
    constexpr int step = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, step / 2);
    mallopt(M_TRIM_THRESHOLD, 2 * step);
    mallopt(M_TOP_PAD, step);
    const auto begin = reinterpret_cast<quintptr>(sbrk(0));
    void *volatile first = std::malloc(hugePage); // volatile: the pair must not be optimised away
    std::free(first);
    const auto end = reinterpret_cast<quintptr>(sbrk(0));
    const quintptr from = (begin + hugePage - 1) & ~quintptr(hugePage - 1);
    if (end > from)
        madvise(reinterpret_cast<void *>(from), end - from, MADV_HUGEPAGE);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    growHeapInLargeSteps();
    // Printing lays text out with its fonts, which takes a GUI application, here on no display.
    const bool printing = argc > 1 && std::strcmp(argv[1], "print") == 0;
    if (printing)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application(printing ? new QGuiApplication(argc, argv)
                                                                  : new QCoreApplication(argc, argv));
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QLRYdefaults::initialize();
    qlry::AlertPresenter::setInstance(std::make_shared<StderrAlertPresenter>());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return QLRYrunCli(app.arguments().mid(1), out, err);
}
