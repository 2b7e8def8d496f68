// quillory-importer-fixtures DIR: writes the importer tests' project files into DIR (the tests
// that load the plug-in link no model code of their own). With --large WORDS SCENES CHARACTERS
// PATH it writes one made-up project of that size instead.
#include "importerfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() == 5 && args.first() == QLatin1String("--large")) {
        const QByteArray bytes = ImporterFixtures::largeProject(args[1].toInt(), args[2].toInt(), args[3].toInt());
        if (bytes.isEmpty() || !ImporterFixtures::writeFile(args[4], bytes)) {
            err << "cannot write " << args[4] << "\n";
            return 1;
        }
        return 0;
    }
    if (args.size() != 1) {
        err << "usage: quillory-importer-fixtures DIR | --large WORDS SCENES CHARACTERS PATH\n";
        return 2;
    }
    const QDir dir(args.first());
    const QByteArray sample = ImporterFixtures::sampleProject();
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("new.quilloryproj"), ImporterFixtures::newProject()},
        {QStringLiteral("sample.quilloryproj"), sample},
        {QStringLiteral("smartonly.quilloryproj"), ImporterFixtures::smartViewOnlyProject()},
        {QStringLiteral("legacy.quilloryproj"), ImporterFixtures::legacyDictionaryProject()},
        {QStringLiteral("escapes.quilloryproj"), ImporterFixtures::escapesProject()},
        {QStringLiteral("truncated.quilloryproj"), sample.left(sample.size() / 2)},
        {QStringLiteral("garbage.quilloryproj"), QByteArray("bplist00 this is not an archive") + QByteArray::fromHex("010203ff")},
        {QStringLiteral("empty.quilloryproj"), QByteArray()},
    };
    for (const auto &[name, bytes] : files) {
        if (!ImporterFixtures::writeFile(dir.filePath(name), bytes)) {
            err << "cannot write " << dir.filePath(name) << "\n";
            return 1;
        }
    }
    return 0;
}
