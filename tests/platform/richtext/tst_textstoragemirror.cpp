/*
 * Checks that documents mirrored from one TextStorage keep its text and show its attributes,
 * whichever side an edit starts from. Edits enter through calls on the storage or through a
 * QTextCursor on a mirror's document; a typed edit goes from that document to the storage and from
 * there to the other mirror. The results are compared by index, so document positions and storage
 * indexes have to agree. Display-only colours come from a storage subclass or from a mirror's
 * format adjuster, and stored attributes are read separately to show that they are unaffected.
 */
#include "platform/richtext/textattachment.h"
#include "platform/richtext/textdocumentsupport.h"
#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace qlry;

namespace {

// Only the presence of this key matters: its value is a string in some tests and true in another.
const QString Mark = QStringLiteral("mark");

// Shows runs carrying "mark" with a background colour that is never stored.
class MarkingStorage : public TextStorage
{
public:
    using TextStorage::TextStorage;
    // Assigning a new colour is not an edit, so no listener hears of it; a mirror shows it after
    // refreshDisplayAttributes().
    QColor markColor = Qt::yellow;
    Attributes attributesAtIndex(int index, TextRange *effectiveRange = nullptr) const override
    {
        // The base class fills effectiveRange, and that range still holds for the result because
        // the added colour depends only on the attributes of the run. The colour goes into a local
        // copy, so storedAttributesAtIndex() does not report it.
        Attributes a = TextStorage::attributesAtIndex(index, effectiveRange);
        if (a.contains(Mark))
            a.insert(TextAttribute::BackgroundColor, Value(markColor));
        return a;
    }
};

// Keeps every reported edit, so that a mirror echoing a change back to the storage shows up as an
// extra entry.
struct EditCounter : TextStorageListener {
    QList<TextStorageEdit> edits;
    void textStorageDidProcessEditing(TextStorage &, const TextStorageEdit &e) override { edits << e; }
};

QString textOf(const QTextDocument *d)
{
    return textdocument::text(*d, TextRange{0, textdocument::length(*d)});
}

QTextCharFormat formatAt(const QTextDocument *d, int index)
{
    return textdocument::charFormatAt(*d, index);
}

// Types into a mirror's document as an editor widget would.
void type(TextStorageMirror &m, int from, int to, const QString &text)
{
    QTextCursor c(m.document());
    // The two positions select from up to but not including to, and insertText() replaces that
    // selection in one edit block. Equal positions therefore insert, and an empty text deletes the
    // selection.
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(text);
}

// Two line breaks separate three paragraphs; the first two are long enough to wrap in a narrow
// document.
const QString Paragraphs = QStringLiteral("The first paragraph has some words in it.\n"
                                          "A second one, longer than the first, wraps sooner in a narrow view.\n"
                                          "Third.");

} // namespace

// QtTest runs each private slot as a test of its own, and each builds its own storage and mirrors,
// so no state passes between them.
class TestTextStorageMirror : public QObject
{
    Q_OBJECT

private slots:
    void followsStorageEdits()
    {
        MarkingStorage storage{AttributedString(Paragraphs)};
        TextStorageMirror a(&storage), b(&storage);
        QCOMPARE(textOf(a.document()), Paragraphs);
        // Connected after the mirror is filled, so the initial text is not counted.
        int changesA = 0;
        connect(a.document(), &QTextDocument::contentsChange, this, [&] { ++changesA; });

        // Replaces "first" at 4 to 8; after the deletion of "The " in the next step the text
        // begins "last", a line break, "new paragraph".
        storage.replaceCharactersInRange(TextRange{4, 5}, QStringLiteral("last\nnew"));
        storage.deleteCharactersInRange(TextRange{0, 4});
        // Covers 2 to 7, across the line break at 4. Index 3 is therefore red, and index 9, the
        // "p" of "paragraph", lies outside.
        storage.addAttribute(TextAttribute::ForegroundColor, QColor(Qt::red), TextRange{2, 6});
        QCOMPARE(textOf(a.document()), storage.string());
        QCOMPARE(textOf(b.document()), storage.string());
        // A lower bound, because one storage edit may reach the document as more than one change.
        QVERIFY(changesA >= 3);
        QCOMPARE(formatAt(a.document(), 3).foreground().color(), QColor(Qt::red));
        QVERIFY(!formatAt(a.document(), 9).foreground().color().isValid()
                || formatAt(a.document(), 9).foreground().color() != Qt::red);
    }

    void typedEditsGoThroughTheStorageOnce()
    {
        MarkingStorage storage(AttributedString(Paragraphs, {{TextAttribute::Underline, Value(1)}}));
        TextStorageMirror a(&storage), b(&storage);
        EditCounter counter;
        storage.addListener(&counter);

        type(a, 4, 4, QStringLiteral("X"));
        // The change b's document receives from the storage must not come back as a second edit.
        QCOMPARE(counter.edits.size(), 1);
        // The range is given in the text after the edit, where the X occupies index 4.
        QCOMPARE(counter.edits[0].range, (TextRange{4, 1}));
        QCOMPARE(counter.edits[0].changeInLength, 1);
        QCOMPARE(storage.string(), QString(Paragraphs).insert(4, u'X'));
        // The typing document holds the character once; the other got it from the storage.
        QCOMPARE(textOf(a.document()), storage.string());
        QCOMPARE(textOf(b.document()), storage.string());
        // Typed text takes the storage's attributes.
        QVERIFY(storage.attributesAtIndex(4).contains(TextAttribute::Underline));

        type(b, 0, 4, QString()); // delete a selection
        {
            QTextCursor c(b.document()); // a new paragraph
            c.setPosition(10);
            c.insertBlock();
        }
        // The text now begins "Xfirst par", a line break, "agraph", so 2 to 6 selects "irst".
        type(a, 2, 6, QStringLiteral("replaced")); // replace a selection
        // The X, the deletion, the new paragraph and the replacement make four edits, and the
        // replacement counts once although it both removes and inserts.
        QCOMPARE(counter.edits.size(), 4);
        QCOMPARE(storage.string().count(u'\n'), 3);
        QCOMPARE(textOf(a.document()), storage.string());
        QCOMPARE(textOf(b.document()), storage.string());

        // Formatting done in a document alone is not taken over.
        {
            QTextCursor c(a.document());
            c.setPosition(0);
            c.setPosition(3, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            // The document reports a format change too, so the mirror has to tell it apart from a
            // change of characters.
            c.mergeCharFormat(bold);
        }
        QCOMPARE(counter.edits.size(), 4);
    }

    // Edits made in the storage and typed into either mirror, in any order, keep all three
    // the same text.
    void randomEditsFromAllSides_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make each row repeat the same 300 steps, so a failure can be reproduced by
        // its row name.
        for (quint32 seed : {99u, 5u, 123u, 2026u, 31337u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomEditsFromAllSides()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        // A QTextDocument starts a new block for \r and U+2029 as well as for \n, while the
        // storage can hold any of them; the exact comparison below fails if one comes back as
        // another. The empty piece gives plain deletions and, with no selection, edits that change
        // nothing.
        const QStringList pieces{QStringLiteral("a"),
                                 QStringLiteral("bc "),
                                 QStringLiteral("\n"),
                                 QStringLiteral("\r"),
                                 QString(QChar(0x2029)),
                                 QStringLiteral("x\ny"),
                                 QString()};
        MarkingStorage storage{
                AttributedString(QStringLiteral("one\rtwo\nthree") + QChar(0x2029) + QStringLiteral("four"))};
        TextStorageMirror a(&storage), b(&storage);
        for (int step = 0; step < 300; ++step) {
            const int n = storage.length();
            const int loc = int(rng.bounded(n + 1));
            // The upper bound of bounded() is exclusive, hence the + 1. With n = 10 and loc = 8,
            // len is 0 to 2, so the range never passes the end of the text.
            const int len = int(rng.bounded(std::min(4, n - loc) + 1));
            const QString piece = pieces[int(rng.bounded(pieces.size()))];
            const int op = int(rng.bounded(4));
            if (qEnvironmentVariableIsSet("MIRROR_DEBUG"))
                qDebug() << step << op << loc << len << piece << storage.string();
            switch (op) {
            case 0: storage.replaceCharactersInRange(TextRange{loc, len}, piece); break;
            case 1: storage.addAttribute(Mark, QStringLiteral("m"), TextRange{loc, len}); break;
            case 2: type(a, loc, loc + len, piece); break;
            default: type(b, loc, loc + len, piece); break;
            }
            // Compared after every step, so that the failure names the step that broke the match
            // and not a later one.
            if (textOf(a.document()) != storage.string() || textOf(b.document()) != storage.string()) {
                if (qEnvironmentVariableIsSet("MIRROR_DEBUG"))
                    qDebug() << textOf(a.document()) << textOf(b.document()) << storage.string()
                             << b.document()->toRawText() << b.document()->blockCount()
                             << b.document()->firstBlock().blockFormat().properties();
                QFAIL(qPrintable(QStringLiteral("out of step after step %1").arg(step)));
            }
        }
    }

    void editsTypedDuringAnOpenPass()
    {
        TextStorage storage{AttributedString(Paragraphs)};
        TextStorageMirror a(&storage), b(&storage);
        // Until endEditing() the storage is in an open editing pass, and edits from the document
        // and from the storage are mixed within it. Only the state after the pass is compared.
        storage.beginEditing();
        type(a, 3, 3, QStringLiteral("ab"));
        storage.insertString(QStringLiteral("zz"), 0);
        type(a, 10, 12, QStringLiteral("c"));
        storage.endEditing();
        QCOMPARE(textOf(a.document()), storage.string());
        QCOMPARE(textOf(b.document()), storage.string());
        // The text typed at 3 lands after "The", and the edit at 10 to 12 lies beyond the first
        // five characters whether or not "zz" is counted.
        QVERIFY(storage.string().startsWith(QStringLiteral("zzThe")));
    }

    void mirrorsOfDifferentWidthsStayInSync()
    {
        TextStorage storage(AttributedString(Paragraphs.repeated(20)));
        TextStorageMirror narrow(&storage), wide(&storage);
        narrow.document()->setTextWidth(120);
        wide.document()->setTextWidth(900);
        const qreal narrowHeight = narrow.document()->size().height();
        QVERIFY(narrowHeight > wide.document()->size().height());
        // Each position is one further than the last, so the letters line up inside "words" and
        // form one growing word, typed in turn from the wide document (even i) and the narrow one
        // (odd i).
        for (int i = 0; i < 50; ++i)
            type(i % 2 ? narrow : wide, 30 + i, 30 + i, QStringLiteral("w"));
        QCOMPARE(textOf(narrow.document()), storage.string());
        QCOMPARE(textOf(wide.document()), storage.string());
        QCOMPARE(narrow.document()->textWidth(), 120.0);
        // The text has only grown, so at an unchanged width of 120 the height cannot have shrunk.
        QVERIFY(narrow.document()->size().height() >= narrowHeight);
    }

    void showsDisplayAttributes()
    {
        MarkingStorage storage(AttributedString(QStringLiteral("plain marked plain")));
        // The range 6 to 11 is the word "marked"; index 7 lies in it and index 2 does not.
        storage.addAttribute(Mark, QStringLiteral("Draft"), TextRange{6, 6});
        TextStorageMirror m(&storage);
        QCOMPARE(formatAt(m.document(), 7).background().color(), QColor(Qt::yellow));
        QVERIFY(formatAt(m.document(), 2).background().style() == Qt::NoBrush);
        QVERIFY(!storage.storedAttributesAtIndex(7).contains(TextAttribute::BackgroundColor));

        // A change of what the display shows recolours on refresh, characters untouched.
        storage.markColor = Qt::green;
        int textChanges = 0;
        connect(m.document(), &QTextDocument::contentsChange, this,
                [&](int, int removed, int added) { textChanges += removed != added; });
        m.refreshDisplayAttributes();
        QCOMPARE(formatAt(m.document(), 7).background().color(), QColor(Qt::green));
        QCOMPARE(textChanges, 0);
    }

    void showsParagraphStylesAndAttachments()
    {
        ParagraphStyle style;
        style.alignment = TextAlignment::Center;
        style.firstLineHeadIndent = 28;
        style.paragraphSpacing = 12;
        style.lineHeightMultiple = 1.5;
        QImage img(4, 3, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        const auto att = TextAttachment::make(QStringLiteral("a.png"), png);

        AttributedString s(QStringLiteral("first\n"));
        s.append(QStringLiteral("centred "), {{TextAttribute::ParagraphStyle, Value(style)}});
        s.append(QString(QChar(AttachmentCharacter)),
                 {{TextAttribute::ParagraphStyle, Value(style)}, {TextAttribute::Attachment, Value(att)}});
        TextStorage storage(s);
        TextStorageMirror m(&storage);
        // At one pixel per point the indent of 28 and the spacing of 12 appear as the same numbers
        // in the block format.
        m.setPixelsPerPoint(1.0);
        // "first" and its line break take 0 to 5, so the second paragraph starts at 6; "centred "
        // fills 6 to 13 and the attachment character is at 14.
        const QTextBlock second = m.document()->findBlock(6);
        QCOMPARE(second.blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(second.blockFormat().textIndent(), 28.0);
        QCOMPARE(second.blockFormat().bottomMargin(), 12.0);
        // The whole style also travels as a property of the block, so values such as the line
        // height multiple can be read back exactly.
        QCOMPARE(second.blockFormat().property(textformat::ParagraphStyleProperty).value<Value>().toParagraphStyle(),
                 style);
        QCOMPARE(m.document()->findBlock(0).blockFormat().alignment(), QTextBlockFormat().alignment());

        const QTextCharFormat f = formatAt(m.document(), 14);
        QVERIFY(f.isImageFormat());
        // The image format holds only a name; the picture must be registered in the document under
        // that name, decoded to its 4 by 3 pixels.
        QCOMPARE(m.document()
                         ->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                         .value<QImage>()
                         .size(),
                 QSize(4, 3));
    }

    void detachingAndDestruction()
    {
        // Held by pointers so that a mirror and the storage can each be destroyed while b still
        // exists.
        auto storage = std::make_unique<TextStorage>(AttributedString(QStringLiteral("abc def")));
        auto a = std::make_unique<TextStorageMirror>(storage.get());
        TextStorageMirror b(storage.get());

        b.detach();
        QVERIFY(!b.isAttached());
        storage->insertString(QStringLiteral("1"), 0);
        // With b detached, neither edit crosses over, and its document stays usable with the text
        // it had.
        type(b, 0, 0, QStringLiteral("2"));
        QCOMPARE(storage->string(), QStringLiteral("1abc def"));
        QCOMPARE(textOf(b.document()), QStringLiteral("2abc def"));
        // Attaching again shows the storage as it is now.
        b.attach(storage.get());
        QCOMPARE(textOf(b.document()), QStringLiteral("1abc def"));

        a.reset(); // a destroyed mirror detaches itself
        storage->insertString(QStringLiteral("3"), 0);
        QCOMPARE(textOf(b.document()), QStringLiteral("31abc def"));

        storage.reset(); // a destroyed storage leaves its mirrors inert
        QVERIFY(!b.isAttached());
        // Replaces the leading "3" in the document alone; the mirror must no longer reach for the
        // destroyed storage.
        type(b, 0, 1, QStringLiteral("x"));
        QCOMPARE(textOf(b.document()), QStringLiteral("x1abc def"));
    }

    // A view's own look over every run (full screen's colours): shown, never stored, and what is
    // typed into that view still takes the storage's attributes.
    void displayFormatAdjusterChangesTheLookOnly()
    {
        MarkingStorage storage(AttributedString(Paragraphs, {{TextAttribute::ForegroundColor, Value(QColor(Qt::red))}}));
        storage.addAttribute(Mark, Value(true), TextRange{0, 3});
        TextStorageMirror plain(&storage);
        TextStorageMirror adjusted;
        // Runs on the finished character format, so it also removes the yellow that the marking
        // storage adds to the first three characters.
        adjusted.setDisplayFormatAdjuster([](QTextCharFormat &f) {
            f.setForeground(QColor(Qt::white));
            f.clearBackground();
        });
        adjusted.attach(&storage);
        QCOMPARE(formatAt(adjusted.document(), 1).foreground().color(), QColor(Qt::white));
        QCOMPARE(formatAt(adjusted.document(), 1).background().style(), Qt::NoBrush);
        QCOMPARE(formatAt(plain.document(), 1).background().color(), QColor(Qt::yellow));
        QCOMPARE(formatAt(plain.document(), 1).foreground().color(), QColor(Qt::red));

        // The typing cursor sits in white text, yet the storage must record its own red; "new "
        // fills 5 to 8, and index 6 is checked on all sides.
        type(adjusted, 5, 5, QStringLiteral("new "));
        QCOMPARE(storage.storedAttributesAtIndex(6).value(TextAttribute::ForegroundColor).toColor(), QColor(Qt::red));
        QCOMPARE(formatAt(plain.document(), 6).foreground().color(), QColor(Qt::red));
        QCOMPARE(formatAt(adjusted.document(), 6).foreground().color(), QColor(Qt::white));
        // An edit the other view makes shows in the adjusted look too.
        type(plain, 0, 0, QStringLiteral("A "));
        QCOMPARE(formatAt(adjusted.document(), 0).foreground().color(), QColor(Qt::white));
    }
};

// The documents' layouts and fonts need a GUI application, which QTEST_MAIN creates.
QTEST_MAIN(TestTextStorageMirror)
#include "tst_textstoragemirror.moc"
