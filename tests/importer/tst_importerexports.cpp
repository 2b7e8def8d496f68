// What the plug-in shows the outside: its exported symbols, the libraries it needs, and the
// resources that declare it (property list, attribute schema, Recoll file type) in step with
// its header.
#include "importer/quilloryimporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// A program that is not installed, runs longer than 60 seconds, crashes or exits with an error
// gives an empty result, just like one that prints nothing. Callers must check for output before
// they conclude something from what is absent.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The variable has to name the source tree when the test is run; if it is unset, the path is taken
// from the current directory.
QString sourceFile(const QString &relative)
{
    return QDir(qEnvironmentVariable("QUILLORY_SOURCE_DIR")).filePath(relative);
}

// A property list in XML as nested QVariants (dict, array, string, bool, integer).
QVariant readPlistValue(QXmlStreamReader &xml)
{
    // Expects the reader on a start element and leaves it on the matching end element. The loops
    // below and the recursion depend on this, since readNextStartElement returns false at the end
    // of the parent.
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("dict")) {
        QVariantMap map;
        QString key;
        while (xml.readNextStartElement()) {
            // Keys and values are siblings in a dict, so the last key read is kept until its value
            // comes.
            if (xml.name() == QLatin1String("key"))
                key = xml.readElementText();
            else
                map.insert(key, readPlistValue(xml));
        }
        return map;
    }
    if (tag == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list << readPlistValue(xml);
        return list;
    }
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        // The element must be read to its end even though it has no content, or the enclosing loop
        // would stop at this end tag.
        xml.skipCurrentElement();
        return tag == QLatin1String("true");
    }
    // Other tags, integers among them, come back as text.
    return xml.readElementText();
}

QVariantMap readPlist(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    // The first step enters the plist element, the second its root value. If either is missing,
    // the result is an empty map, as for a file that cannot be opened.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement())
        return {};
    return readPlistValue(xml).toMap();
}

QStringList headerAttributeNames()
{
    QStringList names;
// The header's list calls this macro once per attribute; only the name is used here. The names
// come out in the header's order, which the schema test compares as well.
#define QLRY_NAME(symbol, name, itemClass, field) names << QStringLiteral(name);
    QLRY_IMPORTER_ATTRIBUTES(QLRY_NAME)
#undef QLRY_NAME
    return names;
}

} // namespace

class TestImporterExports : public QObject
{
    Q_OBJECT

private slots:
    void exportsExactlyTheEntryPoints()
    {
        const QByteArray table = run(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                                            QStringLiteral("--format=posix"),
                                                            QStringLiteral(QUILLORY_IMPORTER_PLUGIN)});
        QVERIFY(!table.isEmpty());
        QStringList exported;
        // In the posix format the symbol's name is the first field of each line, and the output
        // ends in a line break, which leaves an empty last piece to skip.
        for (const QByteArray &line : table.split('\n'))
            if (!line.trimmed().isEmpty())
                exported << QString::fromLatin1(line.split(' ').first());
        // Only the actual names are sorted, so the list below has to be kept in alphabetical order
        // when an entry point is added.
        exported.sort();
        QStringList expected{"AllocMetadataImporterPluginType", "DeallocMetadataImporterPluginType",
                             "GetMetadataForFile",              "MetadataImporterPluginAddRef",
                             "MetadataImporterPluginFactory",   "MetadataImporterPluginRelease",
                             "MetadataImporterQueryInterface"};
        QCOMPARE(exported, expected);
    }

    void needsNoWidgets()
    {
        const QByteArray dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(QUILLORY_IMPORTER_PLUGIN)});
        // These two checks show that readelf gave a real answer. Without them an empty result
        // would pass the loop below.
        QVERIFY(dynamic.contains("(NEEDED)"));
        QVERIFY(dynamic.contains("libQt6Core"));
        for (const char *forbidden : {"libQt6Widgets", "libQt6PrintSupport"})
            QVERIFY2(!dynamic.contains(forbidden), forbidden);
    }

    void propertyListNamesTheFactory()
    {
        const QVariantMap plist = readPlist(sourceFile(QStringLiteral("resources/importer/Info.plist")));
        QVERIFY(!plist.isEmpty());
        // The whole map is compared, so an additional factory in the property list fails as well
        // as a missing one.
        QCOMPARE(plist.value("CFPlugInFactories").toMap(),
                 QVariantMap({{QLRY_IMPORTER_FACTORY_ID, QLRY_IMPORTER_FACTORY_FUNCTION}}));
        QCOMPARE(plist.value("CFPlugInTypes").toMap(),
                 QVariantMap({{QLRY_MD_IMPORTER_TYPE_ID, QVariantList{QLRY_IMPORTER_FACTORY_ID}}}));
        QCOMPARE(plist.value("CFBundleExecutable").toString(), QFileInfo(QUILLORY_IMPORTER_PLUGIN).fileName());
        // value(0) gives an empty variant when there are no document types, so the next comparison
        // fails instead of an index running out of range.
        const QVariantMap type = plist.value("CFBundleDocumentTypes").toList().value(0).toMap();
        QCOMPARE(type.value("CFBundleTypeName").toString(), QStringLiteral(QLRY_IMPORTER_DOCUMENT_TYPE));
        QCOMPARE(type.value("CFBundleTypeRole").toString(), QStringLiteral("MDImporter"));
        QCOMPARE(type.value("CFBundleTypeMIMETypes").toList(), QVariantList{QLRY_IMPORTER_MIME_TYPE});
    }

    void schemaDeclaresTheAttributesAsStringLists()
    {
        QFile file(sourceFile(QStringLiteral("resources/importer/schema.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList declared;
        QStringList ofType;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("attribute")) {
                const QXmlStreamAttributes a = xml.attributes();
                // A failed comparison returns from the test at once, so the lists compared at the
                // end come from a file whose attributes all passed.
                QCOMPARE(a.value("type").toString(), QStringLiteral("string"));
                QCOMPARE(a.value("multivalued").toString(), QStringLiteral("true"));
                declared << a.value("name").toString();
            } else if (xml.name() == QLatin1String("type")) {
                QCOMPARE(xml.attributes().value("name").toString(), QStringLiteral(QLRY_IMPORTER_DOCUMENT_TYPE));
            } else if (xml.name() == QLatin1String("allattrs")) {
                ofType = xml.readElementText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            }
        }
        // The loop also ends on malformed XML, so the error is checked before the lists, which
        // might be cut short.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Both lists must match the header in order too, not only in content.
        QCOMPARE(declared, headerAttributeNames());
        QCOMPARE(ofType, headerAttributeNames());
        QCOMPARE(declared.size(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
    }

    void recollKnowsTheProjectType()
    {
        QFile mimemap(sourceFile(QStringLiteral("resources/recoll/mimemap")));
        QVERIFY(mimemap.open(QIODevice::ReadOnly));
        // The line break is part of the search, so a longer type that only starts with this one
        // does not match.
        QVERIFY(mimemap.readAll().contains(".quilloryproj = " QLRY_IMPORTER_MIME_TYPE "\n"));
        // The same type as the desktop's shared MIME entry.
        QFile desktop(sourceFile(QStringLiteral("resources/desktop/quillory-mime.xml")));
        // By this point the Recoll entry has been checked; only the comparison with the desktop
        // entry is skipped.
        if (!desktop.exists())
            QSKIP("no shared MIME entry in resources/desktop");
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray mime = desktop.readAll();
        QVERIFY(mime.contains("type=\"" QLRY_IMPORTER_MIME_TYPE "\""));
        QVERIFY(mime.contains("*.quilloryproj"));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestImporterExports)
#include "tst_importerexports.moc"
