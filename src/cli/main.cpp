#include "cli/clicommands.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/alertpresenter.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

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
} // namespace

int main(int argc, char **argv)
{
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
