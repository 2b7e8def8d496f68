/*
 * Checks the text storage against known texts, ranges and a plain attributed string that serves as
 * the model of right behaviour. Reads are compared before and after the storage builds its
 * document, and random edits are applied to storage and model alike, with text and runs compared
 * after each step. A recording listener and a storage subclass with a display-only attribute watch
 * the other side: what is announced, in which order, and what is kept. Tests with a _data partner
 * run once for each row it adds.
 */
#include "platform/richtext/textstorage.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qlry;

namespace {

const Attributes Red{{TextAttribute::ForegroundColor, Value(QColor(Qt::red))}};
const Attributes Blue{{TextAttribute::ForegroundColor, Value(QColor(Qt::blue))}};
const Attributes Under{{TextAttribute::Underline, Value(1)}};

// Keeps each announced edit in order of arrival. A test can set onEdit to act on the storage from
// inside the announcement, which is how removal and editing during a pass are tried.
struct Recorder : TextStorageListener {
    QList<TextStorageEdit> edits;
    bool destroyed = false;
    std::function<void(TextStorage &)> onEdit;
    void textStorageDidProcessEditing(TextStorage &s, const TextStorageEdit &e) override
    {
        // Recorded before the callback runs, so an edit made from onEdit is listed after the one
        // that led to it, even if its announcement arrives nested in this call.
        edits << e;
        if (onEdit)
            onEdit(s);
    }
    void textStorageWillBeDestroyed(TextStorage &) override { destroyed = true; }
};

// Reports a display-only attribute and counts the passes whose attributes it fixed.
class DisplayStorage : public TextStorage
{
public:
    using TextStorage::TextStorage;
    Attributes attributesAtIndex(int index, TextRange *effectiveRange = nullptr) const override
    {
        Attributes a = TextStorage::attributesAtIndex(index, effectiveRange);
        // At the end of the text there is no character to decorate, so the base answer is returned
        // as it is. The effective range is also the base's, as the added attribute is the same on
        // every character.
        if (index < length())
            a.insert(QStringLiteral("shown"), true);
        return a;
    }
    QList<TextRange> fixed;

protected:
    // Only notes the range and changes no attributes, so the size of the list equals the number of
    // calls.
    void fixAttributesInRange(TextRange range) override { fixed << range; }
};

AttributedString sample(const QString &text)
{
    // Alternating runs of three characters, so that edits cross run and paragraph boundaries.
    AttributedString s;
    // The run number i / 3 picks the attributes in turn: characters 0 to 2 are red, 3 to 5 plain,
    // 6 to 8 underlined, 9 to 11 red again. The last run may be shorter, and an empty text gives
    // no runs.
    for (int i = 0; i < text.size(); i += 3)
        s.append(text.mid(i, 3), (i / 3) % 3 == 0 ? Red : (i / 3) % 3 == 1 ? Attributes{} : Under);
    return s;
}

} // namespace

class TestTextStorage : public QObject
{
    Q_OBJECT

private slots:
    // Equality goes by content, not by identity or exact type: the number 1 equals true, and a
    // copied attribute set equals its source.
    void valuesCompareInsideVariants()
    {
        // The backing document compares formats through QVariant; values must compare as values.
        QCOMPARE(QVariant::fromValue(Value(1)), QVariant::fromValue(Value(true)));
        // The unequal pair is needed too: a comparison that called everything equal would pass the
        // other two checks.
        QVERIFY(QVariant::fromValue(Value(QStringLiteral("a"))) != QVariant::fromValue(Value(QStringLiteral("b"))));
        QCOMPARE(QVariant::fromValue(Red), QVariant::fromValue(Attributes(Red)));
    }

    // The rows cover breaks of one and two characters, characters that look like breaks but must
    // stay in the paragraph, and the empty text. The long row repeats seven characters 900 times,
    // which puts 6300 characters before its only paragraph break.
    void textRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("one two three");
        QTest::newRow("line breaks of every kind")
                << QStringLiteral("a\nb\r\nc\rd") + QChar(0x2029) + QStringLiteral("e");
        QTest::newRow("soft break and tab stay characters")
                << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\tc");
        QTest::newRow("empty paragraphs and trailing break") << QStringLiteral("\n\na\n\n");
        QTest::newRow("attachment and surrogates")
                << QStringLiteral("x") + QChar(AttachmentCharacter) + QStringLiteral("\U0001F600y");
        // Parts of a long paragraph are read without copying all of it.
        QTest::newRow("long paragraph") << (QStringLiteral("ab") + QChar(AttachmentCharacter) + QChar(0x2028)
                                            + QStringLiteral("\tc "))
                                                   .repeated(900)
                        + QStringLiteral("\r\nend");
    }
    void textRoundTrips()
    {
        QFETCH(QString, text);
        const AttributedString source = sample(text);
        // Constructing the storage must not build the document; the first round below expects
        // isDocumentBuilt() to be false.
        TextStorage storage(source);
        // Answered from the text as given, then from the document built from it: the same.
        for (const bool built : {false, true}) {
            // The call to document() is what builds it, so the unbuilt round has to come first.
            if (built)
                QVERIFY(storage.document());
            QCOMPARE(storage.isDocumentBuilt(), built);
            QCOMPARE(storage.length(), text.size());
            QCOMPARE(storage.string(), text);
            QCOMPARE(storage.attributedString(), source);
            // Short texts end inside this range, and the empty one ends before it starts. The
            // storage must cut the range just as the attributed string does.
            QCOMPARE(storage.attributedSubstring(TextRange{1, 5}), source.substring(TextRange{1, 5}));
            QList<QPair<TextRange, Attributes>> runs, expectedRuns;
            // Starting at 1 with the full length, the range reaches one past the end: for 13
            // characters it asks for 1 to 13 while the last index is 12. Both sides must report
            // the same clipped runs.
            storage.enumerateRuns(TextRange{1, int(text.size())}, [&](TextRange r, const Attributes &a) { runs.append({r, a}); });
            source.enumerateRuns(TextRange{1, int(text.size())}, [&](TextRange r, const Attributes &a) { expectedRuns.append({r, a}); });
            QCOMPARE(runs, expectedRuns);
            for (int i = 0; i < text.size(); ++i) {
                QCOMPARE(storage.characterAtIndex(i), text[i]);
                // At the last index only one character is left, and mid() returns just that one.
                QCOMPARE(storage.substring(TextRange{i, 2}), text.mid(i, 2));
            }
            // Reading must leave the state alone. If any of the calls above built the document,
            // the first round would no longer test the unbuilt path.
            QCOMPARE(storage.isDocumentBuilt(), built);
        }
        // Filling an empty storage through the setter must give the same result as passing the
        // text to the constructor.
        TextStorage copy;
        copy.setAttributedString(source);
        QCOMPARE(copy.attributedString(), source);
    }

    // The same random edits on a storage and on a plain attributed string give the same text
    // and runs after every step: characters, line breaks and attributes survive every edit.
    void editsMatchAttributedString_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {20261218u, 1u, 77u, 4242u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void editsMatchAttributedString()
    {
        QFETCH(quint32, seed);
        // A fixed seed gives the same sequence of edits on each run, so a failing step can be
        // reached again.
        QRandomGenerator rng(seed);
        // Both \r and \n are included, so an edit can join them into one two-character break or
        // split such a pair.
        const QString alphabet = QStringLiteral("ab \n\r") + QChar(0x2029) + QChar(AttachmentCharacter);
        const QList<Attributes> palette{{}, Red, Blue, Under};
        AttributedString expected = sample(QStringLiteral("abc def\nghi\r\njkl"));
        TextStorage storage(expected);
        for (int step = 0; step < 400; ++step) {
            const int n = expected.length();
            // The bound n + 1 allows loc == n, which appends. The length is then limited to what
            // remains, so r stays inside the text: with n = 10 and loc = 8, len is 0 to 2.
            const int loc = int(rng.bounded(n + 1));
            const int len = int(rng.bounded(std::min(6, n - loc) + 1));
            const TextRange r{loc, len};
            switch (rng.bounded(5)) {
            case 0:
            case 1: {
                QString t;
                // The text has 0 to 4 characters. An empty one makes this a deletion, or no change
                // at all when r is empty too.
                for (int k = int(rng.bounded(5)); k > 0; --k)
                    t += alphabet[int(rng.bounded(alphabet.size()))];
                expected.replaceCharacters(r, t);
                storage.replaceCharactersInRange(r, t);
                break;
            }
            case 2: {
                const AttributedString piece = sample(QStringLiteral("x\ny z"));
                expected.replaceCharacters(r, piece);
                storage.replaceCharactersInRange(r, piece);
                break;
            }
            case 3: {
                const Attributes &a = palette[int(rng.bounded(palette.size()))];
                expected.addAttributes(a, r);
                storage.addAttributes(a, r);
                break;
            }
            default:
                expected.removeAttribute(TextAttribute::ForegroundColor, r);
                storage.removeAttribute(TextAttribute::ForegroundColor, r);
                break;
            }
            QCOMPARE(storage.string(), expected.string());
            // Compared by hand instead of with QCOMPARE so that the failure names the step, which
            // together with the seed locates the edit.
            if (storage.attributedString() != expected)
                QFAIL(qPrintable(QStringLiteral("runs differ after step %1").arg(step)));
        }
    }

    void effectiveRanges()
    {
        // Red over "ab\ncd" and beyond: runs stop at line breaks, one attribute does not.
        AttributedString s(QStringLiteral("ab\ncd"), Red);
        // The text is now "ab\ncdef": red over 0 to 4, underlined over 5 and 6, seven characters
        // in all.
        s.append(QStringLiteral("ef"), Under);
        TextStorage storage(s);
        TextRange r;
        QCOMPARE(storage.attributesAtIndex(1, &r), Red);
        // The inner parentheses are needed: the macro would otherwise split its arguments at the
        // comma inside the braces.
        QCOMPARE(r, (TextRange{0, 2}));
        QCOMPARE(storage.attributesAtIndex(2, &r), Red);
        QCOMPARE(r, (TextRange{2, 1}));
        QCOMPARE(storage.attributesAtIndex(3, &r), Red);
        QCOMPARE(r, (TextRange{3, 2}));
        QVERIFY(storage.attributeAtIndex(TextAttribute::ForegroundColor, 1, &r).isSomething());
        QCOMPARE(r, (TextRange{0, 5}));
        // The last argument limits the search. Red runs over 0 to 4, but only its part within 2
        // and 3 is reported.
        storage.attributeAtIndex(TextAttribute::ForegroundColor, 4, &r, TextRange{2, 2});
        QCOMPARE(r, (TextRange{2, 2}));
        // A missing attribute has a range as well: the longest stretch without it, here the two
        // underlined characters.
        QVERIFY(storage.attributeAtIndex(TextAttribute::ForegroundColor, 6, &r).isNothing());
        QCOMPARE(r, (TextRange{5, 2}));
        // Index 7 equals the length. It is a valid question, answered with no attributes and an
        // empty range at the end.
        QVERIFY(storage.attributesAtIndex(7, &r).isEmpty());
        QCOMPARE(r, (TextRange{7, 0}));

        QList<TextRange> runs;
        storage.enumerateRuns(TextRange{1, 6}, [&](TextRange run, const Attributes &) { runs << run; });
        // Enumeration, unlike attributesAtIndex, does not stop at the line break at 2: the red run
        // comes as one piece, cut only by the start of the range.
        QCOMPARE(runs, (QList<TextRange>{{1, 4}, {5, 2}}));
        QCOMPARE(storage.paragraphRangeForRange(TextRange{1, 0}), (TextRange{0, 3}));
        // A paragraph includes its break, so an empty range at 1 gives 0 to 2. The range 1 to 3
        // touches "c" in the second paragraph, so both are returned whole.
        QCOMPARE(storage.paragraphRangeForRange(TextRange{1, 3}), (TextRange{0, 7}));
    }

    void insertedTextTakesNeighbouringAttributes_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("red");
        // "aaa" red, "bbb" plain.
        QTest::newRow("after red") << 3 << 0 << true;
        QTest::newRow("at start") << 0 << 0 << true;
        // Replaced text hands on the attributes of its own first character: the X at 3 turns out
        // plain although the character before it is red. Only a pure insertion looks to the
        // character before, or at the start to the one after.
        QTest::newRow("over plain") << 3 << 2 << false;
        QTest::newRow("at end") << 6 << 0 << false;
    }
    void insertedTextTakesNeighbouringAttributes()
    {
        QFETCH(int, location);
        QFETCH(int, length);
        AttributedString s(QStringLiteral("aaa"), Red);
        s.append(QStringLiteral("bbb"), {});
        TextStorage storage(s);
        storage.replaceCharactersInRange(TextRange{location, length}, QStringLiteral("X\nY"));
        // Checks the Y and then the line break before it: the attributes must reach across the new
        // paragraph boundary and also sit on the break itself.
        QTEST(storage.attributesAtIndex(location + 2).contains(TextAttribute::ForegroundColor), "red");
        QTEST(storage.attributesAtIndex(location + 1).contains(TextAttribute::ForegroundColor), "red");
    }

    void passesAnnounceOnceWithTheUnion()
    {
        DisplayStorage storage(AttributedString(QStringLiteral("0123456789")));
        Recorder rec;
        storage.addListener(&rec);

        storage.replaceCharactersInRange(TextRange{2, 3}, QStringLiteral("X"));
        QCOMPARE(rec.edits.size(), 1);
        QCOMPARE(rec.edits[0].mask, TextStorage::EditedCharacters);
        // The range is in the new text, where one X stands for three characters: it covers one
        // character, and the length changes by 1 - 3 = -2.
        QCOMPARE(rec.edits[0].range, (TextRange{2, 1}));
        QCOMPARE(rec.edits[0].changeInLength, -2);
        QCOMPARE(storage.fixed, (QList<TextRange>{{2, 1}}));

        rec.edits.clear();
        storage.beginEditing();
        storage.insertString(QStringLiteral("ab"), 0); // "ab01X56789"
        storage.addAttribute(TextAttribute::Underline, 1, TextRange{7, 2});
        storage.deleteCharactersInRange(TextRange{3, 1}); // "ab0X56789"
        QVERIFY(rec.edits.isEmpty());
        storage.endEditing();
        QCOMPARE(rec.edits.size(), 1);
        QCOMPARE(rec.edits[0].mask, TextStorage::EditedCharacters | TextStorage::EditedAttributes);
        // The insertion marks 0 to 1 and the underline extends that to 0 to 8, nine characters.
        // The deletion at 3 lies inside and takes one away, leaving eight. The length changes by
        // +2 - 1 = 1.
        QCOMPARE(rec.edits[0].range, (TextRange{0, 8}));
        QCOMPARE(rec.edits[0].changeInLength, 1);
        // One call from the first pass and one from the whole group: attributes are fixed once per
        // pass, not once per edit.
        QCOMPARE(storage.fixed.size(), 2);

        // Attribute edits announce attributes only; an empty range announces nothing.
        rec.edits.clear();
        storage.setAttributes(Red, TextRange{1, 2});
        storage.setAttributes(Red, TextRange{1, 0});
        QCOMPARE(rec.edits.size(), 1);
        QCOMPARE(rec.edits[0].mask, TextStorage::EditedAttributes);
        QCOMPARE(rec.edits[0].changeInLength, 0);
        // An unbalanced end is ignored.
        storage.endEditing();
        QVERIFY(!storage.isEditing());
    }

    void displayAttributesAreNeverStored()
    {
        DisplayStorage storage(AttributedString(QStringLiteral("abc"), Red));
        QVERIFY(storage.attributeAtIndex(QStringLiteral("shown"), 1).toBool());
        // The stored lookup bypasses the subclass's override, while attributeAtIndex goes through
        // it. Saving or copying must use the stored side, or display attributes would end up in
        // the text.
        QVERIFY(storage.storedAttributeAtIndex(QStringLiteral("shown"), 1).isNothing());
        QCOMPARE(storage.attributedString(), AttributedString(QStringLiteral("abc"), Red));
        QVERIFY(storage.displayAttributedSubstring(TextRange{0, 3})
                        .attributesAtIndex(2)
                        .contains(QStringLiteral("shown")));
    }

    void listenersComeAndGo()
    {
        // Held by pointer so that the storage can be destroyed while the recorders are still there
        // to be told.
        auto storage = std::make_unique<TextStorage>(AttributedString(QStringLiteral("abc")));
        Recorder first, second;
        auto third = std::make_unique<Recorder>();
        storage->addListener(&first);
        storage->addListener(&second);
        storage->addListener(third.get());
        storage->addListener(&first); // once only
        // A listener that takes another away while being told: the removed one hears nothing.
        first.onEdit = [&](TextStorage &s) { s.removeListener(&second); };
        // Listeners are told in the order they were added: first removes second before its turn
        // comes, and third must still be reached.
        storage->insertString(QStringLiteral("x"), 0);
        QCOMPARE(first.edits.size(), 1);
        QCOMPARE(second.edits.size(), 0);
        QCOMPARE(third->edits.size(), 1);
        third.reset(); // a destroyed listener unregisters itself
        // The callback of first runs again here and removes a listener that is already gone, which
        // must do no harm.
        storage->insertString(QStringLiteral("y"), 0);
        QCOMPARE(first.edits.size(), 2);
        storage.reset();
        QVERIFY(first.destroyed);
        // Once removed, a listener is not told of the destruction either.
        QVERIFY(!second.destroyed);
    }

    void editsFromListenersAreProcessedToo()
    {
        TextStorage storage(AttributedString(QStringLiteral("abc")));
        Recorder rec;
        storage.addListener(&rec);
        bool once = true;
        rec.onEdit = [&](TextStorage &s) {
            // The flag is cleared before the edit is made, because that edit calls this function
            // again; otherwise each announcement would cause another without end.
            if (std::exchange(once, false))
                s.addAttribute(TextAttribute::Underline, 1, TextRange{0, 1});
        };
        storage.insertString(QStringLiteral("x"), 3);
        // The insertion is announced first, then the underline as an edit of its own, not merged
        // into the first.
        QCOMPARE(rec.edits.size(), 2);
        QCOMPARE(rec.edits[1].mask, TextStorage::EditedAttributes);
        QVERIFY(storage.attributesAtIndex(0).contains(TextAttribute::Underline));
    }

    void keyValueAccess()
    {
        auto storage = std::make_shared<TextStorage>(AttributedString(QStringLiteral("abc")));
        QCOMPARE(storage->className(), QStringLiteral("TextStorage"));
        QCOMPARE(storage->valueForKey(QStringLiteral("string")).toString(), QStringLiteral("abc"));
        QCOMPARE(storage->valueForKey(QStringLiteral("length")).toInt(), 3);
    }
};

// Runs on a core application without a GUI, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestTextStorage)
#include "tst_textstorage.moc"
