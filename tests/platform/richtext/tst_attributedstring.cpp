/*
 * Checks how AttributedString keeps its runs through edits, lookups, substrings and appends, and
 * how attachments compare and decode. The editing rows start from one string of nine characters
 * and are judged by text and by shape, so a run left split or wrongly merged fails even where the
 * text is right. Qt Test calls edits once for each row that edits_data adds. Ranges are a location
 * and a length, counted in characters of the whole string.
 */
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textattachment.h"

#include <QBuffer>
#include <QTest>

using namespace qlry;

namespace {

// Red and Bold set different attributes, so adding one to a run that has the other leaves both.
const Attributes Red{{TextAttribute::ForegroundColor, Value(QColor(Qt::red))}};
const Attributes Bold{{TextAttribute::Font, Value(Font{QStringLiteral("Helvetica-Bold"), 12})}};

// "plain" + "red" + "plain": the fixture most operations start from.
AttributedString fixture()
{
    // Indexes 0 to 2 are plain, 3 to 5 red and 6 to 8 plain; the locations in the tests below
    // count on this.
    AttributedString s(QStringLiteral("aaa"));
    s.append(AttributedString(QStringLiteral("bbb"), Red));
    s.append(AttributedString(QStringLiteral("ccc")));
    return s;
}

// A compact picture of the runs: "3:{}|3:{NSColor}|3:{}".
QString shape(const AttributedString &s)
{
    // Only attribute names are shown, not values, so two neighbouring runs in different colours
    // would look alike but still count as two parts. The names come in the order keys() gives, and
    // the expected strings depend on it.
    QStringList parts;
    for (const auto &run : s.runs())
        parts << QStringLiteral("%1:{%2}").arg(run.length).arg(run.attributes.keys().join(u','));
    return parts.join(u'|');
}

} // namespace

class TestAttributedString : public QObject
{
    Q_OBJECT

private slots:
    void edits_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedShape");
        // These values travel as plain numbers and must stay in step with cases 0 to 3 in edits,
        // which cannot see the enum.
        enum { Replace, SetRed, AddBold, RemoveColor };
        // Inserted text takes the attributes of the first replaced character, or of the one
        // before an insertion point, or of the one after it at the very start.
        QTest::newRow("insert after red") << int(Replace) << 6 << 0 << "X"
                                          << "aaabbbXccc"
                                          << "3:{}|4:{NSColor}|3:{}";
        QTest::newRow("insert at start") << int(Replace) << 0 << 0 << "X"
                                         << "Xaaabbbccc"
                                         << "4:{}|3:{NSColor}|3:{}";
        // The range covers "bbb" and the first "c". Its first character is red, so both new
        // letters are red, and two plain ones remain.
        QTest::newRow("replace over red start") << int(Replace) << 3 << 4 << "XY"
                                                << "aaaXYcc"
                                                << "3:{}|2:{NSColor}|2:{}";
        QTest::newRow("delete red merges plain") << int(Replace) << 3 << 3 << ""
                                                 << "aaaccc"
                                                 << "6:{}";
        // The range would end at 58, but the text ends at 9, so only the last character goes.
        QTest::newRow("range clamped at end") << int(Replace) << 8 << 50 << ""
                                              << "aaabbbcc"
                                              << "3:{}|3:{NSColor}|2:{}";
        QTest::newRow("set red bridging") << int(SetRed) << 2 << 6 << ""
                                          << "aaabbbccc"
                                          << "2:{}|6:{NSColor}|1:{}";
        QTest::newRow("set red everywhere is one run") << int(SetRed) << 0 << 9 << ""
                                                       << "aaabbbccc"
                                                       << "9:{NSColor}";
        // Characters 4 to 6 are the last two red ones and the first plain one after them. The red
        // run splits after its first letter, and the plain one gains a font without a colour.
        QTest::newRow("add bold keeps colour") << int(AddBold) << 4 << 3 << ""
                                               << "aaabbbccc"
                                               << "3:{}|1:{NSColor}|2:{NSColor,NSFont}|1:{NSFont}|2:{}";
        QTest::newRow("remove colour merges") << int(RemoveColor) << 0 << 9 << ""
                                              << "aaabbbccc"
                                              << "9:{}";
        QTest::newRow("empty range does nothing") << int(SetRed) << 1 << 0 << ""
                                                  << "aaabbbccc"
                                                  << "3:{}|3:{NSColor}|3:{}";
    }
    void edits()
    {
        QFETCH(int, op);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, text);
        AttributedString s = fixture();
        const TextRange r{location, length};
        switch (op) {
        case 0: s.replaceCharacters(r, text); break;
        case 1: s.setAttributes(Red, r); break;
        case 2: s.addAttributes(Bold, r); break;
        case 3: s.removeAttribute(TextAttribute::ForegroundColor, r); break;
        }
        QTEST(s.string(), "expectedText");
        QTEST(shape(s), "expectedShape");
    }

    void lookupsAndRanges()
    {
        AttributedString s = fixture();
        // Ends inside the red run, so the string now has four runs: underlined, red and
        // underlined, red, plain.
        s.addAttribute(TextAttribute::Underline, 1, TextRange{0, 4});
        TextRange r;
        QCOMPARE(s.attributesAtIndex(4, &r).value(TextAttribute::Underline).toInt(), 0);
        // attributesAtIndex reports the run itself: from 4, where the underline stops, to the end
        // of the red.
        QCOMPARE(r, (TextRange{4, 2}));
        // One attribute's range spans the runs that share its value.
        QVERIFY(s.attributeAtIndex(TextAttribute::ForegroundColor, 5, &r).isSomething());
        QCOMPARE(r, (TextRange{3, 3}));
        QVERIFY(s.attributeAtIndex(TextAttribute::Underline, 1, &r).isSomething());
        QCOMPARE(r, (TextRange{0, 4}));
        QVERIFY(s.attributeAtIndex(TextAttribute::Underline, 7, &r).isNothing());
        // A missing attribute has a range as well: 4 to 8 lack the underline, across the border
        // between red and plain.
        QCOMPARE(r, (TextRange{4, 5}));
        // Past the end: nothing, and an empty range at the end.
        QVERIFY(s.attributesAtIndex(9, &r).isEmpty());
        QCOMPARE(r, (TextRange{9, 0}));
        QVERIFY(s.attributesAtIndex(-1).isEmpty());
    }

    void substringsRunsAndEquality()
    {
        const AttributedString s = fixture();
        const AttributedString sub = s.substring(TextRange{2, 5});
        QCOMPARE(sub.string(), QStringLiteral("abbbc"));
        QCOMPARE(shape(sub), QStringLiteral("1:{}|3:{NSColor}|1:{}"));

        QList<TextRange> seen;
        // Runs are clipped to the range asked for, but their locations still count from the start
        // of the string: 1 to 2 and 3 to 4.
        s.enumerateRuns(TextRange{1, 4}, [&](TextRange r, const Attributes &) { seen << r; });
        QCOMPARE(seen, (QList<TextRange>{{1, 2}, {3, 2}}));

        // Built differently, equal by content; appending equal runs merges them.
        AttributedString other(QStringLiteral("aaa"));
        other.append(QStringLiteral("bb"), Red);
        other.append(QStringLiteral("b"), Red);
        other.append(QStringLiteral("ccc"), {});
        QCOMPARE(other, s);
        other.addAttribute(TextAttribute::Underline, 1, TextRange{8, 1});
        QVERIFY(other != s);

        AttributedString self = s;
        // The source is the very string being changed, so its runs must be read before they are
        // altered. Three runs and three make five, because the plain ones at the join merge.
        self.append(self);
        QCOMPARE(self.string(), s.string() + s.string());
        QCOMPARE(self.runs().size(), 5);
    }

    void objectsCompareByIdentity()
    {
        // Two attachments of the same file are distinct runs; the same one twice is one run.
        const auto a = TextAttachment::make(QStringLiteral("a.png"), QByteArray("x"));
        // The same name and bytes as a, yet another object, and this is what keeps the two
        // characters in separate runs.
        const auto b = TextAttachment::make(QStringLiteral("a.png"), QByteArray("x"));
        const QString fffc(2, QChar(AttachmentCharacter));
        AttributedString s(fffc, {{TextAttribute::Attachment, Value(a)}});
        s.setAttributes({{TextAttribute::Attachment, Value(b)}}, TextRange{1, 1});
        QCOMPARE(s.runs().size(), 2);
        s.setAttributes({{TextAttribute::Attachment, Value(a)}}, TextRange{1, 1});
        QCOMPARE(s.runs().size(), 1);
        // Numbers compare by value, so 1 equals true; an attribute that is absent on one side
        // makes the sets differ.
        QVERIFY(attributesEqual({{TextAttribute::Underline, Value(1)}}, {{TextAttribute::Underline, Value(true)}}));
        QVERIFY(!attributesEqual({{TextAttribute::Underline, Value(1)}}, {}));
    }

    void attachmentImageIsDecodedOnDemand()
    {
        QImage img(3, 2, QImage::Format_ARGB32);
        img.fill(Qt::blue);
        QByteArray png;
        {
            // The inner block ends the buffer's life before the bytes are used.
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(img.save(&buf, "PNG"));
        }
        // The wrong suffix is only a hint.
        const auto att = TextAttachment::make(QStringLiteral("picture.jpg"), png);
        QCOMPARE(att->image().size(), QSize(3, 2));
        // The first image has been decoded by now, so a null result below shows that new contents
        // replace it. The file name stays.
        att->setContents(QByteArray("not an image"));
        QVERIFY(att->image().isNull());
        QCOMPARE(att->valueForKey(QStringLiteral("fileName")).toString(), QStringLiteral("picture.jpg"));
    }
};

// No windows or fonts are needed here, so a core application is enough. The moc include below is
// required because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestAttributedString)
#include "tst_attributedstring.moc"
