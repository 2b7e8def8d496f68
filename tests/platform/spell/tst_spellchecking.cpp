/*
 * Checks spelling from the bottom up: cutting text into words, asking the dictionary about them,
 * and marking the misspelt ones in a document. The highlighter tests share one pattern: fill a
 * QTextDocument, attach a SpellHighlighter, set its language, let finishChecking() complete the
 * sweep, then read the marks as ranges or as text. The tests use one shared SpellChecker, whose
 * personal word list is moved to a temporary folder before the first test. Words added to that
 * list stay for the rest of the run, so a test that adds one needs a made-up word no other test
 * expects to be unknown.
 */
#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellhighlighter.h"
#include "platform/spell/spellwords.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using namespace qlry;

namespace {

const QString English = QStringLiteral("en_US");

// Collects the words in the order forEachWord() reports them, cut from the text by the start and
// length it passes.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    spell::forEachWord(text, [&](int start, int length) { words << text.mid(start, length); });
    return words;
}

// Reads the marked words back out of the document as it is now, so a mark that was not moved along
// with an edit shows up as the wrong text. The end is exclusive: a range of 6 from 8 selects up to
// position 14.
QStringList misspelt(const SpellHighlighter &h)
{
    QStringList words;
    for (const TextRange &r : h.misspeltWords()) {
        QTextCursor c(h.document());
        c.setPosition(r.location);
        c.setPosition(r.end(), QTextCursor::KeepAnchor);
        words << c.selectedText();
    }
    return words;
}

// Each character is an edit of its own, so the highlighter gets to react between keys: " helo"
// makes five changes, not one. The cursor moves on behind each inserted character, so the position
// is set just once.
void type(QTextDocument *document, int at, const QString &text)
{
    // One key at a time, as a text view applies them.
    QTextCursor c(document);
    c.setPosition(at);
    for (const QChar ch : text)
        c.insertText(QString(ch));
}

// Counts the edits a TextStorage reports, whatever they contain. It has to be removed from the
// storage before it is destroyed.
struct EditCounter : TextStorageListener {
    int edits = 0;
    void textStorageDidProcessEditing(TextStorage &, const TextStorageEdit &) override { ++edits; }
};

} // namespace

class TestSpellChecking : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // Never the writer's own word lists: Enchant keeps them under this folder.
        QVERIFY(m_config.isValid());
        qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(m_config.path()));
        // Comes after the variable is set, because Enchant reads its folder when it starts;
        // anything opened earlier would still use the old one.
        SpellChecker::shared().reload();
    }

    // Runs before each test and each data row. A skip here also skips the test about to run, so
    // without the dictionary the whole class is skipped and nothing fails.
    void init()
    {
        if (!SpellChecker::shared().hasLanguage(English))
            QSKIP("No en_US dictionary: install hunspell-en-us (packages.txt) to check spelling.");
    }

    void wordsWorthChecking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "The cat sat." << QStringList{"The", "cat", "sat"};
        // An apostrophe between letters belongs to the word, in its straight or its typographic
        // form, while the quotes around 'quoted' are cut off.
        QTest::newRow("apostrophes join") << QString::fromUtf8("didn't O\u2019Brien 'quoted'")
                                          << QStringList{"didn't", QString::fromUtf8("O\u2019Brien"), "quoted"};
        QTest::newRow("hyphen and dash separate") << QString::fromUtf8("well-known\u2014yes")
                                                  << QStringList{"well", "known", "yes"};
        // One digit rules out the whole word: "3rd" does not leave "rd", nor "A4" an "A".
        QTest::newRow("digits left out") << "3rd A4 7 pages" << QStringList{"pages"};
        // An address is dropped as a unit, so no "org", "site" or "com" is left over as a word.
        QTest::newRow("addresses left out") << "mail a@b.org see https://x.org/abc www.site.com now"
                                            << QStringList{"mail", "see", "now"};
        // The second word is written with a separate combining mark, U+0308, after the i. The mark
        // must not split it into "nai" and "ve".
        QTest::newRow("accents and marks") << QString::fromUtf8("caf\u00e9 nai\u0308ve") << QStringList{
                QString::fromUtf8("caf\u00e9"), QString::fromUtf8("nai\u0308ve")};
        // A run of 70 letters is left out whole instead of being cut to a shorter word, and the
        // search goes on behind it to "ok".
        QTest::newRow("too long") << QString(70, u'a') + " ok" << QStringList{"ok"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void wordsWorthChecking()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(wordsOf(text), words);
    }

    void checksWordsWithTheDictionary_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("correct") << "window" << true;
        QTest::newRow("capitalised") << "Window" << true;
        // The typographic apostrophe has to be accepted as the straight one is, or text with curly
        // quotes would be full of marks.
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("didn\u2019t") << true;
        QTest::newRow("misspelt") << "windoww" << false;
        QTest::newRow("another") << "recieve" << false;
    }
    void checksWordsWithTheDictionary()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QCOMPARE(SpellChecker::shared().isWordCorrect(word, English), correct);
        QCOMPARE(SpellChecker::shared().isWordCorrect(word, English), correct); // from the cache
    }

    void suggestsCorrections()
    {
        QVERIFY(SpellChecker::shared().suggestionsForWord(u"recieve", English).contains("receive"));
        // A language without a dictionary flags nothing.
        QVERIFY(SpellChecker::shared().isWordCorrect(u"recieve", QStringLiteral("xx_NONE")));
    }

    void addedWordsPersistAcrossARestart()
    {
        SpellChecker &checker = SpellChecker::shared();
        // Shows that the word is unknown at first; otherwise the check after adding it would prove
        // nothing.
        QVERIFY(!checker.isWordCorrect(u"Quilloryish", English));
        QSignalSpy changed(&checker, &SpellChecker::wordsChanged);
        checker.addWordToDictionary(u"Quilloryish", English);
        // One added word gives one signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(checker.isWordCorrect(u"Quilloryish", English));

        // Takes no language, unlike addWordToDictionary(). The reload below tells the two apart:
        // the added word comes back from the file, the ignored one is forgotten.
        checker.ignoreWord(u"Blorptastic");
        QVERIFY(checker.isWordCorrect(u"Blorptastic", English));

        // A new start of Enchant reads its word lists from the configuration folder again.
        checker.reload();
        QVERIFY(checker.isWordCorrect(u"Quilloryish", English));
        QVERIFY2(!checker.isWordCorrect(u"Blorptastic", English), "ignoring lasts for the run only");
        // The personal list is one file per language, en_US.dic here, and lies in the temporary
        // folder.
        QVERIFY(QFile::exists(m_config.filePath(English + ".dic")));
    }

    // A dictionary read ahead on its own thread answers as one read when first asked: the
    // personal word list included, a restart while it is read is safe, a missing one flags
    // nothing.
    void preloadedDictionariesAnswerAsOthers()
    {
        SpellChecker &checker = SpellChecker::shared();
        checker.addWordToDictionary(u"Preloadish", English);
        // Drops what is in memory, so that "Preloadish" can be known below only if the dictionary
        // read ahead includes the personal list.
        checker.reload();
        checker.preloadDictionary(English);
        // Comes straight after the first preload, which may still be reading; the second preload
        // then has to start afresh.
        checker.reload();
        checker.preloadDictionary(English);
        // Asked without waiting for the preload. A misspelt word goes first because a dictionary
        // that is not there flags nothing: an answer given too early would be "correct" and fail
        // here.
        QVERIFY(!checker.isWordCorrect(u"windoww", English));
        QVERIFY(checker.isWordCorrect(u"window", English));
        QVERIFY(checker.isWordCorrect(u"Preloadish", English));
        QVERIFY(checker.suggestionsForWord(u"recieve", English).contains("receive"));

        checker.preloadDictionary(QStringLiteral("xx_NONE"));
        // The failed preload of another language must not disturb the one already in use.
        QVERIFY(checker.hasLanguage(English));
        QVERIFY(checker.isWordCorrect(u"recieve", QStringLiteral("xx_NONE")));
    }

    void underlinesMisspeltWordsOnly()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("A quiet rivver ran.\nNothing wrong here.\nTwo badd wordz."));
        SpellHighlighter h(&document);
        h.setLanguage(English);
        // Setting the language only begins the check. It stays pending until finishChecking() or
        // enough slices have run.
        QVERIFY(h.isChecking());
        h.finishChecking();
        QCOMPARE(misspelt(h), (QStringList{"rivver", "badd", "wordz"}));
        // The mark is a wavy red underline of the paragraph's layout, not of the text.
        const QTextBlock first = document.firstBlock();
        const QList<QTextLayout::FormatRange> formats = first.layout()->formats();
        QCOMPARE(formats.size(), 1);
        // "A quiet " takes positions 0 to 7, so "rivver" starts at 8 and is 6 long.
        QCOMPARE(formats.first().start, 8);
        QCOMPARE(formats.first().length, 6);
        QCOMPARE(formats.first().format.underlineStyle(), QTextCharFormat::WaveUnderline);
        // Tests only that the colour has a strong red part, so the exact shade may change.
        QCOMPARE(formats.first().format.underlineColor().red() > 200, true);
        QCOMPARE(QTextCursor(first).charFormat().underlineStyle(), QTextCharFormat::NoUnderline);

        TextRange word;
        QVERIFY(h.isMisspeltWordAt(10, &word));
        QCOMPARE(word, (TextRange{8, 6}));
        // Position 14 is 8 + 6, the caret's place right behind the last letter, and still counts
        // as the word. Position 3 lies in "quiet", which is spelt correctly.
        QVERIFY(h.isMisspeltWordAt(14, &word)); // just after it
        QVERIFY(!h.isMisspeltWordAt(3, &word));
    }

    void keepsOtherLayoutFormats()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Some badd text"));
        QTextLayout::FormatRange other;
        other.start = 0;
        other.length = 4;
        other.format.setBackground(Qt::yellow);
        // Set before the highlighter is made, to stand for a format that belongs to someone else.
        // The highlighter must add its own range beside it and, when turned off, take away just
        // that one.
        document.firstBlock().layout()->setFormats({other});
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.finishChecking();
        QCOMPARE(document.firstBlock().layout()->formats().size(), 2);
        h.setEnabled(false);
        const QList<QTextLayout::FormatRange> left = document.firstBlock().layout()->formats();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().format.background().color(), QColor(Qt::yellow));
    }

    void knownWordsAreNotFlagged()
    {
        QTextDocument document;
        // The possessive with a typographic apostrophe is here on purpose: knowing "Eowyn" must
        // also cover "Eowyn’s".
        document.setPlainText(QString::fromUtf8("Eowyn Tarkasson met Eowyn\u2019s aunt in Vhendral."));
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.finishChecking();
        // Makes sure that there was a mark to remove before the names are made known.
        QVERIFY(misspelt(h).contains("Tarkasson"));
        // wordsOfNames() splits the full name, so "Tarkasson" is known on its own too. New known
        // words can change any earlier result, so the text is checked again and has to be finished
        // once more.
        h.setKnownWords(spell::wordsOfNames({QStringLiteral("Eowyn Tarkasson"), QStringLiteral("Vhendral")}));
        h.finishChecking();
        QCOMPARE(misspelt(h), QStringList{});
    }

    void theWordBeingTypedWaitsUntilItIsLeft()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Start."));
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.finishChecking();
        // "Start." is 6 long, so the text goes at its end: the space at 6 and "helo" at 7 to 10.
        // The caret is then at 11, right behind the word, which therefore stays unmarked.
        type(&document, 6, QStringLiteral(" helo"));
        QVERIFY2(!h.isChecking(), "a keystroke is checked at once, in its own paragraph");
        QCOMPARE(misspelt(h), QStringList{});
        // The space at 11 ends the word, and only now is it marked.
        type(&document, 11, QStringLiteral(" "));
        QCOMPARE(misspelt(h), QStringList{"helo"});
        // Correcting it with a key takes the mark away at once.
        type(&document, 10, QStringLiteral("l"));
        QCOMPARE(misspelt(h), QStringList{});
        // A word ended by a space is checked; one left by moving the caret is too.
        type(&document, 0, QStringLiteral("Wrng "));
        QCOMPARE(misspelt(h), QStringList{"Wrng"});
        // characterCount() includes the closing paragraph separator, so one less is the end of the
        // text.
        type(&document, document.characterCount() - 1, QStringLiteral(" mispel"));
        QCOMPARE(misspelt(h), QStringList{"Wrng"});
        h.setCaretPosition(document.characterCount() - 2); // still in it
        QCOMPARE(misspelt(h), QStringList{"Wrng"});
        // Leaving the word lets "mispel" be marked. Position 0 touches "Wrng", which keeps its
        // mark: it is the word being typed that waits, not whatever word the caret is next to.
        h.setCaretPosition(0);
        QCOMPARE(misspelt(h), (QStringList{"Wrng", "mispel"}));
    }

    // An edit rechecks the words around it and moves the other marks of its paragraph: the
    // marks after it equal those of a whole check of the same text (with the word being
    // typed still waiting).
    void anEditLeavesTheMarksOfAWholeCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("selected"); // characters after "at" the edit replaces
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste"); // one insertion, not key by key
        QTest::addColumn<QStringList>("expected");

        // Offsets used by the rows: "Ths" 0, "wrng" 7 to 10, "and" 12, "rihgt" 16 to 20, "teh" 28.
        // The length is 36, so a second paragraph starts at 37.
        const QString line = QStringLiteral("Ths is wrng and rihgt here, teh end.");
        const QStringList all{"Ths", "wrng", "rihgt", "teh"};
        QTest::newRow("inside a misspelt word") << line << 9 << 0 << 0 << "o" << false
                                                << QStringList{"Ths", "rihgt", "teh"};
        // Makes "xwrng", which is misspelt too but is being typed, so the old mark goes and no new
        // one comes yet.
        QTest::newRow("before a misspelt word") << line << 7 << 0 << 0 << "x" << false
                                                << QStringList{"Ths", "rihgt", "teh"};
        // The typed space ends "wrngs", so it is marked at once in place of "wrng".
        QTest::newRow("after a misspelt word, then a space")
                << line << 11 << 0 << 0 << "s " << false << QStringList{"Ths", "wrngs", "rihgt", "teh"};
        // Three backspaces from 11 leave the "w", and "rong" completes "wrong".
        QTest::newRow("a word corrected") << line << 11 << 0 << 3 << "rong" << false
                                          << QStringList{"Ths", "rihgt", "teh"};
        QTest::newRow("a space splits a word") << QStringLiteral("Ths is goodday, teh end.") << 11 << 0 << 0 << " "
                                               << false << QStringList{"Ths", "teh"};
        // The caret ends at the start of "rihgt", yet both halves are expected: a space finishes a
        // word and does not make the next one wait.
        QTest::newRow("a space splits into misspelt words")
                << QStringLiteral("Ths is wrngrihgt, teh end.") << 11 << 0 << 0 << " " << false
                << QStringList{"Ths", "wrng", "rihgt", "teh"};
        // Removing the space at 11 gives "goodday", which waits because the caret is inside it.
        QTest::newRow("backspace joins words") << QStringLiteral("Ths is good day, teh end.") << 12 << 0 << 1 << ""
                                               << false << QStringList{"Ths", "teh"};
        // The backspace first joins "wr" and "ng", then the space parts them again and the x goes
        // to the second half.
        QTest::newRow("backspace joins, a space splits again")
                << QStringLiteral("Ths is wr ng and, teh end.") << 10 << 0 << 1 << " x" << false
                << QStringList{"Ths", "wr", "teh"}; // "xng" waits
        QTest::newRow("backspace at a misspelt word's end") << line << 11 << 0 << 1 << "" << false
                                                           << QStringList{"Ths", "rihgt", "teh"};
        QTest::newRow("a paste of several words") << line << 16 << 0 << 0 << "fine wrds and speling " << true
                                                  << QStringList{"Ths", "wrng", "wrds", "speling", "rihgt", "teh"};
        // Pasting at 18 cuts "rihgt" into "ri" and "hgt", which grow to "rix" and "yhgt". The
        // caret ends inside "yhgt", but the word is marked: a paste is not typing, so nothing
        // waits.
        QTest::newRow("a paste inside a word") << line << 18 << 0 << 0 << "x wrds y" << true
                                               << QStringList{"Ths", "wrng", "rix", "wrds", "yhgt", "teh"};
        // The 14 characters from 7 are "wrng and rihgt"; both of their marks must go with them.
        QTest::newRow("a paste over words") << line << 7 << 14 << 0 << "hre fine" << true
                                            << QStringList{"Ths", "hre", "teh"};
        // Gives "a@rihgt", which now reads as an address and is left out, so the existing mark has
        // to go.
        QTest::newRow("an address typed into") << line << 16 << 0 << 0 << "a@" << false
                                               << QStringList{"Ths", "wrng", "teh"};
        QTest::newRow("a typed word left in the paragraph")
                << line << 36 << 0 << 0 << " helo" << false << all; // "helo" waits
        // "wrds" takes 41 to 44 in the second paragraph, so typing at 45 extends it. The first
        // paragraph's four marks must stay as they are.
        QTest::newRow("in the second paragraph") << line + QStringLiteral("\nTwo wrds fine, teh.") << 45 << 0 << 0
                                                 << "x " << false << (all + QStringList{"wrdsx", "teh"});
        // The split comes right before "rihgt", so its mark and that of "teh" have to move to the
        // layout of the new paragraph.
        QTest::newRow("a paragraph split") << line << 16 << 0 << 0 << "\n" << false << all;
        QTest::newRow("paragraphs joined") << line + QStringLiteral("\nrihgt") << 37 << 0 << 1 << "" << false
                                           << all; // the second "rihgt" waits
    }

    void anEditLeavesTheMarksOfAWholeCheck()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(int, selected);
        QFETCH(int, backspaces);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QStringList, expected);
        QTextDocument document;
        document.setPlainText(text);
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.finishChecking();
        QTextCursor c(&document);
        c.setPosition(at);
        // With a selection the insertion below replaces it; with none this leaves the cursor at
        // its place.
        c.setPosition(at + selected, QTextCursor::KeepAnchor);
        if (selected > 0 && typed.isEmpty())
            c.removeSelectedText();
        for (int i = 0; i < backspaces; ++i)
            c.deletePreviousChar();
        if (paste) {
            c.insertText(typed);
        } else {
            for (const QChar ch : typed)
                c.insertText(QString(ch));
        }
        // No finishChecking() after the edit: the marks must be right at once, with no sweep left
        // pending.
        QVERIFY(!h.isChecking());
        const QList<TextRange> marks = h.misspeltWords();
        QCOMPARE(misspelt(h), expected);
        // A whole check of every paragraph, the word being typed still waiting.
        h.setKnownWords({QStringLiteral("zzyzx")});
        h.finishChecking();
        QCOMPARE(h.misspeltWords(), marks);
    }

    void largeTextsAreCheckedInSlicesVisibleFirst()
    {
        QString text;
        for (int i = 0; i < 4000; ++i)
            text += QStringLiteral("Paragraph with a wrnog word number.\n");
        QTextDocument document;
        document.setPlainText(text);
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.setSliceBudget(0); // one paragraph of the sweep per slice
        // The text ends with a line break, so the last block is empty and the one before it is the
        // last full paragraph.
        const int lastStart = document.lastBlock().previous().position();
        h.setVisibleRange(lastStart, lastStart + 10);
        // True means that there is more to check. A single slice has to reach the visible
        // paragraph at the far end before the ones at the start.
        QVERIFY(h.checkSlice());
        // "wrnog" takes 17 to 21 of each paragraph, so 19 is in the middle of it.
        QVERIFY(h.isMisspeltWordAt(lastStart + 19));
        QVERIFY2(!h.isMisspeltWordAt(19), "far from the view");

        h.setSliceBudget(8000);
        QSignalSpy finished(&h, &SpellHighlighter::checkingFinished);
        // Waiting runs the event loop, and the sweep has to go on from there by itself, as the
        // test calls no further slice. The limit is ten seconds.
        QVERIFY(finished.wait(10000));
        // Only paragraphs near the view get marks; the rest is checked ahead, and marked at
        // once when shown.
        QVERIFY(h.isMisspeltWordAt(lastStart + 19));
        QVERIFY(!h.isMisspeltWordAt(document.findBlockByNumber(2000).position() + 19));
        const int middle = document.findBlockByNumber(2000).position();
        h.setVisibleRange(middle, middle + 200);
        // False means that nothing is left to check, so the mark expected next comes from the
        // results already gathered.
        QVERIFY(!h.checkSlice());
        QVERIFY(h.isMisspeltWordAt(middle + 19));
        // Everything is checked: only a keystroke's paragraph is looked at again.
        type(&document, middle, QStringLiteral("x"));
        QVERIFY(!h.isChecking());
    }

    void turningOffTakesTheUnderlinesAway()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Badd\nwordz\nhere"));
        SpellHighlighter h(&document);
        h.setLanguage(English);
        h.finishChecking();
        QCOMPARE(h.misspeltWords().size(), 2);
        h.setEnabled(false);
        QCOMPARE(h.misspeltWords().size(), 0);
        // Looks at the layouts as well as the list of marks, since an underline left in a layout
        // would still be drawn.
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            QVERIFY(b.layout()->formats().isEmpty());
        // Text typed while the highlighter is off gets no mark, but must be found when it is
        // turned on again.
        type(&document, 0, QStringLiteral("Zzzq "));
        QCOMPARE(h.misspeltWords().size(), 0);
        h.setEnabled(true);
        h.finishChecking();
        QCOMPARE(misspelt(h), (QStringList{"Zzzq", "Badd", "wordz"}));
    }

    void addingAWordRechecksEveryHighlighter()
    {
        QTextDocument a, b;
        a.setPlainText(QStringLiteral("The frobnicatrix hums."));
        b.setPlainText(QStringLiteral("A frobnicatrix again."));
        // Declared after the documents, so both highlighters are destroyed before the documents
        // they watch.
        SpellHighlighter ha(&a), hb(&b);
        ha.setLanguage(English);
        hb.setLanguage(English);
        ha.finishChecking();
        hb.finishChecking();
        // The second document has to be marked beforehand, or its empty list at the end would show
        // nothing.
        QCOMPARE(misspelt(hb), QStringList{"frobnicatrix"});
        // Neither highlighter is told directly; both must learn of the new word from the shared
        // checker.
        SpellChecker::shared().addWordToDictionary(u"frobnicatrix", English);
        ha.finishChecking();
        hb.finishChecking();
        QCOMPARE(misspelt(ha), QStringList{});
        QCOMPARE(misspelt(hb), QStringList{});
    }

    // The underline is for the eyes only: a mirror's document that is highlighted reports no
    // change, so the chapter's storage, its undo and the document stay as they were.
    void highlightingAMirrorLeavesTheStorageAlone()
    {
        TextStorage storage{AttributedString(QStringLiteral("One wrnog word.\nAnd anothr one.\nFine."))};
        // Gives the storage an attribute, so that the comparison below covers formatting as well
        // as text.
        storage.addAttribute(QStringLiteral("mark"), Value(true), TextRange{0, 3});
        TextStorageMirror mirror(&storage);
        QTextDocument *document = mirror.document();
        // Setting a width and asking for the size lays the document out now, before the signals
        // and the revision are recorded, so that a first layout is not taken for the work of the
        // highlighter.
        document->setTextWidth(300);
        document->size();
        document->setModified(false);
        EditCounter counter;
        storage.addListener(&counter);
        const QString text = storage.string();
        const Attributes attributes = storage.attributesAtIndex(1);
        QSignalSpy change(document, &QTextDocument::contentsChange);
        QSignalSpy changed(document, &QTextDocument::contentsChanged);
        QSignalSpy modified(document, &QTextDocument::modificationChanged);
        // Recorded last, when the setup is done. Any change to the content would raise it, even
        // one that was undone afterwards.
        const int revision = document->revision();

        SpellHighlighter h(document);
        h.setLanguage(English);
        h.finishChecking();
        QCOMPARE(h.misspeltWords().size(), 2);
        // Takes one mark away, and turning off takes the other, so adding, dropping and clearing
        // marks have all happened before the comparisons.
        h.setKnownWords({QStringLiteral("wrnog")});
        h.finishChecking();
        h.setEnabled(false);

        QCOMPARE(counter.edits, 0);
        QCOMPARE(storage.string(), text);
        QCOMPARE(storage.attributesAtIndex(1), attributes);
        QCOMPARE(change.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(modified.count(), 0);
        QVERIFY(!document->isModified());
        QCOMPARE(document->revision(), revision);
        QCOMPARE(document->availableUndoSteps(), 0);

        // Typing into the mirror reaches the storage once, highlighting or not.
        h.setEnabled(true);
        h.finishChecking();
        // One key must give exactly one storage edit; a second would mean that the change had been
        // sent back or repeated on its way.
        type(document, 0, QStringLiteral("x"));
        QCOMPARE(counter.edits, 1);
        QCOMPARE(storage.string(), "x" + text);
        // The counter is declared after the storage and so is destroyed first; the storage must
        // not keep a pointer to it.
        storage.removeListener(&counter);
    }

    void aDocumentGoingFirstIsSafe()
    {
        auto *document = new QTextDocument;
        document->setPlainText(QStringLiteral("badd"));
        SpellHighlighter h(document);
        h.setLanguage(English);
        // Deleted while the check that setLanguage() began is still pending. The highlighter
        // outlives its document here, so the calls below, and its destructor, have to manage
        // without one: no slice to do and no marks.
        delete document;
        QVERIFY(!h.checkSlice());
        QCOMPARE(h.misspeltWords().size(), 0);
    }
};

// Unlike the sound tests these need a GUI application, because laying out a QTextDocument uses
// fonts.
QTEST_MAIN(TestSpellChecking)
#include "tst_spellchecking.moc"
