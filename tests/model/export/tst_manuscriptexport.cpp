/*
 * Checks how a title, an author and a list of chapters become a book in one of six formats. The
 * source and its options are first turned into a manuscript, with cleaned title, named chapters,
 * notes and metadata, which the early tests inspect directly. The later tests write whole files
 * and read their text back with bookText, which picks the right part of each format. The formats
 * and their extensions come from one table that three tests share. The defaults are pointed at a
 * temporary folder before anything else runs, and the written files go there too.
 */
#include "exporttestsupport.h"

#include "../../platform/packagetesthelpers.h"

#include "model/defaults/qlrydefaults.h"
#include "model/export/manuscriptexport.h"
#include "model/items/qlryannotation.h"

#include "platform/rtf/rtfreader.h"
#include "platform/userdefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

using namespace qlry;
using namespace exporttest;

// The rows of formats_data hand the format to QFETCH inside a QVariant, which needs it as a
// metatype.
Q_DECLARE_METATYPE(ManuscriptFormat)

namespace {

// With empty notes setNotes is not called at all, so the "name only" row tests an annotation whose
// notes were never set.
std::shared_ptr<QLRYannotation> annotation(const QString &name, const QString &notes)
{
    auto a = std::make_shared<QLRYannotation>();
    a->setName(name);
    if (!notes.isEmpty())
        a->setNotes(notes);
    return a;
}

// "She whispered softly." with "whispered" annotated over two runs (the second bold), and a
// web link on "softly".
AttributedString annotatedText(const std::shared_ptr<QLRYannotation> &note)
{
    // Positions the tests rely on: "She " is 0 to 3, "whis" 4 to 7, "pered" 8 to 12, the space 13,
    // "softly" 14 to 19 and the full stop 20.
    AttributedString text;
    const Attributes roman = styled(QStringLiteral("Times-Roman"), 12);
    text.append(QStringLiteral("She "), roman);
    Attributes linked = roman;
    // An annotation is stored under the same attribute as a web link and differs only in the kind
    // of value. Both runs carry the same annotation object, which marks them as one passage.
    linked.insert(TextAttribute::Link, Value(note));
    text.append(QStringLiteral("whis"), linked);
    linked.insert(TextAttribute::Font, Value(Font{QStringLiteral("Times-Bold"), 12}));
    text.append(QStringLiteral("pered"), linked);
    text.append(QStringLiteral(" "), roman);
    Attributes web = roman;
    web.insert(TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/"))));
    text.append(QStringLiteral("softly"), web);
    text.append(QStringLiteral("."), roman);
    return text;
}

// A file-size limit for this process while it lives: writes past it fail (EFBIG) even for
// root, who may write anywhere else.
class FileSizeLimit
{
public:
    // Takes hold at once and lasts until the end of the enclosing block, so the block should hold
    // only the write that is meant to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going past the limit raises this signal, which ends the process by default. Ignoring it
        // makes the write return an error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // The hard limit is left alone, because without special rights a process can raise its
        // soft limit only up to the hard one, and the destructor has to do that.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the handler comes back. In the other order there would be a
        // moment in which a large write could end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the same state a second time, and the first of the two to go would lift
    // the limit while the other still stands.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    // The limits as they were before, kept whole so that the destructor can put them back
    // unchanged.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

class TestManuscriptExport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the other tests, and runs none of them if a check in here
    // fails.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path has to be set before initialize(), so that the defaults are set up in the
        // temporary folder and not in the settings of whoever runs the tests.
        UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults.json")));
        QLRYdefaults::initialize();
    }

    // The chapters in the order given, each under its name (a number when it has none);
    // chapters without text are left out, as in chapter export.
    void chaptersOfTheBook()
    {
        const SampleChapters sample;
        auto unnamed = chapter(QString(), AttributedString(QStringLiteral("No name")));
        // The order differs from that of the sample on purpose: fourth, second, unnamed, first.
        // The second has no text, so three chapters should remain, still in this order.
        const QList<std::shared_ptr<QLRYchapter>> chapters = {sample.chapters.at(3), sample.chapters.at(1), unnamed,
                                                              sample.chapters.at(0)};
        const Manuscript book = ManuscriptExport::manuscript({QStringLiteral(" My  Book "), QStringLiteral("Ann"), chapters});
        // Spaces around the title are removed and a run of spaces inside it becomes one.
        QCOMPARE(book.title, QStringLiteral("My Book"));
        QCOMPARE(book.author, QStringLiteral("Ann"));
        QStringList titles;
        for (const ManuscriptChapter &c : book.chapters)
            titles.append(c.title);
        // The number counts the chapters that are kept. The unnamed one was given third but comes
        // second in the book after the empty chapter is dropped, so it is "Chapter 2".
        QCOMPARE(titles, (QStringList{QStringLiteral("Four"), QStringLiteral("Chapter 2"), QStringLiteral("One")}));
        QCOMPARE(book.chapters.last().text, sample.chapters.at(0)->text()->attributedString());
        // A book without a title still gets one to show.
        QCOMPARE(ManuscriptExport::manuscript({QString(), QString(), {}}).title, QStringLiteral("Untitled"));
    }

    // An annotated passage loses its link either way; as a note, it gets one note of the
    // annotation's name and notes at its end, however many runs it spans. Web links stay.
    void annotations_data()
    {
        QTest::addColumn<bool>("asNotes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("left out") << false << "Breath" << "Quieter" << "";
        // The name and the notes are joined by a newline. When one of them is empty, the other
        // stands alone without the newline, as the next two rows show.
        QTest::newRow("name and notes") << true << "Breath" << "Quieter here." << "Breath\nQuieter here.";
        QTest::newRow("name only") << true << "Breath" << "" << "Breath";
        QTest::newRow("notes only") << true << "" << "Quieter." << "Quieter.";
        // A name made only of spaces counts as empty, so there is nothing to write and no note is
        // made.
        QTest::newRow("nothing to say") << true << " " << "" << "";
    }

    void annotations()
    {
        QFETCH(bool, asNotes);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(QString, note);
        const AttributedString text = annotatedText(annotation(name, notes));
        ManuscriptExport::Options options;
        options.annotationsAsNotes = asNotes;
        const Manuscript book = ManuscriptExport::manuscript({QStringLiteral("B"), QString(), {chapter("c", text)}}, options);
        const ManuscriptChapter &c = book.chapters.first();
        // The characters are the same with or without notes: a note is kept beside the text and
        // adds no mark to it, so the positions used below hold for both.
        QCOMPARE(c.text.string(), text.string());
        // Goes through 4 to 12, every character of "whispered", so a link left on either of the
        // two runs is found.
        for (int i = 4; i < 13; ++i)
            QVERIFY(!c.text.attributesAtIndex(i).contains(TextAttribute::Link));
        QCOMPARE(c.text.attributeAtIndex(TextAttribute::Link, 14).toUrl(), QUrl(QStringLiteral("https://example.org/")));
        // Index 10 lies in "pered". Taking the link away must not take the bold font with it.
        QCOMPARE(c.text.attributeAtIndex(TextAttribute::Font, 10).toFont().name, QStringLiteral("Times-Bold"));
        if (note.isEmpty()) {
            QVERIFY(c.notes.isEmpty());
            return;
        }
        // The two runs belong to one annotation. An export that made a note for each run would
        // give two here, one at 8 and one at 13.
        QCOMPARE(c.notes.size(), 1);
        QCOMPARE(c.notes.first().position, 13); // after "whispered"
        QCOMPARE(c.notes.first().text.string(), note);
    }

    // One book keeps one identifier from export to export; the settings given win.
    void metadata()
    {
        const ManuscriptExport::Source source{QStringLiteral("Book"), QStringLiteral("Ann"), {}};
        const Manuscript first = ManuscriptExport::manuscript(source);
        // Both manuscripts are built from the same source, so the identifier has to follow from
        // its content. One drawn at random would differ each time.
        QCOMPARE(first.identifier, ManuscriptExport::manuscript(source).identifier);
        QVERIFY(first.identifier.startsWith(QLatin1String("urn:uuid:")));
        // "urn:uuid:" has 9 characters, so mid(9) leaves the bare UUID. fromString returns a null
        // UUID for text that is not one.
        QVERIFY(!QUuid::fromString(first.identifier.mid(9)).isNull());
        // The author is the same and only the title differs, which must be enough for another
        // identifier.
        QVERIFY(first.identifier != ManuscriptExport::manuscript({QStringLiteral("Other"), QStringLiteral("Ann"), {}}).identifier);
        // Without options the date and the language have no fixed value to compare with, so it is
        // only checked that they are filled in.
        QVERIFY(first.modified.isValid());
        QVERIFY(!first.language.isEmpty());

        ManuscriptExport::Options options;
        // An identifier of another kind than the generated one, which shows that a given value is
        // used as it stands and is not turned into a UUID.
        options.identifier = QStringLiteral("urn:isbn:9780000000000");
        options.language = QStringLiteral("de-AT");
        options.modified = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const Manuscript given = ManuscriptExport::manuscript(source, options);
        QCOMPARE(given.identifier, options.identifier);
        QCOMPARE(given.language, options.language);
        QCOMPARE(given.modified, options.modified);
    }

    void authorFromTheDefaults()
    {
        // The value comes first and the key second. The spaces around the name are there to be
        // trimmed by authorName().
        UserDefaultsController::shared()->values()->setValueForKey(QStringLiteral(" Ann Writer "), QStringLiteral("authorName"));
        QCOMPARE(ManuscriptExport::authorName(), QStringLiteral("Ann Writer"));
        // Clearing the name checks the empty case and also keeps it from reaching the tests that
        // run later.
        UserDefaultsController::shared()->values()->setValueForKey(QString(), QStringLiteral("authorName"));
        QCOMPARE(ManuscriptExport::authorName(), QString());
    }

    // Also called by the _data functions of the two file tests below. A new format added here is
    // therefore written and read back as well, and then needs a case in bookText.
    void formats_data()
    {
        QTest::addColumn<ManuscriptFormat>("format");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::newRow("epub") << ManuscriptFormat::Epub << "EPUB" << "epub";
        QTest::newRow("odt") << ManuscriptFormat::OpenDocument << "OpenDocument Text" << "odt";
        QTest::newRow("md") << ManuscriptFormat::Markdown << "Markdown" << "md";
        QTest::newRow("rtf") << ManuscriptFormat::Rtf << "Rich Text Format" << "rtf";
        QTest::newRow("docx") << ManuscriptFormat::Word << "Microsoft Word" << "docx";
        QTest::newRow("txt") << ManuscriptFormat::PlainText << "Plain Text" << "txt";
    }

    void formats()
    {
        QFETCH(ManuscriptFormat, format);
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QVERIFY(ManuscriptExport::formats().contains(format));
        QCOMPARE(ManuscriptExport::titleForFormat(format), title);
        QVERIFY(ManuscriptExport::formatForTitle(title) == format);
        QCOMPARE(ManuscriptExport::extensionForFormat(format), extension);
        // Extensions are found whatever their case, here "EPUB" for "epub".
        QVERIFY(ManuscriptExport::formatForExtension(extension.toUpper()) == format);
        // Unlike the chapter export, RTF gets its extension here as well: "/a.b/book" becomes
        // "/a.b/book.rtf". The dot in the folder name must stay untouched, and a name that starts
        // with a dot is kept whole.
        QCOMPARE(ManuscriptExport::exportPath(QStringLiteral("/a.b/book.rtf"), format), "/a.b/book." + extension);
        QCOMPARE(ManuscriptExport::exportPath(QStringLiteral("/a.b/book"), format), "/a.b/book." + extension);
        QCOMPARE(ManuscriptExport::exportPath(QStringLiteral("/a.b/.book"), format), "/a.b/.book." + extension);
    }

    // Each format's file as its readers know it, with the title page and chapters in it.
    void writeEachFormat_data()
    {
        formats_data();
    }

    void writeEachFormat()
    {
        QFETCH(ManuscriptFormat, format);
        QFETCH(QString, extension);
        const SampleChapters sample;
        const QString path = m_dir.filePath(QStringLiteral("book.") + extension);
        const Result<void> written =
                ManuscriptExport::writeManuscript({QStringLiteral("Book"), QStringLiteral("Ann"), sample.chapters}, format, path);
        QVERIFY2(written, qPrintable(written.errorString()));
        const QByteArray bytes = readFile(path);
        // EPUB and OpenDocument packages begin with an entry that holds their media type, so that
        // a program can recognize the file from its first bytes. The order of the entries matters,
        // not just their presence.
        if (format == ManuscriptFormat::Epub)
            QCOMPARE(packagetest::firstEntry(bytes).contents, QByteArray("application/epub+zip"));
        if (format == ManuscriptFormat::OpenDocument)
            QCOMPARE(packagetest::firstEntry(bytes).contents, QByteArray("application/vnd.oasis.opendocument.text"));
        const QString text = bookText(format, bytes);
        QVERIFY2(text.contains(QStringLiteral("naïve café")), qPrintable(text.left(300)));
        // "Four" is only the name of the last chapter, whose text is "The End". Finding it shows
        // that chapter names are written and not only their text.
        QVERIFY(text.contains(QStringLiteral("Four")));
        QVERIFY(text.contains(QStringLiteral("Ann")));
        // The title page comes first and ends with a form feed. Then the chapter's name "One"
        // stands on a line of its own, before the text that starts with "Chapter One".
        if (format == ManuscriptFormat::PlainText)
            QVERIFY(text.startsWith(QStringLiteral("Book\nAnn\n\fOne\nChapter One\n")));
    }

    // Without the title page the book starts with its first chapter; the title and author
    // stay in the metadata. An EPUB without chapters keeps the title page: a book needs a page.
    void withoutTitlePage_data()
    {
        formats_data();
    }

    void withoutTitlePage()
    {
        QFETCH(ManuscriptFormat, format);
        QFETCH(QString, extension);
        const SampleChapters sample;
        const QString path = m_dir.filePath(QStringLiteral("untitled.") + extension);
        ManuscriptExport::Options options;
        options.titlePage = false;
        // Neither word occurs in the sample's names or text, so finding one of them in the body
        // can only mean that a title page was written.
        const ManuscriptExport::Source source{QStringLiteral("Bookish"), QStringLiteral("Annabel"), sample.chapters};
        const Result<void> written = ManuscriptExport::writeManuscript(source, format, path, options);
        QVERIFY2(written, qPrintable(written.errorString()));
        const QByteArray bytes = readFile(path);
        // For the packaged formats this reads only the pages or the body, so the title and author
        // that stay in the metadata do not disturb the check below.
        const QString text = bookText(format, bytes);
        QVERIFY2(text.contains(QStringLiteral("naïve café")), qPrintable(text.left(300)));
        QVERIFY2(!text.contains(QStringLiteral("Bookish")) && !text.contains(QStringLiteral("Annabel")),
                 qPrintable(text.left(300)));
        switch (format) {
        case ManuscriptFormat::Epub: {
            const auto entries = packagetest::unzip(bytes);
            QVERIFY(!entries.contains(QStringLiteral("OEBPS/title.xhtml")));
            const QString package = QString::fromUtf8(entries.value(QStringLiteral("OEBPS/content.opf")));
            QVERIFY(package.contains(QStringLiteral("<dc:title>Bookish</dc:title>")));
            // With the page gone, neither the package file nor the navigation may still mention
            // it, or a reader would be sent to a page that is not in the archive.
            QVERIFY(!package.contains(QStringLiteral("title-page")));
            QVERIFY(!QString::fromUtf8(entries.value(QStringLiteral("OEBPS/nav.xhtml"))).contains(QStringLiteral("title.xhtml")));
            const QString empty = m_dir.filePath(QStringLiteral("empty.epub"));
            QVERIFY(ManuscriptExport::writeManuscript({source.title, source.author, {}}, format, empty, options));
            QVERIFY(packagetest::unzip(readFile(empty)).contains(QStringLiteral("OEBPS/title.xhtml")));
            break;
        }
        case ManuscriptFormat::Markdown:
            // Chapter names are second-level headings in Markdown, and the first one now opens the
            // file.
            QVERIFY(text.startsWith(QStringLiteral("## One\n\n")));
            break;
        case ManuscriptFormat::PlainText:
        case ManuscriptFormat::Rtf:
            // The first chapter on the first page: no page break before it.
            QVERIFY2(text.startsWith(QStringLiteral("One\nChapter One\n")), qPrintable(text.left(40)));
            break;
        case ManuscriptFormat::OpenDocument:
            // Looks for text that uses the title style in the body, so the check does not depend
            // on what the title says.
            QVERIFY(!text.contains(QStringLiteral("text:style-name=\"Title\"")));
            break;
        case ManuscriptFormat::Word:
            break;
        }
    }

    // A failed write is an error that names the file; what was at the path stays.
    void failedWrites()
    {
        const ManuscriptExport::Source source{QStringLiteral("Book"), QString(), SampleChapters().chapters};
        // A folder already has the name the book should get, so no file can be put there.
        const QString folder = m_dir.filePath(QStringLiteral("in the way.epub"));
        QVERIFY(QDir().mkpath(folder));
        Result<void> written = ManuscriptExport::writeManuscript(source, ManuscriptFormat::Epub, folder);
        QVERIFY(!written);
        QCOMPARE(written.error().domain, QStringLiteral("Quillory export"));
        QVERIFY(written.errorString().contains(QStringLiteral("in the way.epub")));
        QVERIFY(QFileInfo(folder).isDir());

        const QString file = m_dir.filePath(QStringLiteral("kept.odt"));
        QVERIFY(writeFile(file, "the old book"));
        // The path leads through "kept.odt", which is a file and not a folder, so nothing can be
        // created below it.
        written = ManuscriptExport::writeManuscript(source, ManuscriptFormat::OpenDocument, file + QStringLiteral("/x.odt"));
        QVERIFY(!written);
        {
            FileSizeLimit limit(512); // the book is larger
            // Only this write runs under the limit. The block ends before the checks, so their
            // output and the successful write further down are not held to 512 bytes.
            written = ManuscriptExport::writeManuscript(source, ManuscriptFormat::OpenDocument, file);
        }
        QVERIFY(!written);
        QVERIFY(written.errorString().contains(QStringLiteral("kept.odt")));
        QCOMPARE(readFile(file), QByteArray("the old book"));
        // The folder also holds files of other tests, so the list is narrowed to names that begin
        // with the target's. The wildcard finds temporary files that add an ending to it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.odt*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.odt")}); // no temporary file left
        // The same write succeeds once the limit is gone, which shows that the limit caused the
        // failure and that it left nothing in the way.
        QVERIFY(ManuscriptExport::writeManuscript(source, ManuscriptFormat::OpenDocument, file));
        // "PK" are the first bytes of a zip archive, so the old text has really been replaced by a
        // package.
        QVERIFY(readFile(file).startsWith("PK"));
    }

private:
    // Shared by all tests and removed with the test object. The defaults file lies in it too, so
    // tests that write here should pick names that are not yet taken.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestManuscriptExport)
#include "tst_manuscriptexport.moc"
