/*
 * Converts between simple platform values and their archive records. A static table maps class
 * names to a kind and a superclass chain; decodeValue switches on the kind and calls a helper that
 * reads the keys of the coder's current record. The encode functions work the other way, opening a
 * built-in object and filling it inside a callback. Structural errors raise DecodeError, while odd
 * numbers are often replaced by defaults. The last part packs the file of a text attachment into
 * one flattened byte string and unpacks it again.
 */
#include "platform/archive/builtincoding.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/archive/unarchiverinternals.h"
#include "platform/list.h"
#include "platform/richtext/textattachment.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QTimeZone>
#include <QUuid>

#include <cmath>

namespace qlry::builtin {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of NS.time.
constexpr double ReferenceEpoch = 978307200.0;

// The chain starts with the class itself and ends with NSObject.
struct ClassEntry
{
    Kind kind;
    QStringList chain;
};

// Built on first use and only read afterwards. Being a local static, it is initialised once even
// with several threads and does not depend on the order of other globals.
const QHash<QString, ClassEntry> &classes()
{
    static const QHash<QString, ClassEntry> table = [] {
        QHash<QString, ClassEntry> t;
        const QString object = QStringLiteral("NSObject");
        // The first name becomes the table key, so a list must begin with the class itself and
        // leave NSObject out: NSMutableData, NSData is stored as NSMutableData, NSData, NSObject.
        auto add = [&](Kind kind, QStringList chain) {
            chain.append(object);
            t.insert(chain.first(), ClassEntry{kind, chain});
        };
        add(Kind::String, {QStringLiteral("NSString")});
        add(Kind::MutableString, {QStringLiteral("NSMutableString"), QStringLiteral("NSString")});
        add(Kind::Data, {QStringLiteral("NSData")});
        add(Kind::MutableData, {QStringLiteral("NSMutableData"), QStringLiteral("NSData")});
        add(Kind::Date, {QStringLiteral("NSDate")});
        add(Kind::Array, {QStringLiteral("NSArray")});
        add(Kind::MutableArray, {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray")});
        add(Kind::Set, {QStringLiteral("NSSet")});
        add(Kind::MutableSet, {QStringLiteral("NSMutableSet"), QStringLiteral("NSSet")});
        add(Kind::CountedSet, {QStringLiteral("NSCountedSet"), QStringLiteral("NSMutableSet"), QStringLiteral("NSSet")});
        add(Kind::OrderedSet, {QStringLiteral("NSOrderedSet")});
        add(Kind::MutableOrderedSet, {QStringLiteral("NSMutableOrderedSet"), QStringLiteral("NSOrderedSet")});
        add(Kind::Dictionary, {QStringLiteral("NSDictionary")});
        add(Kind::MutableDictionary, {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary")});
        add(Kind::Url, {QStringLiteral("NSURL")});
        add(Kind::Uuid, {QStringLiteral("NSUUID")});
        add(Kind::Null, {QStringLiteral("NSNull")});
        add(Kind::Color, {QStringLiteral("NSColor")});
        add(Kind::Font, {QStringLiteral("NSFont")});
        add(Kind::ParagraphStyle, {QStringLiteral("NSParagraphStyle")});
        add(Kind::MutableParagraphStyle, {QStringLiteral("NSMutableParagraphStyle"), QStringLiteral("NSParagraphStyle")});
        add(Kind::TextTab, {QStringLiteral("NSTextTab")});
        add(Kind::TextAttachment, {QStringLiteral("NSTextAttachment")});
        add(Kind::FileWrapper, {QStringLiteral("NSFileWrapper")});
        add(Kind::Image, {QStringLiteral("NSImage")});
        add(Kind::BitmapImageRep, {QStringLiteral("NSBitmapImageRep"), QStringLiteral("NSImageRep")});
        return t;
    }();
    return table;
}

// Marked noreturn so that functions with a result can end in a call to it without a return
// statement.
[[noreturn]] void fail(const QString &reason)
{
    throw DecodeError(reason);
}

// A value stored either inline or behind a reference (writers differ).
Value inlineOrReferenced(KeyedUnarchiver &coder, const QString &key)
{
    // An absent key gives an empty value rather than an error, so that callers can try another key
    // or word their own message.
    const PlistValue *p = coder.plistValueForKey(key);
    if (!p)
        return {};
    switch (p->type()) {
    case PlistValue::Type::String: return Value(p->toString());
    case PlistValue::Type::Data: return Value(p->toData());
    case PlistValue::Type::Uid: return coder.decodeReference(*p);
    case PlistValue::Type::Bool: return Value(p->toBool());
    case PlistValue::Type::Integer: return Value(p->toInteger());
    case PlistValue::Type::Real: return Value(p->toReal());
    default: fail(QStringLiteral("unexpected value under \"%1\" in a %2").arg(key, coder.currentClassName()));
    }
}

// NS.string wins; NS.bytes is the fallback, read as UTF-8 when it is binary. A record with neither
// is an error and does not become an empty string.
QString decodeString(KeyedUnarchiver &coder)
{
    const Value s = inlineOrReferenced(coder, QStringLiteral("NS.string"));
    if (s.isString())
        return s.toString();
    const Value bytes = inlineOrReferenced(coder, QStringLiteral("NS.bytes"));
    if (bytes.kind() == Value::Kind::Data)
        return QString::fromUtf8(bytes.toData());
    if (bytes.isString())
        return bytes.toString();
    fail(QStringLiteral("a %1 without its characters").arg(coder.currentClassName()));
}

// An absent key moves on to the next one, but a value of another type fails at once, so a damaged
// NS.data is not hidden by a good NS.bytes.
QByteArray decodeData(KeyedUnarchiver &coder)
{
    for (const QString &key : {QStringLiteral("NS.data"), QStringLiteral("NS.bytes")}) {
        const Value v = inlineOrReferenced(coder, key);
        if (v.kind() == Value::Kind::Data)
            return v.toData();
        if (v.isSomething())
            fail(QStringLiteral("\"%1\" of a %2 is not data").arg(key, coder.currentClassName()));
    }
    // Nothing stored: empty data, as a missing NS.data decodes on the platform.
    return {};
}

// NaN needs its own test because it compares false with the limit. At the limit of 1e13 seconds
// the result is about 1e16 milliseconds, well inside qint64.
QDateTime dateFromReferenceSeconds(double seconds)
{
    // Beyond a few hundred thousand years QDateTime and the millisecond arithmetic overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        fail(QStringLiteral("date out of range"));
    // Rounded, because a cast would cut off a millisecond when the binary fraction falls just
    // short. 0.5 gives 978307200500, half a second into 2001 UTC.
    const qint64 ms = qint64(std::llround((seconds + ReferenceEpoch) * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDateTime decodeDate(KeyedUnarchiver &coder)
{
    return dateFromReferenceSeconds(coder.decodeDoubleForKey(QStringLiteral("NS.time")));
}

// The relative part is required and the base is optional. A relative "b.txt" against a base with
// the path /x/a.txt resolves to /x/b.txt.
QUrl decodeUrl(KeyedUnarchiver &coder)
{
    const Value base = coder.decodeObjectForKey(QStringLiteral("NS.base"));
    const Value relative = coder.decodeObjectForKey(QStringLiteral("NS.relative"));
    QUrl rel;
    if (relative.isString())
        rel = QUrl(relative.toString());
    else if (relative.kind() == Value::Kind::Url)
        rel = relative.toUrl();
    else
        fail(QStringLiteral("an NSURL without its text"));
    if (base.kind() == Value::Kind::Url && base.toUrl().isValid())
        return base.toUrl().resolved(rel);
    // Here the base is absent, an invalid URL or something else. Only the last is an error; an
    // invalid base is ignored and the relative part stands alone.
    if (base.isSomething() && base.kind() != Value::Kind::Url)
        fail(QStringLiteral("the base of an NSURL is not a URL"));
    return rel;
}

// The size is checked first because the conversion needs exactly 16 bytes. The result is
// upper-case text without braces: bytes 00 to 0F give 00010203-0405-0607-0809-0A0B0C0D0E0F.
QString decodeUuid(KeyedUnarchiver &coder)
{
    const Value bytes = inlineOrReferenced(coder, QStringLiteral("NS.uuidbytes"));
    if (bytes.kind() != Value::Kind::Data || bytes.toData().size() != 16)
        fail(QStringLiteral("an NSUUID without 16 bytes"));
    return QUuid::fromRfc4122(bytes.toData()).toString(QUuid::WithoutBraces).toUpper();
}

// "r g b a" style component text: decimal numbers separated by spaces, maybe a NUL at the end.
QVector<double> components(KeyedUnarchiver &coder, const QString &key)
{
    const Value v = inlineOrReferenced(coder, key);
    // An empty list tells decodeColor that the key was of no use, so it can turn to NSComponents.
    if (v.kind() != Value::Kind::Data && !v.isString())
        return {};
    QByteArray text = v.isString() ? v.toString().toLatin1() : v.toData();
    // rgbComponentText ends its text with a NUL, which must not count as part of the last number.
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    QVector<double> out;
    for (const QByteArray &part : text.simplified().split(' ')) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        double d = part.toDouble(&ok);
        // A bad part becomes 0 instead of being dropped, so that later components keep their
        // position: "0.5 x 1" gives 0.5, 0, 1.
        if (!ok || !std::isfinite(d))
            d = 0.0;
        out.append(d);
        // Five is the longest form in use, CMYK with alpha.
        if (out.size() == 5)
            break;
    }
    return out;
}

// Expects a number that is not NaN, which std::clamp would let through; components has already
// replaced those by 0.
float unit(double v)
{
    return float(std::clamp(v, 0.0, 1.0));
}

// Components missing from the list read as 0 and a missing alpha as 1. A grey list holding just
// 0.5 gives an opaque colour with 0.5 in all three channels.
QColor colorFromComponents(const QVector<double> &c, int model)
{
    // model: 1 grey, 3 RGB, 4 CMYK (component count without alpha).
    auto at = [&](int i, double fallback) { return i < c.size() ? c[i] : fallback; };
    switch (model) {
    case 1: return QColor::fromRgbF(unit(at(0, 0)), unit(at(0, 0)), unit(at(0, 0)), unit(at(1, 1)));
    case 4: return QColor::fromCmykF(unit(at(0, 0)), unit(at(1, 0)), unit(at(2, 0)), unit(at(3, 0)), unit(at(4, 1)));
    default: return QColor::fromRgbF(unit(at(0, 0)), unit(at(1, 0)), unit(at(2, 0)), unit(at(3, 1)));
    }
}

QColor decodeColor(KeyedUnarchiver &coder)
{
    const int space = coder.decodeIntForKey(QStringLiteral("NSColorSpace"));
    // The key of the colour space comes first, then NSComponents. When both are empty the defaults
    // apply: opaque black for RGB and grey, but opaque white for CMYK, where zero means no ink.
    auto pick = [&](const QString &key) {
        QVector<double> c = components(coder, key);
        if (c.isEmpty())
            c = components(coder, QStringLiteral("NSComponents"));
        return c;
    };
    switch (space) {
    case 1:
    case 2: return colorFromComponents(pick(QStringLiteral("NSRGB")), 3);
    case 3:
    case 4: return colorFromComponents(pick(QStringLiteral("NSWhite")), 1);
    // The key spells Y before M, yet the numbers are used as cyan, magenta, yellow, black. The
    // spelling is part of the archive format and must stay.
    case 5: return colorFromComponents(pick(QStringLiteral("NSCYMK")), 4);
    case 6: {
        // A catalogue colour: its stored fallback, else black.
        const Value fallback = coder.decodeObjectForKey(QStringLiteral("NSColor"));
        if (fallback.kind() == Value::Kind::Color)
            return fallback.toColor();
        return QColor(Qt::black);
    }
    default: {
        // Newer component-based forms: judge the model by the number of components.
        const QVector<double> c = components(coder, QStringLiteral("NSComponents"));
        // One or two numbers are grey, three or four RGB and five CMYK. Four are taken as RGB with
        // alpha, so CMYK is recognised here only with its alpha present. An empty list ends in the
        // failure below.
        if (c.size() == 2 || c.size() == 1)
            return colorFromComponents(c, 1);
        if (c.size() == 3 || c.size() == 4)
            return colorFromComponents(c, 3);
        if (c.size() == 5)
            return colorFromComponents(c, 4);
        fail(QStringLiteral("unsupported colour space %1").arg(space));
    }
    }
}

// A name of the wrong type is an error, but a size that is not finite becomes 0. Without NSSize
// the default of Font stays. The NSfFlags that encodeFont writes are not read.
Font decodeFont(KeyedUnarchiver &coder)
{
    Font f;
    const Value name = coder.decodeObjectForKey(QStringLiteral("NSName"));
    if (name.isSomething() && !name.isString())
        fail(QStringLiteral("the name of an NSFont is not a string"));
    f.name = name.toString();
    if (coder.containsValueForKey(QStringLiteral("NSSize"))) {
        const double size = coder.decodeDoubleForKey(QStringLiteral("NSSize"));
        f.pointSize = std::isfinite(size) ? size : 0.0;
    }
    return f;
}

// The archive number is cast straight to the enum, so renumbering TextAlignment would change what
// stored files mean. Numbers outside 0 to 4 become Natural. Paragraphs and tab stops share this
// rule.
TextAlignment alignmentFrom(qint64 v)
{
    return (v >= 0 && v <= 4) ? TextAlignment(v) : TextAlignment::Natural;
}

double finiteOrZero(double d)
{
    return std::isfinite(d) ? d : 0.0;
}

ParagraphStyle decodeParagraphStyle(KeyedUnarchiver &coder)
{
    ParagraphStyle s;
    if (coder.containsValueForKey(QStringLiteral("NSAlignment")))
        s.alignment = alignmentFrom(coder.decodeInt64ForKey(QStringLiteral("NSAlignment")));
    // An absent key leaves the field at its default. encodeParagraphStyle leaves zeros out, so a
    // round trip depends on these fields defaulting to 0.
    auto real = [&](const char *key, double &field) {
        const QString k = QString::fromLatin1(key);
        if (coder.containsValueForKey(k))
            field = finiteOrZero(coder.decodeDoubleForKey(k));
    };
    real("NSFirstLineHeadIndent", s.firstLineHeadIndent);
    real("NSHeadIndent", s.headIndent);
    real("NSTailIndent", s.tailIndent);
    real("NSLineSpacing", s.lineSpacing);
    real("NSParagraphSpacing", s.paragraphSpacing);
    real("NSParagraphSpacingBefore", s.paragraphSpacingBefore);
    real("NSMinLineHeight", s.minimumLineHeight);
    real("NSMaxLineHeight", s.maximumLineHeight);
    real("NSLineHeightMultiple", s.lineHeightMultiple);
    real("NSDefaultTabInterval", s.defaultTabInterval);

    // Missing or nil tab stops leave the list empty: the text system's default tabs.
    if (const PlistValue *tabs = coder.plistValueForKey(QStringLiteral("NSTabStops")); tabs && tabs->isUid()) {
        // The array and its tabs are walked by hand because decodeValue turns an NSTextTab into
        // its bare location, which would lose the alignment. Keys read inside a callback belong to
        // the record just entered.
        coder.enterReference(*tabs, [&] {
            const PlistValue *objects = coder.plistValueForKey(QStringLiteral("NS.objects"));
            if (!objects)
                return;
            if (!objects->isArray())
                fail(QStringLiteral("the tab stops of a paragraph style are not an array"));
            for (const PlistValue &ref : objects->toArray()) {
                TextTab tab;
                const bool present = coder.enterReference(ref, [&] {
                    tab.location = finiteOrZero(coder.decodeDoubleForKey(QStringLiteral("NSLocation")));
                    // encodeParagraphStyle omits the key for Left, so the default alignment of
                    // TextTab has to be Left for a tab to come back unchanged.
                    if (coder.containsValueForKey(QStringLiteral("NSTabAlignment")))
                        tab.alignment = alignmentFrom(coder.decodeInt64ForKey(QStringLiteral("NSTabAlignment")));
                });
                // A reference that could not be entered adds no tab, instead of a tab at location
                // 0.
                if (present) {
                    UnarchiverInternals::charge(coder, 1);
                    s.tabStops.append(tab);
                }
            }
        });
    }
    return s;
}

// A missing wrapper or missing data still gives an attachment, with empty name and contents. Only
// data that is present but cannot be unpacked is an error.
Value decodeTextAttachment(KeyedUnarchiver &coder)
{
    QString fileName;
    QByteArray contents;
    if (const PlistValue *wrapper = coder.plistValueForKey(QStringLiteral("NSFileWrapper")); wrapper && wrapper->isUid()) {
        coder.enterReference(*wrapper, [&] {
            const Value data = inlineOrReferenced(coder, QStringLiteral("NSFileWrapperData"));
            if (data.kind() == Value::Kind::Data && !unflattenFileWrapper(data.toData(), &fileName, &contents))
                fail(QStringLiteral("malformed file wrapper data in a text attachment"));
        });
    }
    return Value(TextAttachment::make(fileName, contents));
}

// The size is read from the header first, so that the pixels are charged before they exist.
QImage imageFromData(KeyedUnarchiver &coder, const QByteArray &data)
{
    // QBuffer ignores setData while it is open, so the data has to be set before open.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Four bytes are counted per pixel, so 1000 by 500 charges 2,000,000. The cast on the first
    // factor makes the whole product 64-bit.
    if (size.isValid())
        UnarchiverInternals::chargeImage(coder, qint64(size.width()) * size.height() * 4);
    QImage image = reader.read();
    // Covers formats whose reader reports no size in advance: the finished image is measured
    // instead. The two conditions exclude each other, so an image is not charged twice.
    if (!size.isValid() && !image.isNull())
        UnarchiverInternals::chargeImage(coder, qint64(image.width()) * image.height() * 4);
    return image;
}

// Searches depth first and returns the first image. For the nesting that encodeImage writes, the
// outer list is depth 0, the inner list depth 1, and at depth 2 the number is passed over and the
// image found. The depth limit bounds the recursion: lists at depth 4 or more are not opened.
Value firstImage(const Value &v, int depth)
{
    if (v.kind() == Value::Kind::Image)
        return v;
    if (v.isList() && depth < 4) {
        for (const Value &item : *v.toList()) {
            const Value found = firstImage(item, depth + 1);
            if (found.isSomething())
                return found;
        }
    }
    return {};
}

} // namespace

Kind kindForClassName(const QString &name)
{
    const auto it = classes().constFind(name);
    return it == classes().constEnd() ? Kind::None : it->kind;
}

// An unknown name gives an empty list, which cannot be confused with a known class, whose chain
// has at least two names.
QStringList chainForClassName(const QString &name)
{
    const auto it = classes().constFind(name);
    return it == classes().constEnd() ? QStringList() : it->chain;
}

// These kinds have no case in decodeValue and would reach its failing default, so a caller must
// sort them out first and decode them itself.
bool isContainer(Kind kind)
{
    switch (kind) {
    case Kind::Array:
    case Kind::MutableArray:
    case Kind::Set:
    case Kind::MutableSet:
    case Kind::CountedSet:
    case Kind::OrderedSet:
    case Kind::MutableOrderedSet:
    case Kind::Dictionary:
    case Kind::MutableDictionary: return true;
    default: return false;
    }
}

// Reads from the coder's current record, so that record must already be entered. Mutable and
// immutable kinds share a case and give the same value; the difference is not kept.
Value decodeValue(KeyedUnarchiver &coder, Kind kind)
{
    switch (kind) {
    case Kind::String:
    case Kind::MutableString: return Value(decodeString(coder));
    case Kind::Data:
    case Kind::MutableData: return Value(decodeData(coder));
    case Kind::Date: return Value(decodeDate(coder));
    case Kind::Url: return Value(decodeUrl(coder));
    case Kind::Uuid: return Value(decodeUuid(coder));
    case Kind::Null: return Value::null();
    case Kind::Color: return Value(decodeColor(coder));
    case Kind::Font: return Value(decodeFont(coder));
    case Kind::ParagraphStyle:
    case Kind::MutableParagraphStyle: return Value(decodeParagraphStyle(coder));
    // Gives the location alone. decodeParagraphStyle reads tabs itself when it needs the alignment
    // too.
    case Kind::TextTab: return Value(finiteOrZero(coder.decodeDoubleForKey(QStringLiteral("NSLocation"))));
    case Kind::TextAttachment: return decodeTextAttachment(coder);
    // Outside an attachment the flattened bytes are returned as they are, without being unpacked.
    case Kind::FileWrapper: {
        const Value data = inlineOrReferenced(coder, QStringLiteral("NSFileWrapperData"));
        return data.kind() == Value::Kind::Data ? data : Value();
    }
    case Kind::Image: return firstImage(coder.decodeObjectForKey(QStringLiteral("NSReps")), 0);
    case Kind::BitmapImageRep: {
        const Value data = inlineOrReferenced(coder, QStringLiteral("NSTIFFRepresentation"));
        if (data.kind() != Value::Kind::Data)
            return {};
        // Charges the stored bytes; imageFromData charges the pixels separately, as a small file
        // can expand to a large image.
        UnarchiverInternals::charge(coder, data.toData().size());
        const QImage image = imageFromData(coder, data.toData());
        // A picture Qt cannot read gives an empty value, so it does not stop the decoding of the
        // surrounding archive.
        return image.isNull() ? Value() : Value(image);
    }
    default: fail(QStringLiteral("cannot decode a %1 here").arg(coder.currentClassName()));
    }
}

// Inverse of dateFromReferenceSeconds: 978307200500 milliseconds give 0.5. Dates before 2001 come
// out negative.
double referenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - ReferenceEpoch;
}

PlistValue encodeDate(KeyedArchiver &coder, const QDateTime &date)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSDate"), [&] {
        coder.encodeDoubleForKey(referenceSeconds(date), QStringLiteral("NS.time"));
    });
}

PlistValue encodeUrl(KeyedArchiver &coder, const QUrl &url)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSURL"), [&] {
        // Index 0 is the null entry of a keyed archive. The whole URL goes into NS.relative, so
        // there is no base to store.
        coder.encodePlistValueForKey(PlistValue::uid(0), QStringLiteral("NS.base"));
        coder.encodeObjectForKey(Value(url.toString(QUrl::FullyEncoded)), QStringLiteral("NS.relative"));
    });
}

PlistValue encodeNull(KeyedArchiver &coder)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSNull"), [] {});
}

QByteArray rgbComponentText(const QColor &color)
{
    // Converted first so that the channels read below are red, green and blue whatever model the
    // colour was made in.
    const QColor c = color.toRgb();
    // Seven significant digits hold the 16 bits per channel that the colour keeps.
    auto num = [](float v) { return QByteArray::number(double(v), 'g', 7); };
    QByteArray text = num(c.redF()) + ' ' + num(c.greenF()) + ' ' + num(c.blueF());
    // Alpha is written only when it is not full, and the reader supplies 1 for it. Opaque red
    // gives "1 0 0" and a NUL.
    if (c.alphaF() < 1.0f)
        text += ' ' + num(c.alphaF());
    text += '\0';
    return text;
}

// Every colour is stored under space 1 as RGB, so a grey or CMYK colour comes back as an RGB one.
PlistValue encodeColor(KeyedArchiver &coder, const QColor &color)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSColor"), [&] {
        coder.encodeIntForKey(1, QStringLiteral("NSColorSpace"));
        coder.encodeBytesForKey(rgbComponentText(color), QStringLiteral("NSRGB"));
    });
}

PlistValue encodeFont(KeyedArchiver &coder, const Font &font)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSFont"), [&] {
        coder.encodeObjectForKey(Value(font.name), QStringLiteral("NSName"));
        coder.encodeDoubleForKey(font.pointSize, QStringLiteral("NSSize"));
        coder.encodeIntForKey(16, QStringLiteral("NSfFlags"));
    });
}

PlistValue encodeParagraphStyle(KeyedArchiver &coder, const ParagraphStyle &s)
{
    // Only what differs from the default style is written, as the platform does.
    return coder.encodeBuiltInObject(QStringLiteral("NSMutableParagraphStyle"), [&] {
        if (s.alignment != TextAlignment::Natural)
            coder.encodeIntForKey(int(s.alignment), QStringLiteral("NSAlignment"));
        if (!s.tabStops.isEmpty()) {
            // Three records are nested here. A key goes to the record whose callback is running,
            // so NS.objects must be set inside the array's callback and NSTabStops after it has
            // ended.
            const PlistValue tabs = coder.encodeBuiltInObject(QStringLiteral("NSArray"), [&] {
                PlistValue::Array refs;
                for (const TextTab &tab : s.tabStops) {
                    refs.push_back(coder.encodeBuiltInObject(QStringLiteral("NSTextTab"), [&] {
                        coder.encodeDoubleForKey(tab.location, QStringLiteral("NSLocation"));
                        if (tab.alignment != TextAlignment::Left)
                            coder.encodeIntForKey(int(tab.alignment), QStringLiteral("NSTabAlignment"));
                    }));
                }
                coder.encodePlistValueForKey(PlistValue(std::move(refs)), QStringLiteral("NS.objects"));
            });
            coder.encodePlistValueForKey(tabs, QStringLiteral("NSTabStops"));
        }
        // Zero stands for the default, so a field set to 0 on purpose is stored like one that was
        // left alone.
        auto real = [&](double v, const char *key) {
            if (v != 0.0)
                coder.encodeDoubleForKey(v, QString::fromLatin1(key));
        };
        real(s.firstLineHeadIndent, "NSFirstLineHeadIndent");
        real(s.headIndent, "NSHeadIndent");
        real(s.tailIndent, "NSTailIndent");
        real(s.lineSpacing, "NSLineSpacing");
        real(s.paragraphSpacing, "NSParagraphSpacing");
        real(s.paragraphSpacingBefore, "NSParagraphSpacingBefore");
        real(s.minimumLineHeight, "NSMinLineHeight");
        real(s.maximumLineHeight, "NSMaxLineHeight");
        real(s.lineHeightMultiple, "NSLineHeightMultiple");
        real(s.defaultTabInterval, "NSDefaultTabInterval");
    });
}

// Name and contents travel together in one flattened byte string inside an NSFileWrapper, the form
// decodeTextAttachment unpacks.
PlistValue encodeTextAttachment(KeyedArchiver &coder, const TextAttachment &attachment)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSTextAttachment"), [&] {
        const PlistValue wrapper = coder.encodeBuiltInObject(QStringLiteral("NSFileWrapper"), [&] {
            coder.encodeObjectForKey(Value(flattenFileWrapper(attachment.fileName(), attachment.contents())),
                                     QStringLiteral("NSFileWrapperData"));
        });
        coder.encodePlistValueForKey(wrapper, QStringLiteral("NSFileWrapper"));
    });
}

PlistValue encodeImage(KeyedArchiver &coder, const QImage &image)
{
    // The rep's key says TIFF; where Qt has no TIFF writer the data is PNG, which the
    // platform's image reps and our reader recognise by content.
    static const QByteArray format = QImageWriter::supportedImageFormats().contains("tiff") ? "tiff" : "png";
    QByteArray data;
    {
        // The inner scope ends the buffer before data is used below, as the buffer writes into
        // data through a pointer.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format.constData());
    }
    return coder.encodeBuiltInObject(QStringLiteral("NSImage"), [&] {
        const PlistValue reps = coder.encodeBuiltInObject(QStringLiteral("NSArray"), [&] {
            // NSReps holds a list of lists, each inner one pairing a number with a rep. firstImage
            // skips the number because it is neither an image nor a list.
            const PlistValue inner = coder.encodeBuiltInObject(QStringLiteral("NSArray"), [&] {
                const PlistValue rep = coder.encodeBuiltInObject(QStringLiteral("NSBitmapImageRep"), [&] {
                    coder.encodeObjectForKey(Value(data), QStringLiteral("NSTIFFRepresentation"));
                });
                coder.encodePlistValueForKey(PlistValue(PlistValue::Array{coder.referenceForValue(Value(0)), rep}),
                                             QStringLiteral("NS.objects"));
            });
            coder.encodePlistValueForKey(PlistValue(PlistValue::Array{inner}), QStringLiteral("NS.objects"));
        });
        coder.encodePlistValueForKey(reps, QStringLiteral("NSReps"));
    });
}

// ---------------------------------------------------------------------------------------------
// Flattened file wrappers: "rtfd", 0, then a node (all numbers 32-bit little-endian).

namespace {

// Shifts fix the byte order whatever the machine uses: 0x12345678 becomes 78 56 34 12.
void appendLE(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.append(b, 4);
}

// Positions are 64-bit, so sums of 32-bit lengths from the data do not wrap before this test. The
// bound is the whole data, not the current entry, and *v stays untouched on failure.
bool readLE(const QByteArray &data, qint64 pos, quint32 *v)
{
    if (pos < 0 || pos + 4 > data.size())
        return false;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + pos);
    *v = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    return true;
}

// A blob node at pos (type word already read): its contents.
bool readBlob(const QByteArray &data, qint64 pos, qint64 end, QByteArray *out)
{
    quint32 len = 0;
    if (!readLE(data, pos, &len))
        return false;
    pos += 4;
    // This value is a marker, not a length. The real length, a padding count and the padding
    // follow: with length 10 and padding 4, the contents start 12 bytes after the marker.
    if (len == 0x80000000u) {
        quint32 realLen = 0, pad = 0;
        if (!readLE(data, pos, &realLen) || !readLE(data, pos + 4, &pad))
            return false;
        pos += 8 + qint64(pad);
        len = realLen;
    }
    // The end passed in is that of the entry, so a blob cannot run on into its neighbour. The sum
    // is 64-bit and does not wrap for large lengths.
    if (pos + qint64(len) > end)
        return false;
    *out = data.mid(pos, qint64(len));
    return true;
}

} // namespace

// Builds a directory node with two entries, the file and ".". Names come first, then sizes, then
// bodies, and the reader pairs them by position, so the three groups must keep the same order.
QByteArray flattenFileWrapper(const QString &fileName, const QByteArray &contents)
{
    // An empty name is replaced, so such an attachment reads back as "Attachment" and not with an
    // empty name.
    const QByteArray name = (fileName.isEmpty() ? QStringLiteral("Attachment") : fileName).toUtf8();
    QByteArray fileEntry;
    // A file entry is the type word 1, the length and the bytes. The size listed for an entry
    // includes those two words: 5 bytes of contents make an entry of 13.
    appendLE(fileEntry, 1);
    appendLE(fileEntry, quint32(contents.size()));
    fileEntry.append(contents);

    // The listing of the lone file: one record (time, mode 0666, kind 0 + 2, 1). The time is
    // left 0 so that saving the same text twice gives the same bytes.
    QByteArray listing;
    appendLE(listing, 1);
    appendLE(listing, quint32(name.size()));
    listing.append(name);
    appendLE(listing, 0x10);
    appendLE(listing, 0);
    appendLE(listing, 0666);
    appendLE(listing, 2);
    appendLE(listing, 1);
    QByteArray dotEntry;
    appendLE(dotEntry, 1);
    appendLE(dotEntry, quint32(listing.size()));
    dotEntry.append(listing);

    // The reader relies on fixed offsets: the tag at 0, the zero at 4, the type at 8, the entry
    // count at 12 and the names from 16.
    QByteArray out("rtfd", 4);
    appendLE(out, 0);
    appendLE(out, 3);
    appendLE(out, 2);
    appendLE(out, quint32(name.size()));
    out.append(name);
    appendLE(out, 1);
    out.append('.');
    appendLE(out, quint32(fileEntry.size()));
    appendLE(out, quint32(dotEntry.size()));
    out.append(fileEntry);
    out.append(dotEntry);
    return out;
}

// Accepts a bare file node or a directory node and takes one file from it. After false the outputs
// may be partly set and must not be used.
bool unflattenFileWrapper(const QByteArray &data, QString *fileName, QByteArray *contents)
{
    quint32 zero = 0, type = 0;
    if (!data.startsWith("rtfd") || !readLE(data, 4, &zero) || !readLE(data, 8, &type))
        return false;
    const qint64 end = data.size();
    // A bare file carries no name, so the name is cleared and the blob follows directly after the
    // type word.
    if (type == 1) {
        fileName->clear();
        return readBlob(data, 12, end, contents);
    }
    if (type != 3)
        return false;
    quint32 count = 0;
    // An entry needs at least 8 bytes, one word for the name length and one for the size, so 56
    // bytes allow at most (56 - 16) / 8 = 5. This keeps a false count from causing a huge reserve
    // below.
    if (!readLE(data, 12, &count) || qint64(count) > (end - 16) / 8)
        return false;
    qint64 pos = 16;
    QVector<QByteArray> names;
    names.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 len = 0;
        if (!readLE(data, pos, &len) || pos + 4 + qint64(len) > end)
            return false;
        names.append(data.mid(pos + 4, qint64(len)));
        pos += 4 + qint64(len);
    }
    QVector<quint32> sizes;
    sizes.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        if (!readLE(data, pos, &size))
            return false;
        sizes.append(size);
        pos += 4;
    }
    // For "a.txt" with 5 bytes, as written above, the names end at 30 and the sizes at 38. The
    // file entry runs from 38 to 51, with its contents from 46.
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entryEnd = pos + qint64(sizes[int(i)]);
        if (entryEnd > end)
            return false;
        const QByteArray &name = names[int(i)];
        quint32 entryType = 0;
        // The name tests are needed because "." is itself stored with type 1, so its listing could
        // pass for the file. Nested directories fail the type test.
        if (name != "." && name != ".." && !name.startsWith("__@") && readLE(data, pos, &entryType) && entryType == 1) {
            *fileName = QString::fromUtf8(name);
            return readBlob(data, pos + 4, entryEnd, contents);
        }
        // Moves on by the listed size, whatever the entry holds, so a nested directory is stepped
        // over whole.
        pos = entryEnd;
    }
    // No regular file: an empty attachment.
    fileName->clear();
    contents->clear();
    return true;
}

} // namespace qlry::builtin
