/*
 * Checks how a list of chapters becomes one RTF, Word or plain-text file. Data goes one way: the
 * chapters are joined into a single attributed string with a form feed after each one that has
 * text, the string is encoded for the chosen format, and the bytes are written to a path. The
 * tests take each step alone, then write files and read them back with the helpers of exporttest.
 * Titles, file extensions, failed writes and the word count alert have tests of their own. The
 * tests write into one temporary folder, so they use different file names.
 */
#include "exporttestsupport.h"

#include "model/export/chapterexport.h"

#include "platform/log.h"
#include "platform/rtf/rtfreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace qlry;
using namespace exporttest;

// QtTest carries a column's value in a QVariant from a _data function to QFETCH, so the type has
// to be known as a metatype.
Q_DECLARE_METATYPE(ExportFormat)

namespace {
const QChar ff(0x000C);

// Lets the rows below show page breaks readably: "One|Three|" becomes the two words, each followed
// by U+000C. The text is taken by value because replace() changes it in place.
QString ffs(QString text)
{
    return text.replace(QLatin1Char('|'), ff);
}
} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data only fills a table, and
// the slot of the same name without the ending then runs once for each row.
class TestChapterExport : public QObject
{
    Q_OBJECT

private slots:
    // "|" stands for a form feed; "-" for a chapter that never got text, "" for an emptied one.
    void joinedText_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("joined");
        // The break comes after a chapter, not between two, so the last chapter has one as well. A
        // newline that ends a chapter stays in front of the break.
        QTest::newRow("three chapters") << QStringList{"One.", "Two.\n", "Three"} << ffs("One.|Two.\n|Three|");
        QTest::newRow("no chapter") << QStringList{} << QString();
        // A chapter without text adds neither characters nor a break: three chapters give two form
        // feeds here, so no blank page appears in the middle.
        QTest::newRow("chapter without text") << QStringList{"One", "-", "Three"} << ffs("One|Three|");
        QTest::newRow("emptied text") << QStringList{"", "Two"} << ffs("Two|");
        QTest::newRow("only empty chapters") << QStringList{"-", ""} << QString();
        // A form feed typed in the text is an ordinary character. It is kept, and the chapter
        // still gets its own break at the end.
        QTest::newRow("text with its own form feed") << QStringList{ffs("a|b")} << ffs("a|b|");
    }

    void joinedText()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, joined);
        QList<std::shared_ptr<QLRYchapter>> chapters;
        for (const QString &t : texts) {
            auto c = std::make_shared<QLRYchapter>();
            // Skipping setText leaves the chapter as it was created, while "" gives it a storage
            // with nothing in it. Both have to be treated as empty.
            if (t != QLatin1String("-"))
                c->setText(ZWWordCountingTextStorage::make(AttributedString(t)));
            chapters.append(c);
        }
        QCOMPARE(ChapterExport::joinedText(chapters).string(), joined);
    }

    // Each chapter keeps its attributes; the break takes the font of the character before it
    // but not its link, so no hyperlink reaches across chapters.
    void joinedTextKeepsAttributes()
    {
        AttributedString one(QStringLiteral("Look here"), styled(QStringLiteral("Times-Bold"), 16, Qt::red));
        // "Look here" has 9 characters and the link covers 5 to 8, right up to the end. The break
        // is therefore at 9, next to linked text, and the second chapter starts at 10.
        one.addAttribute(TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/"))), TextRange{5, 4});
        const AttributedString two(QStringLiteral("Next"), styled(QStringLiteral("Helvetica"), 12));
        const AttributedString joined = ChapterExport::joinedText({chapter("a", one), chapter("b", two)});
        QCOMPARE(joined.substring(TextRange{0, 9}), one);
        QCOMPARE(joined.substring(TextRange{10, 4}), two);
        // Font and colour are expected to carry over from the "e" at index 8; the link on that
        // same character is the one attribute that must not.
        Attributes atBreak = joined.attributesAtIndex(9);
        QVERIFY(!atBreak.contains(TextAttribute::Link));
        QCOMPARE(atBreak.value(TextAttribute::Font).toFont(), (Font{QStringLiteral("Times-Bold"), 16}));
        QCOMPARE(atBreak.value(TextAttribute::ForegroundColor).toColor(), QColor(Qt::red));
    }

    void formatForTitle_data()
    {
        QTest::addColumn<QString>("title");
        // The column is an int rather than the enum, so that -1 can stand for an empty optional.
        QTest::addColumn<int>("format"); // -1: none
        QTest::newRow("rtf") << "Rich Text Format" << int(ExportFormat::Rtf);
        // An empty title means RTF, whereas a title that is not known gives no format at all.
        QTest::newRow("empty") << "" << int(ExportFormat::Rtf);
        QTest::newRow("word") << "Microsoft Word" << int(ExportFormat::Word);
        QTest::newRow("plain") << "Plain Text" << int(ExportFormat::PlainText);
        QTest::newRow("unknown") << "PDF" << -1;
        // Titles are matched with their case, so this one counts as unknown.
        QTest::newRow("other case") << "plain text" << -1;
    }

    void formatForTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, format);
        // The capture has to exist before the call, since an unknown title is also reported by a
        // log line, and a known one must log nothing.
        LogCapture log;
        const std::optional<ExportFormat> found = ChapterExport::formatForTitle(title);
        QCOMPARE(found ? int(*found) : -1, format);
        QCOMPARE(log.lines(), format < 0 ? QStringList{"No output format ?!?"} : QStringList{});
        // The way back compares formats and not titles, because the empty title also leads to RTF
        // and would not come back as itself.
        if (found)
            QCOMPARE(ChapterExport::formatForTitle(ChapterExport::titleForFormat(*found)), found);
    }

    void exportPath_data()
    {
        QTest::addColumn<QString>("panelPath");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("path");
        // RTF takes the path just as the panel gave it, even with another extension or none. The
        // other two formats put their own extension in place.
        QTest::newRow("rtf keeps a txt name") << "/d/Book.txt" << ExportFormat::Rtf << "/d/Book.txt";
        QTest::newRow("rtf keeps no extension") << "/d/Book" << ExportFormat::Rtf << "/d/Book";
        QTest::newRow("plain text replaces rtf") << "/d/Book.rtf" << ExportFormat::PlainText << "/d/Book.txt";
        QTest::newRow("word replaces rtf") << "/d/Book.rtf" << ExportFormat::Word << "/d/Book.docx";
        QTest::newRow("word replaces doc") << "/d/Book.doc" << ExportFormat::Word << "/d/Book.docx";
        QTest::newRow("only the last extension") << "/d/Book.v2.rtf" << ExportFormat::Word << "/d/Book.v2.docx";
        QTest::newRow("no extension gets one") << "/d/Book" << ExportFormat::PlainText << "/d/Book.txt";
        // The extension may only be looked for after the last slash. Searching the whole path for
        // a dot would turn this into "/d.docx".
        QTest::newRow("dot in a folder name") << "/d.old/Book" << ExportFormat::Word << "/d.old/Book.docx";
        // A dot that starts the file name does not begin an extension, so the name is kept whole
        // and the extension is added to it.
        QTest::newRow("leading dot is the name") << "/d/.book" << ExportFormat::PlainText << "/d/.book.txt";
    }

    void exportPath()
    {
        QFETCH(QString, panelPath);
        QFETCH(ExportFormat, format);
        QFETCH(QString, path);
        QCOMPARE(ChapterExport::exportPath(panelPath, format), path);
    }

    // Each format read back with our own readers: the characters, the page breaks and the
    // attributes the writer sees.
    void rtfContents()
    {
        const SampleChapters sample;
        const QString path = m_dir.filePath("book.rtf");
        const Result<void> written = ChapterExport::writeChapters(sample.chapters, ExportFormat::Rtf, path);
        QVERIFY2(written, qPrintable(written.errorString()));
        const Result<AttributedString> read = readRtf(readFile(path));
        QVERIFY2(read, qPrintable(read.errorString()));
        QCOMPARE(read->string(), sample.joined);
        // Looks up an attribute at the first character of the piece. The text comparison above
        // returns from the test on a mismatch, so each piece is known to be there and indexOf
        // cannot give -1.
        const auto at = [&](const QString &piece, const QString &key) {
            return read->attributeAtIndex(key, int(read->string().indexOf(piece)));
        };
        QCOMPARE(at("Chapter One", TextAttribute::Font).toFont(), (Font{QStringLiteral("Helvetica-Bold"), 18}));
        QCOMPARE(at("dark", TextAttribute::Font).toFont(), (Font{QStringLiteral("Times-Italic"), 12}));
        // QColor's comparison includes the colour model, so the colour is brought to RGB before it
        // is compared with Qt::red.
        QCOMPARE(at("dark", TextAttribute::ForegroundColor).toColor().toRgb(), QColor(Qt::red));
        QCOMPARE(at("night", TextAttribute::Font).toFont(), (Font{QStringLiteral("Times-Roman"), 12}));
        QCOMPARE(at("naïve", TextAttribute::Font).toFont(), (Font{QStringLiteral("Times-Roman"), 14}));
        QCOMPARE(at("naïve", TextAttribute::ForegroundColor).toColor().toRgb(), QColor(Qt::blue));
    }

    void wordContents()
    {
        const SampleChapters sample;
        const QString path = m_dir.filePath("book.docx");
        const Result<void> written = ChapterExport::writeChapters(sample.chapters, ExportFormat::Word, path);
        QVERIFY2(written, qPrintable(written.errorString()));
        const WordBody body = readWordBody(zipEntry(readFile(path), "word/document.xml"));
        QVERIFY(body.wellFormed);
        QCOMPARE(body.text, sample.joined);
        // Four chapters give three breaks, because the second one has no text.
        QCOMPARE(body.pageBreaks, 3);
        const WordRun heading = body.runWith("Chapter One");
        QVERIFY(heading.bold && !heading.italic);
        // Word stores sizes in half points: 18 points are written as 36, and the 14 points of the
        // third chapter as 28.
        QCOMPARE(heading.halfPoints, 36);
        // The bold of "Helvetica-Bold" becomes a property of the run, which leaves only the family
        // as the font name. "Times-Italic" is split in the same way.
        QCOMPARE(heading.font, QStringLiteral("Helvetica"));
        const WordRun dark = body.runWith("dark");
        QVERIFY(dark.italic && !dark.bold);
        QCOMPARE(dark.color, QStringLiteral("FF0000"));
        QCOMPARE(dark.font, QStringLiteral("Times"));
        const WordRun cafe = body.runWith("café");
        QCOMPARE(cafe.halfPoints, 28);
        QCOMPARE(cafe.color, QStringLiteral("0000FF"));
    }

    // UTF-8 instead of lossy ASCII: typographic quotes, accents and other scripts survive.
    void plainTextContents()
    {
        const SampleChapters sample;
        const QString path = m_dir.filePath("book.txt");
        const Result<void> written = ChapterExport::writeChapters(sample.chapters, ExportFormat::PlainText, path);
        QVERIFY2(written, qPrintable(written.errorString()));
        const QByteArray bytes = readFile(path);
        // Comparing bytes instead of decoded text also shows that no byte order mark is put in
        // front.
        QCOMPARE(bytes, sample.joined.toUtf8());
        QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("“Ça va?” she asked — naïve café, ½ ∑ 日本.")));
    }

    void plainTextLeavesAttachmentsOut()
    {
        AttributedString text(QStringLiteral("a") + QChar(AttachmentCharacter) + QStringLiteral("b")
                              + QChar(AttachmentCharacter));
        // The same character stands at 1 and at 3, but only the one at 1 gets the attribute. What
        // is left out must be decided by the attribute, not by the character.
        text.addAttribute(TextAttribute::Attachment, Value(std::make_shared<Dictionary>()), TextRange{1, 1});
        // The second object replacement character is a plain character, not an attachment.
        const Result<QByteArray> data = ChapterExport::exportData(text, ExportFormat::PlainText);
        QCOMPARE(*data, (QStringLiteral("ab") + QChar(AttachmentCharacter)).toUtf8());
    }

    void noChapterGivesAnEmptyDocument_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("rtf") << ExportFormat::Rtf;
        QTest::newRow("word") << ExportFormat::Word;
        QTest::newRow("plain text") << ExportFormat::PlainText;
    }

    void noChapterGivesAnEmptyDocument()
    {
        QFETCH(ExportFormat, format);
        const QString path = m_dir.filePath("empty." + ChapterExport::extensionForFormat(format));
        QVERIFY(ChapterExport::writeChapters({}, format, path).ok());
        QVERIFY(QFileInfo::exists(path));
        const QByteArray bytes = readFile(path);
        // Only plain text has to be a file of zero bytes. For RTF and Word the check is that the
        // reader finds no characters in the document.
        switch (format) {
        case ExportFormat::Rtf: QVERIFY(readRtf(bytes)->isEmpty()); break;
        case ExportFormat::Word: QCOMPARE(readWordBody(zipEntry(bytes, "word/document.xml")).text, QString()); break;
        case ExportFormat::PlainText: QCOMPARE(bytes, QByteArray()); break;
        }
    }

    void replacesAnExistingFile()
    {
        const QString path = m_dir.filePath("again.txt");
        // The old content has 31 bytes and the new one 4, so a write that did not cut the file off
        // would leave a tail behind and fail the comparison.
        QVERIFY(writeFile(path, "an older and much longer export"));
        QVERIFY(ChapterExport::writeChapters({chapter("a", AttributedString("new"))}, ExportFormat::PlainText, path).ok());
        QCOMPARE(readFile(path), (QStringLiteral("new") + ff).toUtf8());
    }

    // A write that cannot happen is reported with the reason, and what was there stays.
    void failedWriteIsReportedAndKeepsTheOldFile_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("rtf") << ExportFormat::Rtf;
        QTest::newRow("word") << ExportFormat::Word;
        QTest::newRow("plain text") << ExportFormat::PlainText;
    }

    void failedWriteIsReportedAndKeepsTheOldFile()
    {
        QFETCH(ExportFormat, format);
        const QList<std::shared_ptr<QLRYchapter>> chapters{chapter("a", AttributedString("Text"))};

        // A folder where the file should go.
        const QString folder = m_dir.filePath("in the way");
        // The subfolder gives the folder some content, so the check further down would notice if
        // the export had removed or replaced it.
        QVERIFY(QDir().mkpath(folder + "/inside"));
        Result<void> written = ChapterExport::writeChapters(chapters, format, folder);
        QVERIFY(!written);
        QCOMPARE(written.error().domain, ChapterExport::ErrorDomain);
        QVERIFY2(written.errorString().contains(folder), qPrintable(written.errorString()));
        QVERIFY(QFileInfo(folder + "/inside").isDir());

        // A folder that does not exist.
        written = ChapterExport::writeChapters(chapters, format, m_dir.filePath("missing/book"));
        QVERIFY(!written);
        // The export does not create folders that are missing on the way to the file.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("missing")));

        // A write that runs out of room (a file-size limit, which binds root too): the old
        // export stays, no temporary file is left, and the system's reason is told.
        const QString full = m_dir.filePath("full");
        QVERIFY(QDir().mkpath(full));
        const QString existing = full + "/book";
        QVERIFY(writeFile(existing, "the previous export"));
        // As plain text this takes 200001 bytes with its form feed, far beyond the limit of 512
        // set below.
        const QList<std::shared_ptr<QLRYchapter>> longChapters{chapter("long", AttributedString(QString(200000, QLatin1Char('w'))))};
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with EFBIG instead and the export can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit previous = {};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        struct rlimit small = previous;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 512;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The old limit is put back right after this call and before the checks, because a failing
        // QVERIFY returns at once and would leave the limit on for the tests that follow.
        written = ChapterExport::writeChapters(longChapters, format, existing);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(!written);
        // The reason is compared with what strerror says here, since its wording depends on the
        // system and the language.
        QVERIFY2(written.errorString().contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(written.errorString()));
        QCOMPARE(readFile(existing), QByteArray("the previous export"));
        // Hidden files are listed too, as a temporary file whose name starts with a dot would
        // otherwise go unnoticed.
        QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{"book"});
    }

    void wordCount()
    {
        QCOMPARE(ChapterExport::selectedWordCount({}), 0u);
        // The first chapter counts 3, since the dashes between spaces are not a word, the chapter
        // without text counts 0 and the last one 2.
        QCOMPARE(ChapterExport::selectedWordCount({chapter("a", AttributedString("One, two -- three.")),
                                                   chapter("b", {}), chapter("c", AttributedString("four five"))}),
                 5u);
        const Alert none = ChapterExport::wordCountAlert(0);
        QCOMPARE(none.title, QStringLiteral("Word Count"));
        QCOMPARE(none.message, QStringLiteral("The word count for the selected chapters is 0"));
        QCOMPARE(none.button, QStringLiteral("OK"));
        QVERIFY(none.style == qlry::AlertStyle::Informational);
        // The sum is unsigned and wider than one chapter's count.
        QCOMPARE(ChapterExport::wordCountAlert(5000000000ull).message,
                 QStringLiteral("The word count for the selected chapters is 5000000000"));
    }

private:
    // Must be declared before m_dir: members are initialized in this order, and m_dir is built
    // from the path of this one. The folder is deleted together with the test object.
    QTemporaryDir m_dirHolder;
    QDir m_dir{m_dirHolder.path()};
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestChapterExport)
#include "tst_chapterexport.moc"
