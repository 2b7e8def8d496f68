#include "mainwindowcontroller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillory"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("Quillory", "Writing software for novelists."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption smokeTest(
            QStringLiteral("smoke-test"),
            QCoreApplication::translate("Quillory",
                                        "Show the main window, then quit after one turn of the event loop."));
    parser.addOption(smokeTest);
    parser.addPositionalArgument(QStringLiteral("files"), QCoreApplication::translate("Quillory", "Projects to open."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    QLRYmainWindowController controller;
    controller.setFilesToOpen(parser.positionalArguments());
    controller.showWindow();

    if (parser.isSet(smokeTest)) {
        QTimer::singleShot(0, &app, [&controller] {
            const QMainWindow *window = controller.window();
            const bool shown = window->isVisible() && window->windowHandle() && window->windowHandle()->isVisible();
            if (!shown)
                std::fputs("quillory: the main window did not show\n", stderr);
            QCoreApplication::exit(shown ? 0 : 1);
        });
    }

    return QApplication::exec();
}
