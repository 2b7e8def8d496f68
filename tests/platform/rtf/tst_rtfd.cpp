/*
 * Tests reading and writing flattened RTFD, a directory of named files packed into one byte array
 * with its text in TXT.rtf, using sample files and bytes built by hand. Small helpers assemble the
 * input piece by piece, so that a test can bend a single field, while entriesOf() takes the
 * writer's output apart without readRtfd(). A mistake shared by reader and writer therefore cannot
 * hide behind a round trip. Failures are checked by error domain and code, and plainTextOfRtfd()
 * has to turn each of them into an empty string.
 */
#include "platform/richtext/textattachment.h"
#include "platform/rtf/richtexterror.h"
#include "platform/rtf/rtfd.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

using namespace qlry;

namespace {

QByteArray sample(const char *name)
{
    QFile f(QStringLiteral(QUILLORY_RTF_TEST_DATA "/") + QLatin1String(name));
    // qFatal() ends the whole run, since a missing sample says nothing about the reader.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", name);
    return f.readAll();
}

// All numbers in the format are 32-bit little-endian, whatever the byte order of the machine.
QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A file node is the type word 1, the length and the bytes, so blob("BIN") takes 4 + 4 + 3 = 11
// bytes.
QByteArray blob(const QByteArray &contents)
{
    return u32(1) + u32(quint32(contents.size())) + contents;
}

// A flattened directory from (name, node) pairs, in the given order.
QByteArray directory(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // The header takes 16 bytes: magic, version 0, directory type 3 and the entry count. All names
    // follow, then all node sizes, then the nodes, each group in the same order. One entry
    // "TXT.rtf" thus puts its node at 16 + 11 + 4 = 31.
    QByteArray out = QByteArray("rtfd") + u32(0) + u32(3) + u32(quint32(entries.size()));
    for (const auto &e : entries)
        out += u32(quint32(e.first.size())) + e.first;
    for (const auto &e : entries)
        out += u32(quint32(e.second.size()));
    for (const auto &e : entries)
        out += e.second;
    return out;
}

// One file of the directory, with the node's type and length words already stripped from its
// contents.
struct Entry {
    QByteArray name;
    QByteArray contents;
};

// Parses what writeRtfd produced, independently of the reader under test.
QList<Entry> entriesOf(const QByteArray &data)
{
    QList<Entry> out;
    auto at = [&data](qsizetype pos) { return qFromLittleEndian<quint32>(data.constData() + pos); };
    // A wrong header gives an empty list, as do the checks below, so a caller notices by comparing
    // the number or names of entries.
    if (!data.startsWith("rtfd") || at(4) != 0 || at(8) != 3)
        return out;
    const quint32 n = at(12);
    qsizetype pos = 16;
    for (quint32 i = 0; i < n; ++i) {
        const quint32 len = at(pos);
        out.append(Entry{data.mid(pos + 4, len), {}});
        pos += 4 + len;
    }
    QList<quint32> sizes;
    for (quint32 i = 0; i < n; ++i, pos += 4)
        sizes.append(at(pos));
    for (quint32 i = 0; i < n; ++i) {
        // An entry's size includes the 8 bytes of type and length, so a file of 5 bytes has the
        // size 13.
        if (at(pos) != 1 || at(pos + 4) + 8 != sizes[i])
            return {};
        out[i].contents = data.mid(pos + 8, at(pos + 4));
        pos += sizes[i];
    }
    // The nodes must fill the data exactly, with nothing left after the last one.
    if (pos != data.size())
        return {};
    return out;
}

QByteArray png(Qt::GlobalColor color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Attributes helvetica()
{
    return {{TextAttribute::Font, Value(Font{QStringLiteral("Helvetica"), 12})}};
}

} // namespace

class TestRtfd : public QObject
{
    Q_OBJECT

private slots:
    void flattenedSamples();
    void plainText_data();
    void plainText();
    void layoutOfWrittenData();
    void roundTripWithAttachments();
    void entriesFoundByName();
    void paddedFileForm();
    void damagedData_data();
    void damagedData();
};

void TestRtfd::flattenedSamples()
{
    const Result<AttributedString> first = readRtfd(sample("kmjs_StyledText-example1.flat-rtfd"));
    QVERIFY2(first.ok(), qPrintable(first.errorString()));
    QCOMPARE(first->string(), QStringLiteral("ExampleRTFText1\n"));
    // A single run means that the attributes at index 0 hold for the whole text.
    QCOMPARE(first->runs().size(), 1);
    const Attributes a = first->attributesAtIndex(0);
    QCOMPARE(a.value(TextAttribute::Font), Value(Font{QStringLiteral("Times-Bold"), 18}));
    ParagraphStyle spaced;
    spaced.defaultTabInterval = 36;
    spaced.paragraphSpacing = 14.9;
    QCOMPARE(a.value(TextAttribute::ParagraphStyle), Value(spaced));
    // Text in the default colour must carry no colour attribute at all.
    QVERIFY(!a.contains(TextAttribute::ForegroundColor));

    const Result<AttributedString> second = readRtfd(sample("kmjs_StyledText-example2.flat-rtfd"));
    QVERIFY2(second.ok(), qPrintable(second.errorString()));
    QCOMPARE(second->string(), QStringLiteral("ExampleRTFText2"));
    QCOMPARE(second->attributeAtIndex(TextAttribute::Font, 0), Value(Font{QStringLiteral("ComicSansMS-Bold"), 40}));
    // Index 14 is the last of the 15 characters, so the underline reaches the end.
    QCOMPARE(second->attributeAtIndex(TextAttribute::Underline, 14), Value(1));
}

void TestRtfd::plainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    QTest::newRow("flattened sample") << sample("kmjs_StyledText-example2.flat-rtfd")
                                      << QStringLiteral("ExampleRTFText2");
    // Plain RTF without the directory is accepted too; \'e9 is the byte E9, which is an accented e
    // in the ANSI code page.
    QTest::newRow("plain RTF data") << QByteArray("{\\rtf1\\ansi caf\\'e9}") << QStringLiteral("caf\u00E9");
    // plainTextOfRtfd() reports no error, so from here to the damaged row empty input and
    // unreadable input look alike.
    QTest::newRow("empty data") << QByteArray() << QString();
    QTest::newRow("not rich text") << QByteArray("hello") << QString();
    QTest::newRow("damaged") << sample("kmjs_StyledText-example1.flat-rtfd").left(100) << QString();

    // Each string must survive being written and read: characters outside the code page, one that
    // needs a surrogate pair, line breaks, and braces and a backslash that would act as RTF if
    // they were not escaped.
    for (const QString &s : {QString(), QStringLiteral("plain"), QStringLiteral("caf\u00E9 \u20AC \u2192 \U0001F600"),
                             QStringLiteral("two\nlines\n"), QStringLiteral("{\\rtf1 not a header}\t\f")})
        QTest::addRow("from plain string \"%s\"", qPrintable(s.left(12))) << rtfdFromPlainString(s) << s;
}

void TestRtfd::plainText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(plainTextOfRtfd(data), text);
}

void TestRtfd::layoutOfWrittenData()
{
    // The writer stamps the current time in whole seconds, so the stamp is checked against the
    // clock read before and after it.
    const quint32 before = quint32(QDateTime::currentSecsSinceEpoch());
    const QByteArray data = rtfdFromPlainString(QStringLiteral("Notes"));
    const quint32 after = quint32(QDateTime::currentSecsSinceEpoch());

    const QList<Entry> entries = entriesOf(data);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, QByteArray("TXT.rtf"));
    QCOMPARE(entries[1].name, QByteArray("."));
    // Compared byte for byte, so any change to the header the writer emits has to be made here as
    // well. \fs counts half points, which makes \fs24 12 points.
    QCOMPARE(entries[0].contents,
             QByteArray("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0"
                        "\\fswiss\\fcharset0 "
                        "Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}"
                        "\n\\pard\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24\\cf0 Notes}"));

    const QByteArray listing = entries[1].contents;
    // Two words and the name fill bytes 0 to 14, the word 0x10 follows at 15, and the last 16
    // bytes are the time at 19, the mode at 23 and two zero words, 35 bytes in all.
    QCOMPARE(listing.size(), 4 + 4 + 7 + 4 + 16);
    QCOMPARE(listing.left(15), u32(1) + u32(7) + "TXT.rtf");
    QCOMPARE(listing.mid(15, 4), u32(0x10));
    const quint32 mtime = qFromLittleEndian<quint32>(listing.constData() + 19);
    QVERIFY(mtime >= before && mtime <= after);
    // 0666 is an octal literal, 438 in decimal.
    QCOMPARE(listing.mid(23), u32(0666) + u32(0) + u32(0));
}

void TestRtfd::roundTripWithAttachments()
{
    const auto picture = TextAttachment::make(QStringLiteral("Pasted Graphic.png"), png(Qt::red));
    // The same file name with other contents, which must not be merged with the first picture.
    const auto sameName = TextAttachment::make(QStringLiteral("Pasted Graphic.png"), png(Qt::blue));
    const auto unnamed = TextAttachment::make(QString(), QByteArray("raw bytes"));
    // The written name loses the folder part, the leading space and the braces, and its tab
    // becomes an underscore.
    const auto odd = TextAttachment::make(QStringLiteral("folder/ we{ir}d\tname.png"), QByteArray("odd"));
    AttributedString s(QStringLiteral("see "), helvetica());
    // picture is listed twice to show that one object used in two places is stored once.
    for (const auto &attachment : {picture, sameName, picture, unnamed, odd}) {
        Attributes a = helvetica();
        a.insert(TextAttribute::Attachment, Value(attachment));
        s.append(AttributedString(QString(QChar(AttachmentCharacter)), a));
    }
    s.append(AttributedString(QStringLiteral(" here"), helvetica()));

    const QByteArray data = writeRtfd(s);
    const QList<Entry> entries = entriesOf(data);
    QStringList names;
    for (const Entry &e : entries)
        names << QString::fromUtf8(e.name);
    // One file per attachment object, with unique names; TXT.rtf first and "." last.
    QCOMPARE(names,
             (QStringList{QStringLiteral("TXT.rtf"), QStringLiteral("Pasted Graphic.png"),
                          QStringLiteral("Pasted Graphic 2.png"), QStringLiteral("Attachment"),
                          QStringLiteral("weird_name.png"), QStringLiteral(".")}));
    // RTF measures in twentieths of a point: at one point per pixel, 4 by 3 pixels become 80 by
    // 60.
    QVERIFY(entries[0].contents.contains("{{\\NeXTGraphic Pasted Graphic.png \\width80 \\height60 "));

    const Result<AttributedString> back = readRtfd(data);
    QVERIFY2(back.ok(), qPrintable(back.errorString()));
    QCOMPARE(back->string(), s.string());
    const QList<std::pair<QString, QByteArray>> expected
            = {{QStringLiteral("Pasted Graphic.png"), picture->contents()},
               {QStringLiteral("Pasted Graphic 2.png"), sameName->contents()},
               {QStringLiteral("Pasted Graphic.png"), picture->contents()},
               {QStringLiteral("Attachment"), unnamed->contents()},
               {QStringLiteral("weird_name.png"), odd->contents()}};
    for (int i = 0; i < expected.size(); ++i) {
        // "see " takes 0 to 3, so the five attachment characters are at 4 to 8.
        Attributes a = back->attributesAtIndex(4 + i);
        // Taken out of the attributes, so that what remains can be compared with the plain font
        // alone.
        const auto attachment = a.take(TextAttribute::Attachment).as<TextAttachment>();
        QVERIFY(attachment);
        QCOMPARE(attachment->fileName(), expected[i].first);
        QCOMPARE(attachment->contents(), expected[i].second);
        QCOMPARE(a, helvetica());
    }
    QCOMPARE(back->attributesAtIndex(0), helvetica());
    QCOMPARE(back->attributesAtIndex(s.length() - 1), helvetica());
    QVERIFY(!back->attributeAtIndex(TextAttribute::Attachment, 4).as<TextAttachment>()->image().isNull());
}

void TestRtfd::entriesFoundByName()
{
    // The \'ac after the inner group stands for the attachment itself, so it must not add a second
    // character: the result is x, one U+FFFC and y.
    const QByteArray rtf = "{\\rtf1 x{{\\NeXTGraphic b.bin \\width20\n}\\'ac}y}";
    // TXT.rtf comes last here, after a "." entry and an empty nested directory (type 3, count 0),
    // so a reader that relied on position or expected only files would fail.
    const QByteArray data = directory(
            {{".", blob(u32(0))}, {"b.bin", blob("BIN")}, {"sub", u32(3) + u32(0)}, {"TXT.rtf", blob(rtf)}});
    const Result<AttributedString> r = readRtfd(data);
    QVERIFY2(r.ok(), qPrintable(r.errorString()));
    QCOMPARE(r->string(), QStringLiteral("x\uFFFCy"));
    QCOMPARE(r->attributeAtIndex(TextAttribute::Attachment, 1).as<TextAttachment>()->contents(), QByteArray("BIN"));
}

void TestRtfd::paddedFileForm()
{
    const QByteArray rtf = "{\\rtf1 padded}";
    // In this form 0x80000000 stands where the length would be, followed by the real length, the
    // padding size and the padding. The 14 bytes of RTF start at 16 + 8 = 24 within the node.
    const QByteArray node = u32(1) + u32(0x80000000u) + u32(quint32(rtf.size())) + u32(8) + QByteArray(8, '\0') + rtf;
    QCOMPARE(plainTextOfRtfd(directory({{"TXT.rtf", node}})), QStringLiteral("padded"));
}

void TestRtfd::damagedData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");

    const QByteArray rtf = blob("{\\rtf1 x}");
    const QByteArray good = directory({{"TXT.rtf", rtf}});
    // The undamaged data must be readable, or the rows below could fail for a reason other than
    // their own damage.
    QVERIFY(readRtfd(good).ok());
    // The first 12 bytes of good, without the count; good.mid(16) continues with the first name's
    // length.
    const QByteArray head = QByteArray("rtfd") + u32(0) + u32(3);

    QTest::newRow("not RTFD") << QByteArray("rtf") << int(NotRichText);
    QTest::newRow("only the magic") << QByteArray("rtfd") << int(CorruptRtfd);
    QTest::newRow("unknown version") << QByteArray("rtfd") + u32(1) + good.mid(8) << int(CorruptRtfd);
    QTest::newRow("unknown root type") << QByteArray("rtfd") + u32(0) + u32(7) << int(CorruptRtfd);
    QTest::newRow("huge count") << head + u32(0xFFFFFFFFu) + good.mid(16) << int(CorruptRtfd);
    // The second name takes the entry size 17 as its length and swallows the 17-byte node, which
    // leaves no sizes to read.
    QTest::newRow("count beyond the names") << head + u32(2) + good.mid(16) << int(CorruptRtfd);
    QTest::newRow("name past the end") << head + u32(1) + u32(0x7FFFFFFF) + "TXT.rtf" << int(CorruptRtfd);
    QTest::newRow("entry size past the end")
            << head + u32(1) + u32(7) + "TXT.rtf" + u32(0xFFFFFF00u) + rtf << int(CorruptRtfd);
    // Two bytes cannot even hold the node's type word.
    QTest::newRow("entry size too small") << head + u32(1) + u32(7) + "TXT.rtf" + u32(2) + rtf << int(CorruptRtfd);
    // An entry of 12 bytes leaves 4 for the contents, while the file claims 100.
    QTest::newRow("file longer than its entry")
            << head + u32(1) + u32(7) + "TXT.rtf" + u32(12) + u32(1) + u32(100) + "{\\rtf1 x}" << int(CorruptRtfd);
    // Added in 32 bits, the 16 bytes of node header and 0xFFFFFFF0 of padding would wrap to 0 and
    // seem to fit.
    QTest::newRow("huge padding") << directory({{"TXT.rtf", u32(1) + u32(0x80000000u) + u32(4) + u32(0xFFFFFFF0u)}})
                                  << int(CorruptRtfd);
    // The entry still claims 17 bytes, but only 14 remain.
    QTest::newRow("truncated") << good.left(good.size() - 3) << int(CorruptRtfd);
    QTest::newRow("no TXT.rtf") << directory({{"other.rtf", rtf}}) << int(CorruptRtfd);
    // The container is intact, so the error is about the text and not about the directory.
    QTest::newRow("TXT.rtf is not RTF") << directory({{"TXT.rtf", blob("garbage")}}) << int(NotRichText);
    // The 3000 open groups have to end in an error of their own, not in exhausted stack or a
    // partial text.
    QTest::newRow("TXT.rtf nested too deeply")
            << directory({{"TXT.rtf", blob("{\\rtf1 " + QByteArray(3000, '{'))}}) << int(NestedTooDeeply);
}

void TestRtfd::damagedData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    const Result<AttributedString> r = readRtfd(data);
    QVERIFY(!r.ok());
    QCOMPARE(r.error().domain, RichTextErrorDomain);
    QCOMPARE(r.error().code, code);
    // The same input through the call without an error result must give no partial text.
    QCOMPARE(plainTextOfRtfd(data), QString());
}

// No window system is needed: QImage can encode and decode the pictures without a GUI application.
QTEST_GUILESS_MAIN(TestRtfd)
#include "tst_rtfd.moc"
