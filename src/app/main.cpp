#include "mainwindowcontroller.h"
#include "qlryappdelegate.h"
#include "qlrymessageboxalertpresenter.h"
#include "qlrysingleinstance.h"

#include "platform/userdefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {
QIcon applicationIcon()
{
    // The theme's icon once installed; the copies compiled in otherwise.
    QIcon icon = QIcon::fromTheme(QStringLiteral("org.quillory.Quillory"));
    if (!icon.isNull())
        return icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/Quillory/icons/%1x%1/apps/org.quillory.Quillory.png").arg(size), QSize(size, size));
    return icon;
}

bool someWindowShows()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isVisible())
            return true;
    return false;
}

// The command line; --help and --version are answered before the GUI starts, so that they work
// without a display too.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption smokeTest{QStringLiteral("smoke-test"),
                                 QCoreApplication::translate("Quillory",
                                                             "Start with fresh settings of its own, show the first "
                                                             "window, then quit after one turn of the event loop.")};

    CommandLine()
    {
        parser.setApplicationDescription(QCoreApplication::translate("Quillory", "Writing software for novelists."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(smokeTest);
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QCoreApplication::translate("Quillory", "Projects to open."),
                                     QStringLiteral("[files...]"));
    }

    static bool asksForTextOnly(int argc, char *argv[])
    {
        for (int i = 1; i < argc; ++i) {
            const QByteArray arg = argv[i];
            if (arg == "--")
                return false;
            if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
                || arg == "--version")
                return true;
        }
        return false;
    }
};

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
}
} // namespace

int main(int argc, char *argv[])
{
    nameApplication();
    if (CommandLine::asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        CommandLine commandLine;
        commandLine.parser.process(app); // prints the help or the version and exits
        return 0;
    }

    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
    // The desktop entry and the icon installed with it (hicolor theme); Wayland compositors
    // match the windows with the entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillory.Quillory"));
    QGuiApplication::setWindowIcon(applicationIcon());
    // The application ends when the user quits or closes the start window, not when the last
    // project window closes (the start window takes over then).
    QGuiApplication::setQuitOnLastWindowClosed(false);

    CommandLine commandLine;
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption &smokeTest = commandLine.smokeTest;
    parser.process(app);

    // A smoke test runs the whole start-up (the first start opens the tutorial) without
    // touching the settings, templates or backups of whoever runs it.
    std::unique_ptr<QTemporaryDir> smokeHome;
    if (parser.isSet(smokeTest)) {
        smokeHome = std::make_unique<QTemporaryDir>();
        const QByteArray home = smokeHome->path().toLocal8Bit();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qlry::UserDefaults::setStandardPath(smokeHome->filePath(QStringLiteral("defaults.json")));
    }

    // One Quillory per session: a later launch hands its files to the running one and ends,
    // before it shows anything. A smoke test runs on its own, whatever else runs.
    const QStringList files = QLRYsingleInstance::absolutePaths(parser.positionalArguments());
    QLRYsingleInstance instance;
    if (!parser.isSet(smokeTest) && instance.claim() == QLRYsingleInstance::Claim::Running && instance.handOver(files))
        return 0;

    // The registered defaults before any window.
    QLRYappDelegate::initialize();
    if (!parser.isSet(smokeTest))
        qlry::AlertPresenter::setInstance(std::make_shared<QLRYmessageBoxAlertPresenter>());

    QLRYappDelegate delegate;
    QObject::connect(&instance, &QLRYsingleInstance::filesHandedOver, &delegate, &QLRYappDelegate::openHandedOverFiles);
    delegate.mainWindowController()->setFilesToOpen(files);
    delegate.applicationDidFinishLaunching(files);

    if (parser.isSet(smokeTest)) {
        QTimer::singleShot(0, &app, [] {
            const bool shown = someWindowShows();
            if (!shown)
                std::fputs("quillory: no window showed\n", stderr);
            QCoreApplication::exit(shown ? 0 : 1);
        });
    }

    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return status;
}
