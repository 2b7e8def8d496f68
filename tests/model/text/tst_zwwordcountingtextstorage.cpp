/*
 * Checks a text storage that keeps a running word count, from construction through editing to
 * archiving and reading back. Most edit checks take the same path: build a storage, change its
 * characters, then compare the running count with the free function wordCount() applied to the
 * whole string, which serves as the reference. Notifications and key-value observers are attached
 * after construction, so that they hear only the edits under test. Storages read from an archive
 * are checked both alone and inside a ZWWordCountBatch, whose counts arrive only with finish().
 * The colour and font lookups are static and therefore shared by all tests, so they are cleared
 * after each one.
 */
#include "model/items/modelregistration.h"
#include "model/text/attributedstringutilities.h"
#include "model/text/zwwordcountbatch.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/dictionary.h"
#include "platform/notificationcenter.h"
#include "platform/richtext/textattachment.h"
#include "platform/text/wordboundaries.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qlry;

namespace {

// Counts the statistics notifications of one storage.
struct NotificationCount {
    // The callback captures this, so the object must stay where it was built: a copy or a move
    // would leave the callback writing to the old address. The storage passed here limits the
    // observer to that one sender.
    explicit NotificationCount(const Object *storage)
        : token(NotificationCenter::defaultCenter().addObserver(ZWTextStorageStatisticsDidChangeNotification, storage,
                                                                [this](const Notification &n) {
                                                                    ++count;
                                                                    info = n.userInfo;
                                                                }))
    {}
    // Members are initialised in the order they are declared. The count and the info come before
    // the token, so both are ready when the observer is registered.
    int count = 0;
    DictionaryRef info; // of the last one
    NotificationToken token;
};

} // namespace

// Qt Test finds the private slots by name. It runs a function that has a matching _data() function
// once per row, and each row builds its own storage, so rows do not depend on each other.
class TestWordCountingTextStorage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. A
    // failing QCOMPARE returns from the test at once, so a reset at the end of the test itself
    // could be skipped and leave its colours and font to the next test.
    void cleanup()
    {
        ZWWordCountingTextStorage::setStatusColorLookup({});
        ZWWordCountingTextStorage::setDefaultFontLookup({});
    }

    void construction()
    {
        const auto empty = ZWWordCountingTextStorage::make();
        QCOMPARE(empty->wordCount(), 0u);
        QCOMPARE(empty->previousWordCount(), 0u);
        QCOMPARE(empty->className(), QStringLiteral("ZWWordCountingTextStorage"));

        // The words are "Once", "upon", "a" and "time". The line break separates two of them, and
        // the runs of punctuation add nothing, which gives 4.
        const AttributedString text(QStringLiteral("Once upon\na time -- ... *"));
        QCOMPARE(ZWWordCountingTextStorage(text).wordCount(), 4u);
        // A given count is taken as it stands.
        QCOMPARE(ZWWordCountingTextStorage(text, 99).wordCount(), 99u);
        QCOMPARE(ZWWordCountingTextStorage(AttributedString(QStringLiteral(" -- ... * !"))).wordCount(), 0u);
    }

    // The chapter text is archived under its own class name and read back counted, without
    // the statistics notification that typing posts.
    void archivedUnderItsOwnName()
    {
        // Every test that reads an archive calls this first, so it runs several times in one
        // process and has to tolerate that.
        registerModelClasses();
        AttributedString text(QStringLiteral("Once upon a time\nthere was "));
        text.append(QStringLiteral("a storage"), {{QLRYtextStatusAttribute, Value("Draft")}});
        const auto original = ZWWordCountingTextStorage::make(text);
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(Value(original));
        // The search runs over the raw bytes, so both names must be stored as plain single-byte
        // text. The archive has to name the class itself and NSTextStorage as well.
        QVERIFY(bytes.contains("ZWWordCountingTextStorage"));
        QVERIFY(bytes.contains("NSTextStorage"));

        int notifications = 0;
        // The storage that reading will create does not exist yet, so the observer takes a null
        // sender and listens to them all. It is registered after the original was built and
        // archived, so only the reading can raise the number.
        NotificationToken token = NotificationCenter::defaultCenter().addObserver(
            ZWTextStorageStatisticsDidChangeNotification, nullptr, [&](const Notification &) { ++notifications; });
        const Result<Value> back = KeyedUnarchiver::unarchiveObjectWithData(bytes);
        QVERIFY2(back.ok(), qPrintable(back.errorString()));
        const auto storage = back->as<ZWWordCountingTextStorage>();
        QVERIFY(storage);
        QCOMPARE(notifications, 0);
        // Six words come from the first piece and two from the second. The space that ends the
        // first piece keeps "was" and "a" apart across the change of attributes.
        QCOMPARE(storage->wordCount(), 8u);
        // Reading does not pass for an edit from 0 to 8 words: the previous count stays at its
        // initial value.
        QCOMPARE(storage->previousWordCount(), 0u);
        QCOMPARE(storage->attributedString(), original->attributedString());
    }

    // A storage read from an archive keeps the text as read; its first edit builds the document
    // from it and counts, announces and stores like any other edit.
    void firstEditAfterReading()
    {
        registerModelClasses();
        // The text mixes two kinds of paragraph separator, the pair \r\n and U+2029, to show that
        // reading and editing keep them as they are instead of normalising them.
        AttributedString text(QStringLiteral("Once upon\r\na time"));
        text.append(QStringLiteral(" there\u2029was"), {{QLRYtextStatusAttribute, Value("Draft")}});
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(Value(ZWWordCountingTextStorage::make(text)));
        const Result<Value> back = KeyedUnarchiver::unarchiveObjectWithData(bytes);
        QVERIFY2(back.ok(), qPrintable(back.errorString()));
        const auto storage = back->as<ZWWordCountingTextStorage>();
        QVERIFY(storage);
        QVERIFY(!storage->isDocumentBuilt());
        QCOMPARE(storage->wordCount(), 6u);
        // Archiving the storage again must give the same bytes, separators included. The check
        // after it shows that neither counting nor archiving builds the document, so merely
        // opening and saving a text avoids that work.
        QCOMPARE(KeyedArchiver::archivedDataWithRootObject(Value(storage)), bytes);
        QVERIFY(!storage->isDocumentBuilt());

        NotificationCount notifications(storage.get());
        // "was" starts at 24, directly after U+2029, so the insertion falls at the start of the
        // last paragraph. The same change is made to the plain attributed string below, which then
        // serves as the expected result.
        const int at = int(text.string().indexOf(QStringLiteral("was")));
        storage->insertString(QStringLiteral("once "), at);
        QVERIFY(storage->isDocumentBuilt());
        text.replaceCharacters(TextRange{at, 0}, QStringLiteral("once "));
        QCOMPARE(storage->attributedString(), text);
        QCOMPARE(storage->wordCount(), 7u);
        QCOMPARE(notifications.count, 1);
        QCOMPARE(notifications.info->objectForKey(ZWTextStorageWordDifferenceKey).toInteger(), qint64(1));
        // An empty range at 24 reports the paragraph it lies in. That begins after U+2029 and runs
        // to the end of the text, here the 8 characters of "once was".
        QCOMPARE(storage->paragraphRangeForRange(TextRange{at, 0}), (TextRange{at, int(text.length()) - at}));
    }

    void batchCountsDecodedTextsOnThePool()
    {
        // Long texts (counted on the pool) and a short one (counted at once), in Latin prose,
        // Thai (dictionary segmentation) and mixed, read inside one batch.
        registerModelClasses();
        const QStringList texts = {
            QStringLiteral("It was the best of times, it was the worst of times. ").repeated(400),
            QStringLiteral("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e07\u0e48\u0e32\u0e22 nach M\u00fcnchen 3.5 ").repeated(600),
            QStringLiteral("short text here"),
        };
        // These storages are counted outside any batch and give the reference for the counts that
        // the batch delivers.
        ValueList originals;
        for (const QString &text : texts)
            originals.append(Value(ZWWordCountingTextStorage::make(AttributedString(text))));
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(Value(List::make(originals)));
        // Declared outside the block so that the storages live on after the batch has ended and
        // can be checked then.
        ListRef back;
        {
            // The reading call is not handed the batch, so the batch has to exist before the call
            // and stay alive through it. Once the block is left, current() is null again, as
            // checked at the end.
            ZWWordCountBatch batch;
            const Result<Value> read = KeyedUnarchiver::unarchiveObjectWithData(bytes);
            QVERIFY2(read.ok(), qPrintable(read.errorString()));
            back = read->toList();
            // The counts may be compared only after this call. A batch that ends without it leaves
            // the counts unset, as unfinishedBatchLeavesStoragesAlone() shows.
            batch.finish();
        }
        QCOMPARE(back->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const auto storage = back->at(i).as<ZWWordCountingTextStorage>();
            QCOMPARE(storage->wordCount(), originals.at(i).as<ZWWordCountingTextStorage>()->wordCount());
            QCOMPARE(storage->wordCount(), qlry::wordCount(texts.at(i)));
            // Guards against a match that means nothing: if both ways of counting gave 0, the two
            // comparisons above would still pass.
            QVERIFY(storage->wordCount() > 0);
        }
        QCOMPARE(ZWWordCountBatch::current(), nullptr);
    }

    void unfinishedBatchLeavesStoragesAlone()
    {
        // A reading that fails half-way: storages may be gone before the counts come back, or
        // the batch may end without finishing. Nothing is written to a dead storage.
        const QString text = QStringLiteral("word ").repeated(5000);
        auto kept = ZWWordCountingTextStorage::make();
        {
            ZWWordCountBatch batch;
            auto dropped = ZWWordCountingTextStorage::make();
            batch.count(*dropped, text);
            // The same text is queued for a storage that survives, to show that losing one storage
            // does not keep the others from getting their counts.
            batch.count(*kept, text);
            // The storage is released while its count is still outstanding. The batch was given a
            // reference to it and must notice by itself that the storage is gone.
            dropped.reset();
            batch.finish();
        }
        QCOMPARE(kept->wordCount(), 5000u);
        auto unfinished = ZWWordCountingTextStorage::make();
        {
            ZWWordCountBatch batch;
            batch.count(*unfinished, text);
        }
        // The text has 5000 words, but the batch went out of scope without finish(), so the count
        // stays at the 0 of an empty storage.
        QCOMPARE(unfinished->wordCount(), 0u);
    }

    // The change column holds the difference in words, not the total. Most rows sit at a place
    // where the edit joins or splits words, since counting only the inserted and removed
    // characters would go wrong there.
    void countsFollowEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("change");
        QTest::newRow("letter inside a word") << "one two three" << 5 << 0 << "x" << 0;
        QTest::newRow("letter at the end of a word") << "one two three" << 7 << 0 << "s" << 0;
        QTest::newRow("space inside a word") << "one two three" << 5 << 0 << " " << 1;
        // Replacing nothing for the space gives "onetwo three", so 3 words become 2 although no
        // word character was removed.
        QTest::newRow("deleting the only space") << "one two three" << 3 << 1 << "" << -1;
        QTest::newRow("deleting one of two spaces") << "one  two" << 3 << 1 << "" << 0;
        QTest::newRow("paste between spaces") << "one  two" << 4 << 0 << "red, green and blue" << 4;
        // The pasted text adds a, b, c and d. The empty paragraph between c and d adds nothing, so
        // the change is 4.
        QTest::newRow("paste with paragraphs") << "one  two" << 4 << 0 << "a b\nc\n\nd" << 4;
        QTest::newRow("deleting a line break joins") << "one\ntwo" << 3 << 1 << "" << -1;
        QTest::newRow("line break inside a word") << "onetwo" << 3 << 0 << "\n" << 1;
        QTest::newRow("replacing a word by punctuation") << "one two three" << 4 << 3 << "--" << -1;
        QTest::newRow("deleting everything") << "one two\nthree" << 0 << 13 << "" << -3;
        QTest::newRow("typing into an empty text") << "" << 0 << 0 << "w" << 1;
        // Only the digit is replaced, yet "1.b" counts as two words and "a.b" as one. The text
        // around an edit has to be counted again, because a character can change whether its
        // neighbours belong together.
        QTest::newRow("punctuation joins by segmentation") << "1.b" << 0 << 1 << "a" << -1;
    }
    void countsFollowEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(int, change);
        ZWWordCountingTextStorage storage{AttributedString(text)};
        // Has to be read before the edit: it is the base for the expected change and also the
        // value that previousWordCount() must report afterwards.
        const quint32 before = storage.wordCount();
        NotificationCount notes(&storage);
        storage.replaceCharactersInRange(TextRange{location, length}, replacement);
        QCOMPARE(int(storage.wordCount()) - int(before), change);
        QCOMPARE(storage.previousWordCount(), before);
        QCOMPARE(storage.wordCount(), qlry::wordCount(storage.string()));
        QCOMPARE(notes.count, 1);
        // What the edit changed travels with the notification.
        QVERIFY(notes.info);
        QCOMPARE(notes.info->objectForKey(ZWTextStorageWordDifferenceKey).toInteger(), qint64(change));
        // The character difference is the inserted length minus the removed one. Deleting the 13
        // characters of "one two\nthree" gives -13, and pasting "red, green and blue" gives 19.
        QCOMPARE(notes.info->objectForKey(ZWTextStorageCharacterDifferenceKey).toInteger(),
                 qint64(replacement.size()) - length);
    }

    // Random typing, deleting and pasting keep the running count equal to a full count.
    void runningCountStaysExact()
    {
        // The fixed seed repeats the same edits on every run, so a reported step can be
        // reproduced.
        QRandomGenerator rng(4711);
        // The pieces are chosen to join and split words in different ways: apostrophe, hyphen, a
        // decimal number, an accented letter, Han characters written without spaces, and text that
        // brings a line break.
        const QStringList pieces{QStringLiteral("a"),
                                 QStringLiteral(" "),
                                 QStringLiteral("word "),
                                 QStringLiteral("\n"),
                                 QStringLiteral("-"),
                                 QStringLiteral("'s"),
                                 QStringLiteral("3.5"),
                                 QStringLiteral("é"),
                                 QStringLiteral("\u6f22\u5b57"),
                                 QStringLiteral(" two words\nand more")};
        ZWWordCountingTextStorage storage{AttributedString(QStringLiteral("The start of a chapter.\nSecond line."))};
        for (int step = 0; step < 500; ++step) {
            const int n = storage.length();
            // The upper bound is exclusive, so n + 1 lets the location be the very end of the
            // text. It also keeps the call valid when the text is empty.
            const int loc = int(rng.bounded(n + 1));
            // About one step in three may delete, up to 8 characters. The limit n - loc keeps the
            // range inside the text; at the end it leaves bounded(1), which can only give 0.
            const int len = rng.bounded(3) == 0 ? int(rng.bounded(std::min(8, n - loc) + 1)) : 0;
            storage.replaceCharactersInRange(TextRange{loc, len}, pieces[int(rng.bounded(pieces.size()))]);
            // Compared after every step, so a failure names the first edit that went wrong and
            // prints the text it left behind.
            if (storage.wordCount() != qlry::wordCount(storage.string()))
                QFAIL(qPrintable(QStringLiteral("count drifted at step %1: %2").arg(step).arg(storage.string())));
        }
    }

    void longParagraphIsCountedInAWindow()
    {
        // One paragraph far longer than the recount window, edited near and far from its ends.
        QString text;
        // Each turn adds 6 characters, which makes 18000 characters without a line break.
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("word%1 ").arg(i % 10);
        ZWWordCountingTextStorage storage{AttributedString(text)};
        QCOMPARE(storage.wordCount(), 3000u);
        // The edits run one after another on the same storage, so their positions refer to the
        // text as already changed. The second one, for example, replaces the "y" that the first
        // put at 10003. The fourth uses the original size and so lands at 17997, shortly before
        // the end of a text that has grown to 18011.
        const QList<TextRange> edits{{10000, 0}, {10003, 1}, {5, 0}, {int(text.size()) - 3, 3}, {9000, 2000}};
        for (const TextRange &r : edits) {
            storage.replaceCharactersInRange(r, QStringLiteral(" x y"));
            QCOMPARE(storage.wordCount(), qlry::wordCount(storage.string()));
        }
        storage.replaceCharactersInRange(TextRange{4000, 4000}, QStringLiteral("\u6f22\u5b57\u6f22\u5b57"));
        QCOMPARE(storage.wordCount(), qlry::wordCount(storage.string()));

        // No white space anywhere near the edit: the whole paragraph is recounted.
        ZWWordCountingTextStorage unbroken{AttributedString(QString(6000, u'a') + QStringLiteral(" b"))};
        // The text starts as 2 words, the long run and "b". The space cuts the run in two and
        // gives 3, and removing it joins the halves again.
        unbroken.insertString(QStringLiteral(" "), 3000);
        QCOMPARE(unbroken.wordCount(), 3u);
        unbroken.deleteCharactersInRange(TextRange{3000, 1});
        QCOMPARE(unbroken.wordCount(), 2u);
    }

    void attributeEditsAreNotCounted()
    {
        ZWWordCountingTextStorage storage{AttributedString(QStringLiteral("one two"))};
        // A character edit comes first so that the two counts differ, 3 now and 2 before. If an
        // attribute edit were counted, the previous count would become 3 and the check below would
        // show it.
        storage.replaceCharactersInRange(TextRange{0, 0}, QStringLiteral("zero "));
        NotificationCount notes(&storage);
        storage.addAttribute(TextAttribute::Underline, 1, TextRange{0, 4});
        storage.setAttributes({}, TextRange{2, 3});
        storage.removeAttribute(TextAttribute::Underline, TextRange{0, 9});
        QCOMPARE(notes.count, 0);
        QCOMPARE(storage.wordCount(), 3u);
        QCOMPARE(storage.previousWordCount(), 2u);
        // An attributed paste is one character edit.
        storage.replaceCharactersInRange(
                TextRange{4, 0},
                AttributedString(QStringLiteral(" and a half"), {{TextAttribute::Underline, Value(1)}}));
        QCOMPARE(notes.count, 1);
        // The paste turns the text into "zero and a half one two". Text and attributes arrive
        // together but cause a single notification.
        QCOMPARE(storage.wordCount(), 6u);
    }

    void wordCountIsObservable()
    {
        auto storage = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("one")));
        QList<qint64> seen;
        FunctionObserver observer([&](const QString &, Object *o, const KeyValueChange &) {
            seen << o->valueForKey(QStringLiteral("wordCount")).toInteger();
        });
        storage->addObserver(&observer, QStringLiteral("wordCount"));
        storage->insertString(QStringLiteral(" two"), 3);
        storage->insertString(QStringLiteral("x"), 7); // same count: no announcement
        // A count set through its key is announced and kept as given, even though the text holds 2
        // words.
        storage->setValueForKey(10, QStringLiteral("wordCount"));
        QCOMPARE(seen, (QList<qint64>{2, 10}));
        // The storage was given only the observer's address. The observer is declared later and so
        // destroyed first, which is why it is taken off while both still exist.
        storage->removeObserver(&observer, QStringLiteral("wordCount"));
    }

    void rangeQueries_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("wordStart");
        QTest::addColumn<int>("wordEnd");
        // "alpha beta\ngamma, delta"; the forward boundary is where the next word begins, and
        // the stretch from the range's start counts whole.
        QTest::newRow("inside one word") << 7 << 1 << 1 << 6 << 11;
        // Characters 8 to 11 are "ta", the line break and "g". Each cut piece counts as a word,
        // which gives 2. The word range reaches back to the start of "beta" at 6 and forward past
        // "gamma, " to 18.
        QTest::newRow("from inside a word") << 8 << 4 << 2 << 6 << 18;
        QTest::newRow("across the line break") << 3 << 10 << 3 << 0 << 18;
        QTest::newRow("empty range") << 3 << 0 << 0 << 0 << 6;
        QTest::newRow("not found") << int(TextRange::NotFound) << 0 << 0 << int(TextRange::NotFound)
                                   << int(TextRange::NotFound);
    }
    void rangeQueries()
    {
        QFETCH(int, location);
        QFETCH(int, length);
        const ZWWordCountingTextStorage storage{AttributedString(QStringLiteral("alpha beta\ngamma, delta"))};
        QTEST(int(storage.wordCountForRange(TextRange{location, length})), "count");
        const TextRange w = storage.wordRangeForCharRange(TextRange{location, length});
        QTEST(w.location, "wordStart");
        // A range that is not found has no meaningful end, so only its location is compared.
        if (!w.isNotFound())
            QTEST(w.end(), "wordEnd");
    }

    void reportedAttributes()
    {
        // A status without a colour gives an invalid QColor, which the storage must take as no
        // background at all.
        ZWWordCountingTextStorage::setStatusColorLookup(
                [](const QString &status) { return status == QLatin1String("Draft") ? QColor(Qt::yellow) : QColor(); });
        ZWWordCountingTextStorage::setDefaultFontLookup([] { return Font{QStringLiteral("Georgia"), 0}; });
        const Font helvetica{QStringLiteral("Helvetica"), 14};
        // The runs start at 0, 7, 13, 17 and 24. The indexes used below, 2, 8, 14, 20 and 28, each
        // fall inside a different one.
        AttributedString text(QStringLiteral("nofont "), {{TextAttribute::Underline, Value(1)}});
        text.append(QStringLiteral("draft "),
                    {{TextAttribute::Font, Value(helvetica)},
                     {QLRYtextStatusAttribute, QStringLiteral("Draft")},
                     {TextAttribute::BackgroundColor, Value(QColor(Qt::blue))}});
        text.append(QStringLiteral("gone"),
                    {{TextAttribute::Font, Value(helvetica)}, {QLRYtextStatusAttribute, QStringLiteral("Removed")}});
        text.append(QStringLiteral(" marked"), {{QLRYtextStatusAttribute, QStringLiteral("Draft")}});
        text.append(QStringLiteral(" linked"), {{TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org")))},
                                                {TextAttribute::Underline, Value(1)}});
        ZWWordCountingTextStorage storage(text);

        // No font: only the default font is reported (and a link), the run's other attributes are not.
        TextRange r;
        QCOMPARE(storage.attributesAtIndex(2, &r),
                 (Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("Georgia"), 0})}}));
        QCOMPARE(r, (TextRange{0, 7}));
        // A known status shows its colour in place of a stored background.
        QCOMPARE(storage.attributesAtIndex(8).value(TextAttribute::BackgroundColor).toColor(), QColor(Qt::yellow));
        // The yellow is only put in when attributes are reported. The stored blue stays, and the
        // comparison of the whole text at the end confirms that no substitute was written back.
        QCOMPARE(storage.storedAttributesAtIndex(8).value(TextAttribute::BackgroundColor).toColor(), QColor(Qt::blue));
        // A status that is not in the list shows none.
        QVERIFY(!storage.attributesAtIndex(14).contains(TextAttribute::BackgroundColor));
        // A marked run without a font shows the default font and its status's colour.
        QCOMPARE(storage.attributesAtIndex(20),
                 (Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("Georgia"), 0})},
                             {TextAttribute::BackgroundColor, Value(QColor(Qt::yellow))}}));
        // A link stays, so that it still shows and can be clicked.
        QCOMPARE(storage.attributesAtIndex(28),
                 (Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("Georgia"), 0})},
                             {TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org")))}}));
        // The index just past the last character is allowed and gives no attributes, not even the
        // default font.
        QVERIFY(storage.attributesAtIndex(storage.length()).isEmpty());
        QCOMPARE(storage.attributedString(), text);

        // With the lookup cleared, the font falls back to a built-in one.
        ZWWordCountingTextStorage::setDefaultFontLookup({});
        QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (Font{QStringLiteral("Courier"), 12}));
    }

    void strayAttachmentsAreRemoved()
    {
        const auto att = TextAttachment::make(QStringLiteral("a.png"), QByteArray());
        const Attributes withAttachment{{TextAttribute::Attachment, Value(att)}, {TextAttribute::Underline, Value(1)}};
        // The attachment character sits at index 2 of 5, with plain letters on both sides.
        ZWWordCountingTextStorage storage{
                AttributedString(QStringLiteral("ab") + QChar(AttachmentCharacter) + QStringLiteral("cd"))};
        // The attribute given to a whole range stays only on the attachment character.
        storage.setAttributes(withAttachment, TextRange{0, 5});
        QVERIFY(!storage.storedAttributesAtIndex(0).contains(TextAttribute::Attachment));
        QVERIFY(storage.storedAttributesAtIndex(0).contains(TextAttribute::Underline));
        QCOMPARE(storage.storedAttributesAtIndex(2).value(TextAttribute::Attachment).as<TextAttachment>(), att);
        QVERIFY(!storage.storedAttributesAtIndex(4).contains(TextAttribute::Attachment));
        // Text typed after the attachment inherits its attributes but not the attachment.
        storage.insertString(QStringLiteral("x"), 3);
        QVERIFY(!storage.storedAttributesAtIndex(3).contains(TextAttribute::Attachment));
        QVERIFY(storage.storedAttributesAtIndex(3).contains(TextAttribute::Underline));
        // Attachments are never added to an attachment character that has none.
        storage.insertString(QString(QChar(AttachmentCharacter)), 0);
        // The new character has no attachment of its own and must not take one from the text
        // around it. A stray attachment is only ever removed.
        QVERIFY(!storage.storedAttributesAtIndex(0).contains(TextAttribute::Attachment));
    }

    void equalityIsIdentity()
    {
        const auto a = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("same")));
        const auto b = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("same")));
        // Both storages have the same text and count but are still unequal. To compare contents,
        // compare attributedString(), as the archive tests do.
        QVERIFY(!a->isEqual(*b));
        QVERIFY(a->isEqual(*a));
        QVERIFY(Value(a) != Value(b));
    }

    void stringUtilities_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exists");
        // "plain linked plain", link on 6..12
        QTest::newRow("over the link") << 0 << 18 << true;
        // The link ends before 12, so 11 is the last position that can still find it. The next row
        // stops at 6 and just misses the first linked character.
        QTest::newRow("last character of it") << 11 << 1 << true;
        QTest::newRow("before it") << 0 << 6 << false;
        // The location lies inside the link, but an empty range covers no character and so finds
        // nothing.
        QTest::newRow("empty") << 7 << 0 << false;
        QTest::newRow("not found") << int(TextRange::NotFound) << 3 << false;
        // The text has 18 characters. A range that lies wholly outside it is answered with false.
        QTest::newRow("past the end") << 30 << 3 << false;
    }
    void stringUtilities()
    {
        QFETCH(int, location);
        QFETCH(int, length);
        AttributedString s(QStringLiteral("plain linked plain"));
        s.addAttribute(TextAttribute::Link, QUrl(QStringLiteral("https://example.org")), TextRange{6, 6});
        QTEST(AttributedStringUtilities::attributeExistsInRange(s, TextAttribute::Link, TextRange{location, length}),
              "exists");
        // The link starts and ends at word boundaries and does not affect the count, which is the
        // same for every row.
        QCOMPARE(AttributedStringUtilities::QLRYwordCount(s), 3u);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestWordCountingTextStorage)
#include "tst_zwwordcountingtextstorage.moc"
