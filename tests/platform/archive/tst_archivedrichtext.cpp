/*
 * Tests how rich text is stored in keyed archives: runs, colours, fonts, paragraph styles,
 * attachments and objects of unknown classes. Reading tests mostly build raw entries with
 * ArchiveBuilder and pass the bytes to decodeString or decodeRoot; writing tests archive a value
 * and inspect the resulting object table. StorageLike and the annotation Bag can only be read back
 * because initTestCase registers them in the class table first. Two kinds of damage are kept apart
 * throughout: a malformed run table fails the whole decode, while a bad value of one attribute is
 * logged and dropped and the text survives.
 */
#include "archivetesthelpers.h"

#include "platform/archive/attributedstringcoding.h"
#include "platform/archive/attributedstringobject.h"
#include "platform/archive/unknownarchivedobject.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textattachment.h"

#include <QTest>

using namespace qlry;
using namespace archivetest;

namespace {

// A chapter-text-like class that archives with exactly the attributed-string keys.
class StorageLike : public Object, public Coding
{
    QLRY_OBJECT(StorageLike)

public:
    AttributedString text;
    // The keys go straight into this object's own entry, with no separate attributed string object
    // in between. That gives it the same layout as an archived attributed string.
    void encodeWithCoder(KeyedArchiver &coder) override { encodeAttributedStringKeys(coder, text); }
    void initWithCoder(KeyedUnarchiver &coder) override { text = decodeAttributedStringKeys(coder); }
    QString archiveClassName() const override { return QStringLiteral("QLRYtestTextStorage"); }
};

const ClassInfo &StorageLike::staticClassInfo()
{
    static const ClassInfo info =
        ClassInfo::build<StorageLike>(QStringLiteral("StorageLike"), &Object::staticClassInfo(), [](auto &) {});
    return info;
}

QStringList storageChain(const QString &name)
{
    // Ordered from the class itself up to NSObject, the order in which the class record lists
    // them.
    return {name, QStringLiteral("NSTextStorage"), QStringLiteral("NSMutableAttributedString"),
            QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")};
}

Result<Value> decodeRoot(const QByteArray &archive)
{
    return KeyedUnarchiver::unarchiveObjectWithData(archive);
}

std::shared_ptr<AttributedStringObject> decodeString(const QByteArray &archive, QString *error = nullptr)
{
    Result<Value> r = decodeRoot(archive);
    if (!r) {
        // The message is written only on failure, so a string passed to several calls can still
        // hold an earlier text after a success.
        if (error)
            *error = r.errorString();
        return nullptr;
    }
    return r->as<AttributedStringObject>();
}

// A run reduced to what the tests compare, so that expected runs can be written as plain literals
// in a data table.
struct RunShape
{
    int length;
    Attributes attributes;
};

QVector<RunShape> runsOf(const AttributedString &s)
{
    QVector<RunShape> out;
    for (const auto &run : s.runs())
        out.append(RunShape{run.length, run.attributes});
    return out;
}

// An archive of one attributed string with the given characters, attribute dictionaries and
// raw NSAttributeInfo bytes; an entry in `dictionaries` of -1 stands for a broken reference.
QByteArray attributedArchive(const QString &text, int dictionaryCount, const QByteArray &info,
                             const QString &className = QStringLiteral("NSMutableAttributedString"))
{
    ArchiveBuilder b;
    // Reserved first so that the root gets index 1; its content is set last, when the indexes it
    // refers to are known.
    const quint64 root = b.reserve();
    const quint64 string = b.add(PlistValue(text));
    const quint64 dictClass = b.classRecord(QStringLiteral("NSDictionary"));
    const quint64 key = b.add(PlistValue(QStringLiteral("NSUnderline")));
    PlistValue::Array dicts;
    // Dictionary i holds an underline value of i, so a decoded run shows which dictionary it
    // picked: index byte 1 must come back as underline(1).
    for (int i = 0; i < dictionaryCount; ++i) {
        const quint64 value = b.add(PlistValue(qint64(i)));
        dicts.push_back(PlistValue::uid(b.add(ArchiveBuilder::object(
            dictClass, {{"NS.keys", ArchiveBuilder::uids({key})}, {"NS.objects", ArchiveBuilder::uids({value})}}))));
    }
    const quint64 arrayClass = b.classRecord(QStringLiteral("NSMutableArray"));
    const quint64 array = b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", PlistValue(dicts)}}));
    // The run table is stored here as a bare data entry. The archiver writes it as an
    // NSMutableData object instead, so between them the tests cover both forms.
    const quint64 data = b.add(PlistValue(info));
    // The given class heads the chain with NSAttributedString behind it, so even an invented class
    // name still has an ancestor the reader knows.
    const quint64 cls = b.classRecord(className, {className, QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")});
    b.set(root, ArchiveBuilder::object(cls, {{"NSString", PlistValue::uid(string)},
                                             {"NSAttributes", PlistValue::uid(array)},
                                             {"NSAttributeInfo", PlistValue::uid(data)}}));
    b.setTop(QStringLiteral("root"), PlistValue::uid(root));
    return b.bytes();
}

Attributes underline(int n)
{
    // The in-memory equivalent of the NSUnderline dictionaries that attributedArchive builds.
    return Attributes{{TextAttribute::Underline, Value(n)}};
}

// An archive whose root is a single NSColor with the given keys.
QByteArray colorArchive(std::initializer_list<std::pair<QString, PlistValue>> keys, bool withFallback = false)
{
    ArchiveBuilder b;
    const quint64 cls = b.classRecord(QStringLiteral("NSColor"));
    PlistDict d;
    for (const auto &k : keys)
        d.append(k.first, k.second);
    // Adds a second, complete colour as an entry of its own, reached through the NSColor key. It
    // is pure blue, so a test can tell that the fallback was used.
    if (withFallback) {
        PlistDict fallback;
        fallback.append(QStringLiteral("NSColorSpace"), PlistValue(qint64(1)));
        // The explicit length 6 covers five characters and the closing NUL, which belongs to the
        // stored data.
        fallback.append(QStringLiteral("NSRGB"), PlistValue(QByteArray("0 0 1\0", 6)));
        fallback.append(QStringLiteral("$class"), PlistValue::uid(cls));
        d.append(QStringLiteral("NSColor"), PlistValue::uid(b.add(PlistValue(std::move(fallback)))));
    }
    d.append(QStringLiteral("$class"), PlistValue::uid(cls));
    b.setTop(QStringLiteral("root"), PlistValue::uid(b.add(PlistValue(std::move(d)))));
    return b.bytes();
}

} // namespace

Q_DECLARE_METATYPE(QVector<RunShape>)

class TestArchivedRichText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The annotation is a Bag under another archive name, so a link can hold a model-like
        // object without needing the real model.
        registerBag(QStringLiteral("QLRYannotation"), {QStringLiteral("QLRYannotation"), QStringLiteral("QLRYbaseModel"),
                                                       QStringLiteral("NSObject")});
        // The chain given here is what the archiver writes into the class record, as
        // textStorageClasses checks.
        ArchiveClassTable::registerClass(QStringLiteral("QLRYtestTextStorage"), storageChain(QStringLiteral("QLRYtestTextStorage")),
                                         [] { return ObjectRef(std::make_shared<StorageLike>()); });
    }

    void samplesDecode()
    {
        QString error;
        auto red = decodeString(sampleBytes(QStringLiteral("nska-rust_NSMutableAttributedString.plist")), &error);
        QVERIFY2(red, qPrintable(error));
        QVERIFY(red->isMutable());
        QCOMPARE(red->string(), QStringLiteral("firstsecondthird"));
        const auto runs = red->attributedString().runs();
        // The text has 16 characters: five coloured ones, then eleven without attributes.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].length, 5);
        QCOMPARE(runs[0].attributes.keys(), QStringList{TextAttribute::ForegroundColor});
        const QColor c = runs[0].attributes.value(TextAttribute::ForegroundColor).toColor();
        // Compared with a tolerance because QColor rounds channels to 16 bits; the green channel
        // is exactly zero and needs none.
        QVERIFY(qAbs(c.redF() - 0.986) < 0.001 && c.greenF() == 0.0f && qAbs(c.blueF() - 0.027) < 0.001);
        QCOMPARE(c.alphaF(), 1.0f);
        QCOMPARE(runs[1].length, 11);
        QVERIFY(runs[1].attributes.isEmpty());

        // Six runs over four dictionaries, two of them equal.
        const Attributes helvetica{{QStringLiteral("Font"), Value("Helvetica")}, {QStringLiteral("Size"), Value(123)}};
        const Attributes times{{QStringLiteral("Font"), Value("Times")}, {QStringLiteral("Size"), Value(456)}};
        // The lengths 1+1+4+2+1+1 cover the ten characters. Runs with equal attributes stay
        // separate when another run lies between them.
        const QVector<AttributedString::Run> expected{{1, {}}, {1, helvetica}, {4, times}, {2, helvetica}, {1, times}, {1, {}}};
        for (const QString &name : {QStringLiteral("scf_macOS-10.14_NSAttributedString.archive"),
                                    QStringLiteral("scf_macOS-10.14_NSMutableAttributedString.archive")}) {
            auto s = decodeString(sampleBytes(name), &error);
            QVERIFY2(s, qPrintable(error));
            // Both samples hold the same text and runs, so mutability is the one expected
            // difference, and it is read off the file name.
            QCOMPARE(s->isMutable(), name.contains(QLatin1String("Mutable")));
            QCOMPARE(s->string(), QStringLiteral("0123456789"));
            QCOMPARE(s->attributedString().runs(), expected);
        }
    }

    void writerForms()
    {
        // One run: the dictionary itself and no run information.
        {
            const AttributedString one(QStringLiteral("plain"), underline(1));
            const PlistValue::Array objects =
                objectTable(KeyedArchiver::archivedDataWithRootObject(Value(AttributedStringObject::make(one, true))));
            // Entry 0 is the null marker, so the root object is entry 1 and its characters, the
            // first thing it refers to, are entry 2.
            QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("NSMutableAttributedString"));
            // A mutable string's characters are an object with an NS.string key; the immutable
            // case below has them as a bare string entry.
            QCOMPARE(classNameOfEntry(objects, 2), QStringLiteral("NSMutableString"));
            QCOMPARE(objects[2].find(QStringLiteral("NS.string"))->toString(), QStringLiteral("plain"));
            const quint64 attrs = objects[1].find(QStringLiteral("NSAttributes"))->toUid();
            QCOMPARE(classNameOfEntry(objects, size_t(attrs)), QStringLiteral("NSDictionary"));
            // With a single run there is nothing to map, so the dictionary covers the whole text.
            QVERIFY(!objects[1].find(QStringLiteral("NSAttributeInfo")));
        }
        // Empty: the characters only.
        {
            const PlistValue::Array objects = objectTable(
                KeyedArchiver::archivedDataWithRootObject(Value(AttributedStringObject::make(AttributedString(), false))));
            QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("NSAttributedString"));
            QCOMPARE(objects[2].toString(), QString());
            QVERIFY(!objects[1].find(QStringLiteral("NSAttributes")));
            QVERIFY(!objects[1].find(QStringLiteral("NSAttributeInfo")));
        }
        // Several runs: one slot per distinct dictionary, LEB128 pairs.
        {
            // Three runs of 300, 5 and 2 characters. The first and last have equal attributes, so
            // they must share one dictionary slot.
            AttributedString s(QString(300, QLatin1Char('a')) + QStringLiteral("bbbbb") + QStringLiteral("cc"));
            s.setAttributes(underline(1), TextRange{0, 300});
            s.setAttributes(underline(2), TextRange{300, 5});
            s.setAttributes(underline(1), TextRange{305, 2});
            const PlistValue::Array objects =
                objectTable(KeyedArchiver::archivedDataWithRootObject(Value(AttributedStringObject::make(s, true))));
            const quint64 array = objects[1].find(QStringLiteral("NSAttributes"))->toUid();
            QCOMPARE(classNameOfEntry(objects, size_t(array)), QStringLiteral("NSMutableArray"));
            QCOMPARE(objects[size_t(array)].find(QStringLiteral("NS.objects"))->toArray().size(), size_t(2));
            const quint64 info = objects[1].find(QStringLiteral("NSAttributeInfo"))->toUid();
            QCOMPARE(classNameOfEntry(objects, size_t(info)), QStringLiteral("NSMutableData"));
            // Each pair is a length and a dictionary index. 300 needs two bytes, low seven bits
            // first: AC gives 44 and 02 gives 2 * 128. Then follow index 0, the pair 5 and 1, and
            // the pair 2 and 0. The explicit size keeps the zero bytes in.
            QCOMPARE(objects[size_t(info)].find(QStringLiteral("NS.data"))->toData(), QByteArray("\xAC\x02\x00\x05\x01\x02\x00", 7));
        }
    }

    void richAttributesRoundTrip()
    {
        // The fields get values of their own because a default style writes no keys; a field left
        // at its default could not show that its key survives.
        ParagraphStyle style;
        style.alignment = TextAlignment::Justified;
        style.firstLineHeadIndent = 28;
        style.headIndent = 4;
        style.tailIndent = -8;
        style.lineSpacing = 1.5;
        style.paragraphSpacing = 12;
        style.paragraphSpacingBefore = 3;
        style.minimumLineHeight = 10;
        style.maximumLineHeight = 20;
        style.lineHeightMultiple = 1.0;
        style.defaultTabInterval = 36;
        style.tabStops = {TextTab{TextAlignment::Left, 28}, TextTab{TextAlignment::Right, 144.5}};
        auto annotation = Bag::make(QStringLiteral("QLRYannotation"));
        annotation->set(QStringLiteral("name"), Value("Note on the storm"));
        auto attachment = TextAttachment::make(QStringLiteral("Pasted Graphic.png"), QByteArray("\x89PNG fake", 9));

        // Offsets used below: the heading with its newline is 0 to 7, "The storm" 8 to 16, the
        // attachment character 24, and "at dawn" 26 to 32. The stretches between them keep no
        // attributes and form runs of their own.
        AttributedString s(QStringLiteral("Heading\nThe storm broke \uFFFC at dawn."));
        s.setAttributes({{TextAttribute::Font, Value(Font{QStringLiteral("Helvetica-Bold"), 18})},
                         {TextAttribute::ParagraphStyle, Value(style)}},
                        TextRange{0, 8});
        s.setAttributes({{TextAttribute::Font, Value(Font{QStringLiteral("Courier"), 12})},
                         {TextAttribute::ForegroundColor, Value(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f))},
                         {TextAttribute::Link, Value(annotation)},
                         {QStringLiteral("QLRYtextStatusAttribute"), Value("Draft")}},
                        TextRange{8, 9});
        // The attachment has to sit on the object replacement character U+FFFC, which stands in
        // the text for the embedded file.
        s.setAttributes({{TextAttribute::Attachment, Value(attachment)}}, TextRange{24, 1});
        s.setAttributes({{TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/a?b=c")))},
                         {TextAttribute::Underline, Value(1)},
                         {TextAttribute::BackgroundColor, Value(QColor(Qt::yellow))}},
                        TextRange{26, 7});

        // The annotation is also reached from elsewhere in the archive, as from its chapter.
        auto storage = std::make_shared<StorageLike>();
        // The attributes hold the same annotation pointer that goes into the list below, so the
        // archive reaches one object by two paths.
        storage->text = s;
        KeyedArchiver archiver;
        archiver.encodeObjectForKey(Value(storage), QStringLiteral("text"));
        archiver.encodeObjectForKey(Value(List::make({Value(annotation)})), QStringLiteral("annotations"));
        const QByteArray bytes = archiver.finishEncoding();

        auto u = KeyedUnarchiver::open(bytes).value();
        const auto back = u->decodeObjectForKey(QStringLiteral("text")).as<StorageLike>();
        QVERIFY(back);
        QCOMPARE(back->text.string(), s.string());
        QCOMPARE(back->text.runs().size(), s.runs().size());
        // Index 10 lies inside "The storm", the range that carries the annotation link.
        const auto backAnnotation = back->text.attributeAtIndex(TextAttribute::Link, 10).as<Bag>();
        QVERIFY(backAnnotation);
        QCOMPARE(backAnnotation->get(QStringLiteral("name")), Value("Note on the storm"));
        // Compares pointers, not contents: both paths must lead to the same decoded instance, or
        // an edit through one would be missed by the other.
        QCOMPARE(u->decodeObjectForKey(QStringLiteral("annotations")).toList()->at(0).as<Bag>(), backAnnotation);
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::ParagraphStyle, 0).toParagraphStyle(), style);
        // The extra parentheses keep the comma inside the braces from being taken as a macro
        // argument separator.
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::Font, 0).toFont(), (Font{QStringLiteral("Helvetica-Bold"), 18}));
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::ForegroundColor, 8).toColor(), QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
        QCOMPARE(back->text.attributeAtIndex(QStringLiteral("QLRYtextStatusAttribute"), 8), Value("Draft"));
        const auto backAttachment = back->text.attributeAtIndex(TextAttribute::Attachment, 24).as<TextAttachment>();
        QVERIFY(backAttachment);
        QCOMPARE(backAttachment->fileName(), attachment->fileName());
        QCOMPARE(backAttachment->contents(), attachment->contents());
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::Link, 27).toUrl(), QUrl(QStringLiteral("https://example.org/a?b=c")));
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::BackgroundColor, 27).toColor(), QColor(Qt::yellow));
        QCOMPARE(back->text.attributeAtIndex(TextAttribute::Underline, 27), Value(1));

        // And written again, the same bytes.
        KeyedArchiver again;
        // Same keys in the same order as the first time, because entries are numbered as they are
        // encoded; swapping the two calls would change the bytes even with equal content.
        again.encodeObjectForKey(Value(back), QStringLiteral("text"));
        again.encodeObjectForKey(u->decodeObjectForKey(QStringLiteral("annotations")), QStringLiteral("annotations"));
        QCOMPARE(again.finishEncoding(), bytes);
    }

    void runInformation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dictionaries");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QVector<RunShape>>("runs"); // empty: a decoding error is expected

        // The bytes are pairs of length and dictionary index: 5 with 0, then 6 with 1, which
        // together cover the eleven characters.
        QTest::newRow("two runs") << "firstsecond" << 2 << QByteArray("\x05\x00\x06\x01", 4)
                                  << QVector<RunShape>{{5, underline(0)}, {6, underline(1)}};
        // AC 02 is 44 + 2 * 128 = 300, so a length may take more than one byte.
        QTest::newRow("two-byte length") << QString(300, 'x') << 1 << QByteArray("\xAC\x02\x00", 3)
                                         << QVector<RunShape>{{300, underline(0)}};
        // The second run claims 127 characters but only one is left, so it is cut to 1. The third
        // pair starts beyond the text and adds no run.
        QTest::newRow("runs past the end are cut") << "abc" << 2 << QByteArray("\x02\x00\x7F\x01\x05\x00", 6)
                                                   << QVector<RunShape>{{2, underline(0)}, {1, underline(1)}};
        // Nine bytes of seven set bits make 2^63 - 1. The length has to be cut to the three
        // characters before it is narrowed to an int or added to a position.
        QTest::newRow("huge run length") << "abc" << 1 << QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00", 10)
                                         << QVector<RunShape>{{3, underline(0)}};
        // The table covers two of six characters; the other four become one run without
        // attributes.
        QTest::newRow("shortfall leaves the rest plain") << "abcdef" << 1 << QByteArray("\x02\x00", 2)
                                                         << QVector<RunShape>{{2, underline(0)}, {4, {}}};
        // The pair 0 and 1 covers nothing and must not leave an empty run in the result.
        QTest::newRow("zero-length runs skipped") << "abcd" << 2 << QByteArray("\x00\x01\x04\x00", 4)
                                                  << QVector<RunShape>{{4, underline(0)}};
        // With an empty table no run refers to a dictionary, so the dictionaries go unused and the
        // text is plain.
        QTest::newRow("no info") << "abcd" << 2 << QByteArray() << QVector<RunShape>{{4, {}}};
        // Two dictionaries allow the indexes 0 and 1, so 2 is an error and not a plain run.
        QTest::newRow("index out of range") << "abcd" << 2 << QByteArray("\x04\x02", 2) << QVector<RunShape>{};
        // The high bit of 80 promises another byte, but the data ends there.
        QTest::newRow("varint past the end") << "abcd" << 2 << QByteArray("\x04\x80", 2) << QVector<RunShape>{};
        // Ten bytes of seven bits already exceed 64 bits, so an eleventh continuation byte is
        // refused even though the data goes on.
        QTest::newRow("varint too long") << "abcd" << 2 << QByteArray(11, '\x80') + QByteArray("\x00\x00", 2) << QVector<RunShape>{};
        // A length without its index is an incomplete pair.
        QTest::newRow("missing index") << "abcd" << 2 << QByteArray("\x04", 1) << QVector<RunShape>{};
    }

    void runInformation()
    {
        QFETCH(QString, text);
        QFETCH(int, dictionaries);
        QFETCH(QByteArray, info);
        QFETCH(QVector<RunShape>, runs);
        QString error;
        auto s = decodeString(attributedArchive(text, dictionaries, info), &error);
        if (runs.isEmpty()) {
            QVERIFY(!s);
            // The message has to mention the run, so an archive refused for some unrelated reason
            // does not pass as the expected error.
            QVERIFY2(error.contains(QLatin1String("run")), qPrintable(error));
            return;
        }
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->string(), text);
        const QVector<RunShape> got = runsOf(s->attributedString());
        QCOMPARE(got.size(), runs.size());
        for (int i = 0; i < runs.size(); ++i) {
            QCOMPARE(got[i].length, runs[i].length);
            // Compared through attributesEqual so that equality of attribute sets is judged by the
            // library's own rule.
            QVERIFY(attributesEqual(got[i].attributes, runs[i].attributes));
        }
    }

    void manyRunsDecodeQuickly()
    {
        // 100,000 runs alternating between two dictionaries.
        const int n = 100000;
        QByteArray info;
        // The size 2 is needed because one of the pairs ends in a zero byte, which a plain C
        // string would lose.
        for (int i = 0; i < n; ++i)
            info += QByteArray(i % 2 ? "\x01\x01" : "\x01\x00", 2);
        // Neighbouring characters use different dictionaries, so no runs can merge and all of them
        // must come back. Work growing with the square of the runs would mean about ten billion
        // steps here.
        auto s = decodeString(attributedArchive(QString(n, 'x'), 2, info));
        QVERIFY(s);
        QCOMPARE(s->attributedString().runs().size(), n);
    }

    void sharedRunDataCannotMultiplyWithoutBound()
    {
        // Many attributed strings sharing one long text and one long run table.
        ArchiveBuilder b;
        // 3,000 strings of 20,000 runs each would expand to 60 million runs, from an archive that
        // stores the text and the run table once.
        const int n = 20000;
        const quint64 string = b.add(PlistValue(QString(n, 'x')));
        QByteArray info;
        for (int i = 0; i < n; ++i)
            info += QByteArray(i % 2 ? "\x01\x01" : "\x01\x00", 2);
        const quint64 data = b.add(PlistValue(info));
        const quint64 dictClass = b.classRecord(QStringLiteral("NSDictionary"));
        // An empty dictionary keeps the archive small; the cost under test comes from the runs,
        // not from their attributes.
        const quint64 empty = b.add(ArchiveBuilder::object(dictClass, {{"NS.keys", ArchiveBuilder::uids({})},
                                                                       {"NS.objects", ArchiveBuilder::uids({})}}));
        const quint64 arrayClass = b.classRecord(QStringLiteral("NSArray"));
        // Both slots refer to the same entry, so indexes 0 and 1 are valid yet no second
        // dictionary is stored.
        const quint64 dicts = b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", ArchiveBuilder::uids({empty, empty})}}));
        const quint64 cls = b.classRecord(QStringLiteral("NSAttributedString"));
        PlistValue::Array all;
        // Each string is an entry of its own, so it must be decoded separately although its parts
        // are shared.
        for (int i = 0; i < 3000; ++i)
            all.push_back(PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NSString", PlistValue::uid(string)},
                                                                           {"NSAttributes", PlistValue::uid(dicts)},
                                                                           {"NSAttributeInfo", PlistValue::uid(data)}}))));
        const quint64 root = b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", PlistValue(all)}}));
        b.setTop(QStringLiteral("root"), PlistValue::uid(root));
        const Result<Value> r = decodeRoot(b.bytes());
        QVERIFY(!r);
        // Checks the reason as well, so that only the expansion limit counts as the expected
        // failure.
        QVERIFY2(r.errorString().contains(QLatin1String("expands")), qPrintable(r.errorString()));
    }

    void colourForms_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QColor>("colour"); // invalid: an error is expected

        auto num = [](qint64 n) { return PlistValue(n); };
        // Copies one byte beyond the visible text, so the stored data ends with a NUL; the rows
        // that build their data directly leave it out.
        auto text = [](const char *s) { return PlistValue(QByteArray(s, int(qstrlen(s)) + 1)); };
        QTest::newRow("calibrated rgb") << colorArchive({{"NSColorSpace", num(1)}, {"NSRGB", text("1 0 0")}}) << QColor(255, 0, 0);
        // The fourth number is the alpha; with three numbers the colour is opaque.
        QTest::newRow("device rgb with alpha") << colorArchive({{"NSColorSpace", num(2)}, {"NSRGB", text("0 1 0 0.5")}})
                                               << QColor::fromRgbF(0, 1, 0, 0.5);
        // The reader must find the end from the data's length and accept runs of spaces.
        QTest::newRow("no nul, extra spaces") << colorArchive({{"NSColorSpace", num(1)}, {"NSRGB", PlistValue(QByteArray("  0  0 1 "))}})
                                              << QColor(0, 0, 255);
        // One number serves all three channels; in the next row a second number gives the alpha.
        QTest::newRow("calibrated white") << colorArchive({{"NSColorSpace", num(3)}, {"NSWhite", text("0.5")}})
                                          << QColor::fromRgbF(0.5, 0.5, 0.5);
        QTest::newRow("device white with alpha") << colorArchive({{"NSColorSpace", num(4)}, {"NSWhite", text("1 0.25")}})
                                                 << QColor::fromRgbF(1, 1, 1, 0.25);
        QTest::newRow("cmyk") << colorArchive({{"NSColorSpace", num(5)}, {"NSCYMK", text("0 0 0 1")}}) << QColor::fromCmykF(0, 0, 0, 1);
        // Without NSRGB the colour is read from NSComponents, where the last of the four numbers
        // is the alpha.
        QTest::newRow("components only") << colorArchive({{"NSColorSpace", num(1)}, {"NSComponents", PlistValue(QByteArray("0 0 1 1"))}})
                                         << QColor(0, 0, 255);
        // The colour space alone does not give a usable colour here, so the nested blue one is
        // taken; the null catalogue name does no harm.
        QTest::newRow("catalogue with fallback")
            << colorArchive({{"NSColorSpace", num(6)}, {"NSCatalogName", PlistValue::uid(0)}}, true) << QColor(0, 0, 255);
        // With no nested colour to fall back on, black is returned and decoding goes on.
        QTest::newRow("catalogue without fallback") << colorArchive({{"NSColorSpace", num(6)}}) << QColor(Qt::black);
        // 2 is cut to 1, while -1 and nan both become 0, which leaves pure red.
        QTest::newRow("out of range components clamp") << colorArchive({{"NSColorSpace", num(1)}, {"NSRGB", text("2 -1 nan")}})
                                                       << QColor(255, 0, 0);
        // The invalid colour marks an expected error; badAttributeValueDropsOnlyThatAttribute
        // reuses this case as its bad value.
        QTest::newRow("pattern") << colorArchive({{"NSColorSpace", num(10)}}) << QColor();
    }

    void colourForms()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QColor, colour);
        const Result<Value> r = decodeRoot(archive);
        if (!colour.isValid()) {
            QVERIFY(!r);
            return;
        }
        QVERIFY2(r, qPrintable(r.errorString()));
        // Compared as 64-bit RGBA because QColor equality also looks at the colour model, and the
        // CMYK row could then differ from an equal RGB colour.
        QCOMPARE(r->toColor().rgba64(), colour.rgba64());
    }

    void colourWrittenAsCalibratedRgb()
    {
        const PlistValue::Array objects =
            objectTable(KeyedArchiver::archivedDataWithRootObject(Value(QColor::fromRgbF(0.2f, 0.4f, 1.0f, 0.6f))));
        QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("NSColor"));
        QCOMPARE(objects[1].find(QStringLiteral("NSColorSpace"))->toInteger(), qint64(1));
        // Thirteen characters and the NUL make 14. Numbers take their shortest form, 1 and not
        // 1.0, and 0.2 without the extra digits of a float.
        QCOMPARE(objects[1].find(QStringLiteral("NSRGB"))->toData(), QByteArray("0.2 0.4 1 0.6\0", 14));
        const PlistValue::Array opaque = objectTable(KeyedArchiver::archivedDataWithRootObject(Value(QColor(0, 0, 255))));
        // An opaque colour leaves out the alpha, so three numbers remain.
        QCOMPARE(opaque[1].find(QStringLiteral("NSRGB"))->toData(), QByteArray("0 0 1\0", 6));
    }

    void fontAndParagraphStyleKeys()
    {
        // Written: NSName, NSSize, NSfFlags 16; a default style writes no keys at all.
        const PlistValue::Array font =
            objectTable(KeyedArchiver::archivedDataWithRootObject(Value(Font{QStringLiteral("Courier"), 12})));
        QCOMPARE(classNameOfEntry(font, 1), QStringLiteral("NSFont"));
        // The name is a reference to a string entry and has to be followed, while size and flags
        // are stored in the font's entry itself.
        QCOMPARE(font[size_t(font[1].find(QStringLiteral("NSName"))->toUid())].toString(), QStringLiteral("Courier"));
        QCOMPARE(font[1].find(QStringLiteral("NSSize"))->toReal(), 12.0);
        QCOMPARE(font[1].find(QStringLiteral("NSfFlags"))->toInteger(), qint64(16));
        const PlistValue::Array plain = objectTable(KeyedArchiver::archivedDataWithRootObject(Value(ParagraphStyle())));
        QCOMPARE(classNameOfEntry(plain, 1), QStringLiteral("NSMutableParagraphStyle"));
        // The one remaining key is the class reference.
        QCOMPARE(plain[1].toDict().count(), 1);

        // Read: missing keys keep their defaults, extra keys are ignored, nil tab stops are none.
        ArchiveBuilder b;
        const quint64 styleClass = b.classRecord(QStringLiteral("NSMutableParagraphStyle"),
                                                 {QStringLiteral("NSMutableParagraphStyle"), QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")});
        // References to entry 0 are nil: the tab stops come back empty, and the text blocks key
        // has no counterpart in ParagraphStyle and is passed over.
        const quint64 style = b.add(ArchiveBuilder::object(styleClass, {{"NSAlignment", PlistValue(qint64(2))},
                                                                        {"NSParagraphSpacing", PlistValue(8.0)},
                                                                        {"NSTabStops", PlistValue::uid(0)},
                                                                        {"NSTextBlocks", PlistValue::uid(0)}}));
        const quint64 fontClass = b.classRecord(QStringLiteral("NSFont"));
        const quint64 name = b.add(PlistValue(QStringLiteral("LucidaGrande-Bold")));
        // The size is stored as an integer here and must still be read as 13. The unfamiliar flags
        // and the extra key must not change the font.
        const quint64 font2 = b.add(ArchiveBuilder::object(fontClass, {{"NSName", PlistValue::uid(name)},
                                                                       {"NSSize", PlistValue(qint64(13))},
                                                                       {"NSfFlags", PlistValue(qint64(1044))},
                                                                       {"IBIsSystemFont", PlistValue(true)}}));
        b.setTop(QStringLiteral("style"), PlistValue::uid(style));
        b.setTop(QStringLiteral("font"), PlistValue::uid(font2));
        auto u = KeyedUnarchiver::open(b.bytes()).value();
        // Only the two stored fields are set, so comparing whole styles also proves that the other
        // fields kept their defaults.
        ParagraphStyle expected;
        expected.alignment = TextAlignment::Center;
        expected.paragraphSpacing = 8.0;
        QCOMPARE(u->decodeObjectForKey(QStringLiteral("style")).toParagraphStyle(), expected);
        QCOMPARE(u->decodeObjectForKey(QStringLiteral("font")).toFont(), (Font{QStringLiteral("LucidaGrande-Bold"), 13}));
    }

    void unknownAttributeObjectsAreKept()
    {
        // An NSShadow nobody registered, holding a colour: kept and written back as it was.
        ArchiveBuilder b;
        const quint64 root = b.reserve();
        const quint64 text = b.add(PlistValue(QStringLiteral("shadowed")));
        const quint64 dictClass = b.classRecord(QStringLiteral("NSDictionary"));
        const quint64 key = b.add(PlistValue(QStringLiteral("NSShadow")));
        const quint64 colorClass = b.classRecord(QStringLiteral("NSColor"));
        // Grey level 0 with alpha 0.5, that is, half-transparent black.
        const quint64 colour = b.add(ArchiveBuilder::object(colorClass, {{"NSColorSpace", PlistValue(qint64(3))},
                                                                         {"NSWhite", PlistValue(QByteArray("0 0.5\0", 6))}}));
        const quint64 shadowClass = b.classRecord(QStringLiteral("NSShadow"));
        const quint64 shadow = b.add(ArchiveBuilder::object(shadowClass, {{"NSShadowHoriz", PlistValue(2.0)},
                                                                          {"NSShadowVert", PlistValue(-2.0)},
                                                                          {"NSShadowColor", PlistValue::uid(colour)}}));
        // The root refers straight to this dictionary and has no run table, which is the
        // single-run form.
        const quint64 attrs = b.add(ArchiveBuilder::object(dictClass, {{"NS.keys", ArchiveBuilder::uids({key})},
                                                                       {"NS.objects", ArchiveBuilder::uids({shadow})}}));
        const quint64 cls = b.classRecord(QStringLiteral("NSAttributedString"));
        b.set(root, ArchiveBuilder::object(cls, {{"NSString", PlistValue::uid(text)}, {"NSAttributes", PlistValue::uid(attrs)}}));
        b.setTop(QStringLiteral("root"), PlistValue::uid(root));

        auto s = decodeString(b.bytes());
        QVERIFY(s);
        const auto kept = s->attributedString().attributeAtIndex(QStringLiteral("NSShadow"), 0).as<UnknownArchivedObject>();
        QVERIFY(kept);
        QCOMPARE(kept->archivedClassName(), QStringLiteral("NSShadow"));
        QCOMPARE(kept->valueForArchivedKey(QStringLiteral("NSShadowVert")), Value(-2.0));
        // Known classes inside the unknown object are still decoded: the nested entry arrives as a
        // real colour.
        QCOMPARE(kept->valueForArchivedKey(QStringLiteral("NSShadowColor")).toColor(), QColor::fromRgbF(0, 0, 0, 0.5));

        const PlistValue::Array objects = objectTable(KeyedArchiver::archivedDataWithRootObject(Value(s)));
        size_t shadowEntry = 0;
        // The archiver numbers entries its own way, so the shadow is looked up by class name. 0
        // can mean "not found" because entry 0 is the null marker.
        for (size_t i = 0; i < objects.size(); ++i)
            if (classNameOfEntry(objects, i) == QLatin1String("NSShadow"))
                shadowEntry = i;
        QVERIFY(shadowEntry > 0);
        QCOMPARE(objects[shadowEntry].find(QStringLiteral("NSShadowHoriz"))->toReal(), 2.0);
        QCOMPARE(classNameOfEntry(objects, size_t(objects[shadowEntry].find(QStringLiteral("NSShadowColor"))->toUid())),
                 QStringLiteral("NSColor"));

        // Outside rich-text attributes an unknown class stays an error.
        ArchiveBuilder c;
        const quint64 unknownClass = c.classRecord(QStringLiteral("NSShadow"));
        c.setTop(QStringLiteral("root"), PlistValue::uid(c.add(ArchiveBuilder::object(unknownClass, {}))));
        // Keeping unknown objects is limited to attribute values; the same class as the root of an
        // archive fails the decode.
        QVERIFY(!decodeRoot(c.bytes()));
    }

    void badAttributeValueDropsOnlyThatAttribute()
    {
        ArchiveBuilder b;
        const quint64 root = b.reserve();
        const quint64 text = b.add(PlistValue(QStringLiteral("kept text")));
        const quint64 dictClass = b.classRecord(QStringLiteral("NSDictionary"));
        const quint64 colourKey = b.add(PlistValue(QStringLiteral("NSColor")));
        const quint64 underlineKey = b.add(PlistValue(QStringLiteral("NSUnderline")));
        const quint64 linkKey = b.add(PlistValue(QStringLiteral("NSLink")));
        const quint64 colorClass = b.classRecord(QStringLiteral("NSColor"));
        // A colour form the reader refuses, as the pattern row of colourForms shows.
        const quint64 pattern = b.add(ArchiveBuilder::object(colorClass, {{"NSColorSpace", PlistValue(qint64(10))}}));
        const quint64 one = b.add(PlistValue(qint64(1)));
        // Three keys with three kinds of value: a refused colour, a good number, and a reference
        // to entry 4000, far beyond the end of the table.
        const quint64 attrs = b.add(ArchiveBuilder::object(
            dictClass, {{"NS.keys", ArchiveBuilder::uids({colourKey, underlineKey, linkKey})},
                        {"NS.objects", ArchiveBuilder::uids({pattern, one, 4000})}}));
        const quint64 cls = b.classRecord(QStringLiteral("NSAttributedString"));
        b.set(root, ArchiveBuilder::object(cls, {{"NSString", PlistValue::uid(text)}, {"NSAttributes", PlistValue::uid(attrs)}}));
        b.setTop(QStringLiteral("root"), PlistValue::uid(root));

        // Has to exist before decoding starts so that it catches the lines logged on the way.
        LogCapture log;
        auto s = decodeString(b.bytes());
        QVERIFY(s);
        QCOMPARE(s->string(), QStringLiteral("kept text"));
        // The underline stands between the two bad values, so this also shows that the reader goes
        // on after a failure.
        QCOMPARE(s->attributedString().attributesAtIndex(0), underline(1));
        // One line for each dropped attribute; the first names the colour, which comes first in
        // the dictionary.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.lines().at(0).contains(QLatin1String("NSColor")));
    }

    void textStorageClasses()
    {
        const AttributedString s(QStringLiteral("chapter one"), underline(1));
        auto storage = std::make_shared<StorageLike>();
        storage->text = s;
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(storage));
        const PlistValue::Array objects = objectTable(archive);
        QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("QLRYtestTextStorage"));
        // Follows the root's class reference and compares the whole chain, since a reader that
        // does not know the first name depends on the ancestors after it.
        QCOMPARE(*objects[size_t(objects[1].find(QStringLiteral("$class"))->toUid())].find(QStringLiteral("$classes")),
                 PlistValue(PlistValue::Array{PlistValue(QStringLiteral("QLRYtestTextStorage")), PlistValue(QStringLiteral("NSTextStorage")),
                                              PlistValue(QStringLiteral("NSMutableAttributedString")),
                                              PlistValue(QStringLiteral("NSAttributedString")), PlistValue(QStringLiteral("NSObject"))}));
        // The registered class reads it.
        const auto back = decodeRoot(archive)->as<StorageLike>();
        QVERIFY(back);
        QCOMPARE(back->text, s);

        // A text storage class nobody registered degrades to a mutable attributed string.
        const QByteArray foreign = attributedArchive(QStringLiteral("abc"), 1, QByteArray("\x03\x00", 2),
                                                     QStringLiteral("ZWUnknownTextStorage"));
        auto degraded = decodeString(foreign);
        QVERIFY(degraded);
        // The result is mutable although the class record names only NSAttributedString as the
        // known ancestor.
        QVERIFY(degraded->isMutable());
        QCOMPARE(degraded->attributedString().attributesAtIndex(0), underline(0));
    }

    void attributedStringCannotContainItself()
    {
        ArchiveBuilder b;
        const quint64 root = b.reserve();
        const quint64 text = b.add(PlistValue(QStringLiteral("loop")));
        const quint64 dictClass = b.classRecord(QStringLiteral("NSDictionary"));
        const quint64 key = b.add(PlistValue(QStringLiteral("NSLink")));
        // The link value is the root itself, whose index is already known from reserve() although
        // its content is set later.
        const quint64 attrs = b.add(ArchiveBuilder::object(dictClass, {{"NS.keys", ArchiveBuilder::uids({key})},
                                                                       {"NS.objects", ArchiveBuilder::uids({root})}}));
        const quint64 cls = b.classRecord(QStringLiteral("NSAttributedString"));
        b.set(root, ArchiveBuilder::object(cls, {{"NSString", PlistValue::uid(text)}, {"NSAttributes", PlistValue::uid(attrs)}}));
        b.setTop(QStringLiteral("root"), PlistValue::uid(root));
        // The self-reference is dropped as a bad attribute value; the text survives without it.
        LogCapture log;
        auto s = decodeString(b.bytes());
        QVERIFY(s);
        QVERIFY(s->attributedString().attributesAtIndex(0).isEmpty());
        // value(0) gives an empty string when nothing was logged, so the check fails cleanly where
        // at(0) would assert.
        QVERIFY(log.lines().value(0).contains(QLatin1String("cycle")));
    }

    void flattenedFileWrapper()
    {
        // NSFileWrapperData also comes as a directory wrapper with the file inside.
        QByteArray dir("rtfd\0\0\0\0\x03\0\0\0\x02\0\0\0", 16);
        // Appends a 32-bit number with the lowest byte first: 5 becomes 05 00 00 00.
        auto le = [&](quint32 v) { dir.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF)).append(char(v >> 24)); };
        le(1);
        dir += ".";
        // Text follows its byte count: 5 before the file name here, 3 before the contents at the
        // end.
        le(5);
        dir += "a.txt";
        le(8);
        le(11);
        le(1);
        le(0);
        le(1);
        le(3);
        dir += "abc";
        QString name;
        QByteArray contents;
        QVERIFY(builtinUnflatten(dir, &name, &contents));
        QCOMPARE(name, QStringLiteral("a.txt"));
        QCOMPARE(contents, QByteArray("abc"));
        // Two bytes short, the contents hold one byte where three are announced; the wrapper must
        // be refused, not returned with cut-off contents.
        QVERIFY(!builtinUnflatten(dir.left(dir.size() - 2), &name, &contents));
        // The leading tag alone, with nothing after it, is refused as well.
        QVERIFY(!builtinUnflatten(QByteArray("rtfd"), &name, &contents));
    }

private:
    static bool builtinUnflatten(const QByteArray &data, QString *name, QByteArray *contents)
    {
        // Through the public path: an attachment whose wrapper holds `data`.
        ArchiveBuilder b;
        // Nests the bytes as a real archive does: attachment, then wrapper, then data. The outputs
        // are written only on success, so after a refusal the caller's variables keep their
        // earlier values.
        const quint64 wrapperClass = b.classRecord(QStringLiteral("NSFileWrapper"));
        const quint64 wrapper = b.add(ArchiveBuilder::object(wrapperClass, {{"NSFileWrapperData", PlistValue(data)}}));
        const quint64 cls = b.classRecord(QStringLiteral("NSTextAttachment"));
        b.setTop(QStringLiteral("root"), PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NSFileWrapper", PlistValue::uid(wrapper)}}))));
        const Result<Value> r = decodeRoot(b.bytes());
        if (!r)
            return false;
        const auto a = r->as<TextAttachment>();
        *name = a->fileName();
        *contents = a->contents();
        return true;
    }
};

QTEST_GUILESS_MAIN(TestArchivedRichText)
#include "tst_archivedrichtext.moc"
