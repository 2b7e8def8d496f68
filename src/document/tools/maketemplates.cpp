// Writes the shipped templates: quillory-make-templates <folder>
// Run it after changing qlrydefaulttemplates.cpp, with src/document/templates as the folder.

#include "document/qlrydefaulttemplates.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: quillory-make-templates FOLDER\n";
        return 2;
    }
    qlry::Result<void> written = QLRYdefaultTemplates::writeAll(args.at(1));
    if (!written) {
        err << "quillory-make-templates: " << written.errorString() << "\n";
        return 1;
    }
    return 0;
}
