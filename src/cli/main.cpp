#include "cli/clicommands.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/alertpresenter.h"

#include <QCoreApplication>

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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QLRYdefaults::initialize();
    qlry::AlertPresenter::setInstance(std::make_shared<StderrAlertPresenter>());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return QLRYrunCli(app.arguments().mid(1), out, err);
}
