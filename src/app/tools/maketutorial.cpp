// Writes the tutorial project: quillory-make-tutorial FILE
// The build runs it and packs the file into the tutorial archive the application ships.

#include "tutorialproject.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: quillory-make-tutorial FILE\n";
        return 2;
    }
    // The build must not read or write the settings of whoever runs it.
    QTemporaryDir settings;
    qlry::UserDefaults::setStandardPath(settings.filePath(QStringLiteral("defaults.json")));
    QLRYdefaults::initialize();

    auto document = QLRYtutorialProject::make();
    qlry::Result<QByteArray> data = document->dataOfType(QLRYprojectDocument::projectType);
    document->close();
    if (!data) {
        err << "quillory-make-tutorial: " << data.errorString() << "\n";
        return 1;
    }
    QSaveFile file(args.at(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        err << "quillory-make-tutorial: " << args.at(1) << ": " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}
