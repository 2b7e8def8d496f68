// The manuscript formats as their own readers take them: epubcheck on the EPUB books of the
// tutorial, of a generated million-word project and of a book with every kind of formatting;
// a CommonMark reader on the Markdown, whose text must be the plain-text export's; and, where
// LibreOffice is installed, its conversion of the OpenDocument text back to plain text (the
// same again) and to flat XML (bold, italic and sizes kept).

#include "documenttestsupport.h"

#include "../platform/manuscript/manuscripttestsupport.h"

#include "model/export/manuscriptexport.h"

#include "platform/manuscript/manuscript.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace qlry;

namespace {

// What a program left behind. The initial values are those of one that did not start: exit code
// -1, not finished, no output.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool finished = false;
};

// Starts a program, hands it the input, waits for its end and collects both outputs. It blocks for
// up to 30 seconds for the start and then for the given number of seconds. A crash or a timeout
// leaves "finished" false, so the exit code means something just when that is true.
Run run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(), int seconds = 300)
{
    QProcess process;
    process.start(program, args);
    Run result;
    if (!process.waitForStarted(30000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel tells a program that reads standard input that the text is complete;
    // without it the CommonMark reader would go on waiting until the timeout.
    process.closeWriteChannel();
    // waitForFinished() is also true for a program that crashed, so the exit status is asked as
    // well.
    result.finished = process.waitForFinished(seconds * 1000) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString cliPath()
{
    return QStringLiteral(QUILLORY_CLI_PATH);
}

// Lines of text as a reader shows them: page breaks and line breaks end lines, white space at
// either end of a line and empty lines do not count.
QStringList shownLines(QString text)
{
    // A byte order mark at the start would otherwise count as part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Form feed and the Unicode line separator become plain line ends, and so does CR LF in the
    // next step. For example, a form feed followed by "  One", CR LF, an empty line and "Two "
    // gives the two lines "One" and "Two".
    text.replace(QChar(0x000C), QLatin1Char('\n')).replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// A character of rendered HTML with the emphasis around it: 1 strong, 2 em.
struct Shown
{
    QChar c;
    // The two bits add up, so 0 is plain and 3 is both. The numbers are also the positions in the
    // font list of markdownEmphasisAsMeant(), which lets a font index be compared with them
    // directly.
    int emphasis;
};

// The characters of a CommonMark reader's HTML with their emphasis, one list per chapter
// (each second-level heading starts one; the title page comes first). `text` gets all of it,
// block elements and <br /> ending lines.
QList<QList<Shown>> renderedChapters(const QByteArray &html, QString *text = nullptr)
{
    // Starts with one empty list, which takes whatever comes before the first h2; last() below
    // therefore has a list to give from the beginning.
    QList<QList<Shown>> chapters{{}};
    // The reader's HTML is a row of elements side by side, while XML allows a single root, hence
    // the wrapper.
    QXmlStreamReader r(QByteArray("<html>") + html + QByteArray("</html>"));
    // Counters rather than flags: when elements of one kind are nested, the inner end tag must not
    // end the emphasis of the outer one.
    int strong = 0;
    int em = 0;
    bool inHeading = false;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.name();
        if (r.isStartElement()) {
            if (name == u"strong")
                ++strong;
            else if (name == u"em")
                ++em;
            else if (name == u"h2") {
                // The text of the heading itself stays out of the chapter's list, though it does
                // go into "text".
                chapters.append(QList<Shown>());
                inHeading = true;
            }
            // Tested at the start tag alone: an empty element reports a start and an end, and
            // counting both would break the line twice.
            if (text && name == u"br")
                *text += QLatin1Char('\n');
        } else if (r.isEndElement()) {
            if (name == u"strong")
                --strong;
            else if (name == u"em")
                --em;
            else if (name == u"h2")
                inHeading = false;
            // The test for "h" is wide: it takes h1 to h6 but also hr and the html wrapper. The
            // extra line ends do no harm, as shownLines() drops empty lines.
            if (text && (name == u"p" || name.startsWith(u"h")))
                *text += QLatin1Char('\n');
        } else if (r.isCharacters()) {
            if (text)
                *text += r.text();
            if (!inHeading)
                for (QChar c : r.text())
                    chapters.last().append(Shown{c, (strong ? 1 : 0) | (em ? 2 : 0)});
        }
    }
    // Broken markup gives a warning and the chapters read so far; the comparison made by the
    // caller is what then fails.
    if (r.hasError())
        qWarning() << "HTML not read:" << r.errorString();
    return chapters;
}

QString chapterText(const QList<Shown> &shown)
{
    QString s;
    for (const Shown &c : shown)
        s += c.c;
    return s;
}

// Notes show differently in each format (a raised number, "[^1]", "[1]"): the comparisons of
// text go without them.
Manuscript withoutNotes(Manuscript book)
{
    // The book came by value, so the caller's keeps its notes.
    for (ManuscriptChapter &chapter : book.chapters)
        chapter.notes.clear();
    return book;
}

// The test environment with epubcheck added to it.
class Environment : public TestEnvironment
{
public:
    // An empty string means that the book passed. Three things must hold for it: the program ended
    // by itself, its exit code is 0 and its summary names no errors. A run without any output
    // gives a message of its own, so that it cannot be taken for a pass.
    QString epubcheckErrors(const QString &book) const
    {
        const Run check = run(QStringLiteral(QUILLORY_JAVA), {QStringLiteral("-jar"), QStringLiteral(QUILLORY_EPUBCHECK_JAR), book});
        // Both outputs are searched and reported together, so it does not matter on which of them
        // the summary or the messages come.
        const QString out = QString::fromUtf8(check.out + check.err);
        if (check.finished && check.exitCode == 0 && out.contains(QLatin1String("0 fatals / 0 errors")))
            return {};
        return out.isEmpty() ? QStringLiteral("epubcheck did not run") : out;
    }
};

} // namespace

class TestManuscriptReaders : public QObject
{
    Q_OBJECT

private slots:
    // Makes the tutorial project once for all tests; if that fails, Qt Test runs none of them.
    void initTestCase()
    {
        m_env = std::make_unique<Environment>();
        // Child processes inherit the variable, so it has to be set before the first run().
        qputenv("QUILLORY_DEFAULTS_FILE", m_env->path("cli-defaults.json").toUtf8());
        m_tutorial = m_env->path("tutorial.quilloryproj");
        const Run made = run(QStringLiteral(QUILLORY_MAKE_TUTORIAL_PATH), {m_tutorial});
        QVERIFY2(made.finished && made.exitCode == 0, made.err.constData());
    }
    void cleanupTestCase() { m_env.reset(); }

    void epubOfTheTutorial_data()
    {
        // The column holds extra arguments, put between the fixed options and the two paths.
        QTest::addColumn<QStringList>("options");
        QTest::newRow("title page") << QStringList{};
        QTest::newRow("no title page") << QStringList{"--no-title-page"};
    }

    void epubOfTheTutorial()
    {
        QFETCH(QStringList, options);
        const QString book = m_env->path("tutorial.epub");
        const Run exported = run(cliPath(), QStringList{"export", "--format", "epub", "--author", "Ann Writer", "--notes"}
                                                    + options + QStringList{m_tutorial, book});
        QVERIFY2(exported.exitCode == 0, exported.err.constData());
        const QString errors = m_env->epubcheckErrors(book);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    void epubOfAMillionWords()
    {
        // The project is made by the same command-line program that exports it. Each of the two
        // runs has the 300 seconds that run() grants by default.
        const QString project = m_env->path("million.quilloryproj");
        const Run made = run(cliPath(), {"generate", "--words", "1000000", "--scenes", "2000", "--characters", "300", project});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const QString book = m_env->path("million.epub");
        const Run exported = run(cliPath(), {"export", "--format", "epub", project, book});
        QVERIFY2(exported.exitCode == 0, exported.err.constData());
        // The 300 in this line counts chapters and is not the number of characters asked for
        // above; no number of chapters is passed. The word count must be exactly the one
        // requested.
        QVERIFY(exported.out.contains("300 chapters, 1000000 words"));
        const QString errors = m_env->epubcheckErrors(book);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // Styles, pictures, links, endnotes, a page break, markup characters and a book without
    // chapters.
    void epubOfEveryFormatting()
    {
        Manuscript book = manuscripttest::sampleBook();
        // The line break makes this note two paragraphs long, which puts more than one block into
        // an endnote.
        book.chapters[1].notes.append(ManuscriptNote{6, AttributedString(QStringLiteral("Second\nin two paragraphs"))});
        // The second book has a title and a language but no chapters, and goes to a file of its
        // own.
        for (const Manuscript &m : {book, Manuscript{book.title, QString(), QStringLiteral("en"), QString(), {}, {}, {}}}) {
            const QString path = m_env->path(m.chapters.isEmpty() ? "empty.epub" : "formatted.epub");
            QVERIFY(writeFile(path, *ManuscriptExport::manuscriptData(m, ManuscriptFormat::Epub)));
            const QString errors = m_env->epubcheckErrors(path);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        }
    }

    // The Markdown of a book, read by a CommonMark reader, shows the plain-text export's text.
    void markdownShowsThePlainText()
    {
        // The null string stands for the sample book, which is exported in this process; the
        // tutorial goes through the command-line program.
        for (const QString &project : {m_tutorial, QString()}) {
            QByteArray markdown;
            QByteArray plain;
            if (project.isEmpty()) {
                // The tutorial is exported without the --notes option; here the notes are taken
                // out by hand before both exports, so that the two texts can be the same.
                const Manuscript book = withoutNotes(manuscripttest::sampleBook());
                markdown = *ManuscriptExport::manuscriptData(book, ManuscriptFormat::Markdown);
                plain = *ManuscriptExport::manuscriptData(book, ManuscriptFormat::PlainText);
            } else {
                // Both exports get the same options apart from the format. The choice of variable
                // below compares through QByteArray, because two const char pointers would be
                // compared by address.
                for (const char *format : {"md", "txt"}) {
                    const QString out = m_env->path(QStringLiteral("tutorial.") + QLatin1String(format));
                    QCOMPARE(run(cliPath(), {"export", "--format", format, "--manuscript", project, out}).exitCode, 0);
                    (format == QByteArray("md") ? markdown : plain) = readFile(out);
                }
            }
            const Run rendered = run(QStringLiteral(QUILLORY_CMARK), {}, markdown);
            QVERIFY(rendered.finished && rendered.exitCode == 0);
            QString text;
            renderedChapters(rendered.out, &text);
            // Line by line after shownLines(), so the blank lines and indents in which the two
            // formats differ play no part.
            QCOMPARE(shownLines(text), shownLines(QString::fromUtf8(plain)));
        }
    }

    // Emphasis over words and punctuation in every arrangement: the reader shows the same
    // characters, with no emphasis the text did not have, and letters keep theirs unless
    // they sit where the emphasis turns inside a word.
    void markdownEmphasisAsMeant()
    {
        // A fixed seed gives the same book on each run, so a failure can be repeated.
        QRandomGenerator random(20240305);
        // Words are mixed with characters that mean something in Markdown, with typographic quotes
        // and with spaces, singly and doubled, since whether a marker opens or closes emphasis
        // depends on its neighbours.
        const QStringList pieces = {"word", "a", "it’s", "“Hello,”", "said", "(x)", "x.", ",", " ", " ", "  ",
                                    "-", "*", "_", "1.", "#", "un", "é", "—", "!", "?", "[", "]", "\\", "&",
                                    "`", "<", ">", "€"};
        // The order is the meaning: the index must equal the bits of Shown::emphasis, 1 for bold
        // and 2 for italic, 3 for both.
        const QStringList fonts = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
        Manuscript book;
        book.title = QStringLiteral("Emphasis");
        QList<QList<int>> expected;
        for (int c = 0; c < 1500; ++c) {
            AttributedString text;
            QList<int> flags;
            const int count = 1 + int(random.bounded(8));
            for (int i = 0; i < count; ++i) {
                QString piece = pieces.at(int(random.bounded(qsizetype(pieces.size()))));
                // In chapters with an odd number about seven pieces in ten get a space behind
                // them, so the emphasis there mostly turns between words. Even chapters run their
                // pieces together and turn it inside words more often.
                if (c % 2 && random.bounded(10) < 7)
                    piece += QLatin1Char(' ');
                const int font = int(random.bounded(4));
                text.append(piece, manuscripttest::font(fonts.at(font)));
                // One entry per UTF-16 unit, the added space included, which keeps the flags in
                // step with the positions of the text.
                for (int k = 0; k < piece.size(); ++k)
                    flags.append(font);
            }
            book.chapters.append(ManuscriptChapter{QStringLiteral("C%1").arg(c), text, {}});
            expected.append(flags);
        }
        const Run rendered = run(QStringLiteral(QUILLORY_CMARK), {}, *ManuscriptExport::manuscriptData(book, ManuscriptFormat::Markdown));
        QVERIFY(rendered.finished && rendered.exitCode == 0);
        // Drops the list of what stands before the first chapter heading, such as the title, so
        // that index c is the same chapter on both sides.
        const QList<QList<Shown>> chapters = renderedChapters(rendered.out).mid(1);
        QCOMPARE(chapters.size(), book.chapters.size());
        int turned = 0;
        int letters = 0;
        for (qsizetype c = 0; c < chapters.size(); ++c) {
            const QString written = book.chapters.at(c).text.string();
            QList<Shown> want;
            // White space is left out on both sides, because Markdown does not keep runs of it or
            // spaces at the ends of a line.
            for (qsizetype i = 0; i < written.size(); ++i)
                if (!written.at(i).isSpace())
                    want.append(Shown{written.at(i), expected.at(c).at(i)});
            QList<Shown> got;
            for (const Shown &s : chapters.at(c))
                if (!s.c.isSpace())
                    got.append(s);
            // Has to come before the loop: once the characters are equal, so are the lengths, and
            // the same index is valid in both lists.
            QCOMPARE(chapterText(got), chapterText(want));
            for (qsizetype i = 0; i < got.size(); ++i) {
                // Looks for bits that the text did not have. Italic shown where bold was meant
                // gives 2 & ~1 = 2 and fails; nothing shown where both were meant gives 0 and
                // passes, to be counted below if it is a letter.
                QVERIFY2(!(got.at(i).emphasis & ~want.at(i).emphasis), qPrintable(written));
                if (!got.at(i).c.isLetterOrNumber())
                    continue;
                ++letters;
                if (got.at(i).emphasis != want.at(i).emphasis)
                    ++turned;
            }
        }
        qInfo("%d of %d letters lost their emphasis where it turns inside a word", turned, letters);
        // Fewer than one letter in fifty may differ: of 5000 letters 99 pass and 100 do not. With
        // no letters at all the check fails too.
        QVERIFY(turned * 50 < letters);
    }

    void openDocumentInLibreOffice_data()
    {
        QTest::addColumn<QString>("project"); // empty: the book of every formatting
        // Qt Test calls initTestCase() before it asks for the data, so the path is set by now.
        QTest::newRow("tutorial") << m_tutorial;
        QTest::newRow("every formatting") << QString();
    }

    // LibreOffice reads the text as the plain-text export has it, and keeps its formatting.
    void openDocumentInLibreOffice()
    {
        QFETCH(QString, project);
        if (QStringLiteral(QUILLORY_SOFFICE).isEmpty())
            QSKIP("LibreOffice is not installed (the packages do not include it: it is checked by hand)");
        // A folder for each row, since both write a book.odt and a book.txt.
        const QString folder = m_env->path(project.isEmpty() ? "office-formatted" : "office-tutorial");
        QVERIFY(QDir().mkpath(folder));
        const QString document = folder + QStringLiteral("/book.odt");
        QByteArray plain;
        if (project.isEmpty()) {
            const Manuscript book = withoutNotes(manuscripttest::sampleBook());
            QVERIFY(writeFile(document, *ManuscriptExport::manuscriptData(book, ManuscriptFormat::OpenDocument)));
            plain = *ManuscriptExport::manuscriptData(book, ManuscriptFormat::PlainText);
        } else {
            QCOMPARE(run(cliPath(), {"export", "--format", "odt", project, document}).exitCode, 0);
            const QString out = folder + QStringLiteral("/plain.txt");
            QCOMPARE(run(cliPath(), {"export", "--format", "txt", "--manuscript", project, out}).exitCode, 0);
            plain = readFile(out);
        }
        // A profile in the test's own folder keeps LibreOffice away from the user's settings and
        // from an instance that is already running. The empty fourth argument is the place for the
        // target format, filled in through index 3 below.
        const QStringList office = {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString(),
                                    QStringLiteral("--outdir"), folder, document};
        QStringList toText = office;
        toText[3] = QStringLiteral("txt:Text (encoded):UTF8");
        const Run text = run(QStringLiteral(QUILLORY_SOFFICE), toText, {}, 180);
        QVERIFY2(text.finished && text.exitCode == 0, text.err.constData());
        // The converter names its result after the document, with the extension of the target
        // format: book.odt becomes book.txt in the output folder.
        QCOMPARE(shownLines(QString::fromUtf8(readFile(folder + QStringLiteral("/book.txt")))),
                 shownLines(QString::fromUtf8(plain)));
        // The formatting is checked on the sample book alone, since the pieces looked up below are
        // words of that book.
        if (!project.isEmpty())
            return;

        QStringList toFlat = office;
        toFlat[3] = QStringLiteral("fodt");
        const Run flat = run(QStringLiteral(QUILLORY_SOFFICE), toFlat, {}, 180);
        QVERIFY2(flat.finished && flat.exitCode == 0, flat.err.constData());
        const QString xml = QString::fromUtf8(readFile(folder + QStringLiteral("/book.fodt")));
        // Works in two steps: it finds the span whose whole text is the piece and takes its style
        // name, then gives what stands inside the style of that name. Without such a span the
        // result is empty, and the contains() checks below fail.
        const auto propertiesOf = [&xml](const QString &piece) {
            const QRegularExpression span(QStringLiteral("<text:span text:style-name=\"([^\"]+)\">%1</text:span>")
                                                  .arg(QRegularExpression::escape(piece)));
            const QString name = span.match(xml).captured(1);
            // The lazy group stops at the first closing tag, so the properties of a later style
            // cannot slip in; the dot has to match line ends because a style may run over several
            // lines.
            const QRegularExpression style(
                    QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\">(.*?)</style:style>")
                            .arg(QRegularExpression::escape(name)),
                    QRegularExpression::DotMatchesEverythingOption);
            return name.isEmpty() ? QString() : style.match(xml).captured(1);
        };
        QVERIFY(propertiesOf(QStringLiteral("bold")).contains(QLatin1String("fo:font-weight=\"bold\"")));
        QVERIFY(propertiesOf(QStringLiteral("italic")).contains(QLatin1String("fo:font-style=\"italic\"")));
        QVERIFY(propertiesOf(QStringLiteral("big")).contains(QLatin1String("fo:font-size=\"18pt\"")));
        QVERIFY(xml.contains(QLatin1String("fo:font-size=\"12pt\""))); // the body's
    }

private:
    std::unique_ptr<Environment> m_env;
    QString m_tutorial;
};

QTEST_GUILESS_MAIN(TestManuscriptReaders)
#include "tst_manuscriptreaders.moc"
