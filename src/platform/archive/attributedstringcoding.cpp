/*
 * Writes an attributed string under its archive keys and reads it back. Writing joins equal
 * neighbouring runs, then picks a form: one dictionary for a single run, or an array of distinct
 * dictionaries plus a byte string of length and index pairs. Reading fetches the characters first,
 * because run lengths are clipped against them, then the attributes, then the pairs. Both
 * directions must agree on the number coding and on one rule: an index in the pairs is a position
 * in the dictionary array.
 */
#include "platform/archive/attributedstringcoding.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/archive/unarchiverinternals.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/plist/plistvalue.h"

#include <QHash>


namespace qlry {

namespace {

const QString StringKey = QStringLiteral("NSString");
const QString AttributesKey = QStringLiteral("NSAttributes");
const QString InfoKey = QStringLiteral("NSAttributeInfo");

// Seven bits per byte, low group first, with the top bit set on every byte but the last: 300
// becomes AC 02. Zero still yields one byte, because the final append is outside the loop.
void appendVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Leaves pos behind the bytes it consumed, even on failure, so a caller must stop after false. AC
// 02 gives 0x2C + (2 << 7) = 300.
bool readVarint(const QByteArray &data, qsizetype &pos, quint64 &out)
{
    out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= data.size())
            return false;
        const uchar b = uchar(data[pos++]);
        out |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false; // longer than any 64-bit number
}

// Each step takes the previous hash as its seed. The result only chooses a bucket and
// attributesEqual decides, so a collision costs time but joins nothing wrongly.
size_t hashAttributes(const Attributes &a)
{
    size_t h = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        h = qHashMulti(h, it.key(), it.value());
    return h;
}

// The two arrays are parallel: both loops walk the same unchanged dictionary, so key i belongs to
// object i. An empty dictionary still produces a record, with two empty arrays.
PlistValue encodeAttributeDictionary(KeyedArchiver &coder, const Attributes &attributes)
{
    return coder.encodeBuiltInObject(QStringLiteral("NSDictionary"), [&] {
        PlistValue::Array keys, objects;
        keys.reserve(size_t(attributes.size()));
        objects.reserve(size_t(attributes.size()));
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            keys.push_back(coder.referenceForValue(Value(it.key())));
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            objects.push_back(coder.referenceForValue(it.value()));
        coder.encodePlistValueForKey(PlistValue(std::move(keys)), QStringLiteral("NS.keys"));
        coder.encodePlistValueForKey(PlistValue(std::move(objects)), QStringLiteral("NS.objects"));
    });
}

// A missing or null entry counts as a run without attributes, so it still fills its place in the
// array and later indices keep their meaning.
Attributes attributesOf(const Value &v)
{
    if (v.isNothingOrNull())
        return {};
    const DictionaryRef dict = v.toDictionary();
    if (!dict)
        throw DecodeError(QStringLiteral("an attribute run of an attributed string is not a dictionary"));
    return dict->entries();
}

} // namespace

void encodeAttributedStringKeys(KeyedArchiver &coder, const AttributedString &string, bool mutableString)
{
    const QString &text = string.string();
    if (mutableString) {
        const PlistValue ref = coder.encodeBuiltInObject(QStringLiteral("NSMutableString"), [&] {
            coder.encodePlistValueForKey(PlistValue(text), QStringLiteral("NS.string"));
        });
        coder.encodePlistValueForKey(ref, StringKey);
    } else {
        coder.encodeObjectForKey(Value(text), StringKey);
    }
    // No run can cover empty text, and the reader returns a bare string for it whatever else is
    // stored.
    if (text.isEmpty())
        return;

    // Maximal runs (the string keeps them so; equal neighbours are joined in case).
    QVector<AttributedString::Run> runs;
    runs.reserve(string.runs().size());
    for (const AttributedString::Run &run : string.runs()) {
        if (run.length <= 0)
            continue;
        if (!runs.isEmpty() && attributesEqual(runs.last().attributes, run.attributes))
            runs.last().length += run.length;
        else
            runs.append(run);
    }
    // Text without a usable run gets one plain run over its whole length, which sends it down the
    // single-run path with an empty dictionary.
    if (runs.isEmpty())
        runs.append(AttributedString::Run{int(text.size()), {}});

    // One dictionary needs no lengths. The reader tells the two forms apart by whether
    // NSAttributes decodes to a dictionary or a list.
    if (runs.size() == 1) {
        coder.encodePlistValueForKey(encodeAttributeDictionary(coder, runs.first().attributes), AttributesKey);
        return;
    }

    // One slot per distinct dictionary, in order of first use.
    QVector<const Attributes *> distinct;
    // Maps a hash to the slots that have it, so a run is compared only with likely equals. Runs
    // with dictionaries A, B, A give the distinct list A, B and the slots 0, 1, 0.
    QHash<size_t, QVector<int>> buckets;
    QVector<int> slotOfRun;
    slotOfRun.reserve(runs.size());
    for (const AttributedString::Run &run : runs) {
        const size_t h = hashAttributes(run.attributes);
        QVector<int> &bucket = buckets[h];
        int slot = -1;
        for (int s : bucket) {
            if (attributesEqual(*distinct[s], run.attributes)) {
                slot = s;
                break;
            }
        }
        if (slot < 0) {
            slot = int(distinct.size());
            // Points into runs, so runs must not grow or shrink until the array below has been
            // written.
            distinct.append(&run.attributes);
            bucket.append(slot);
        }
        slotOfRun.append(slot);
    }

    const PlistValue array = coder.encodeBuiltInObject(QStringLiteral("NSMutableArray"), [&] {
        PlistValue::Array refs;
        refs.reserve(size_t(distinct.size()));
        for (const Attributes *a : distinct)
            refs.push_back(encodeAttributeDictionary(coder, *a));
        coder.encodePlistValueForKey(PlistValue(std::move(refs)), QStringLiteral("NS.objects"));
    });
    coder.encodePlistValueForKey(array, AttributesKey);

    QByteArray info;
    // Three bytes per run suffice for lengths up to 16383 and slots up to 127; larger numbers just
    // make the array grow.
    info.reserve(runs.size() * 3);
    // Runs of 5, 3 and 300 units with slots 0, 1, 0 are stored as 05 00 03 01 AC 02 00.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        appendVarint(info, quint64(runs[i].length));
        appendVarint(info, quint64(slotOfRun[i]));
    }
    const PlistValue data = coder.encodeBuiltInObject(QStringLiteral("NSMutableData"), [&] {
        coder.encodeBytesForKey(info, QStringLiteral("NS.data"));
    });
    coder.encodePlistValueForKey(data, InfoKey);
}

QString decodeAttributedStringCharacters(KeyedUnarchiver &coder)
{
    const Value characters = coder.decodeObjectForKey(StringKey);
    if (!characters.isString())
        throw DecodeError(characters.isNothing() ? QStringLiteral("an attributed string without its characters")
                                                 : QStringLiteral("the characters of an attributed string are not a string"));
    const QString text = characters.toString();
    UnarchiverInternals::charge(coder, text.size());
    return text;
}

AttributedString decodeAttributedStringKeys(KeyedUnarchiver &coder)
{
    const QString text = decodeAttributedStringCharacters(coder);

    Value attributes;
    {
        // Leniency covers the attributes alone. The earlier setting is put back on the normal and
        // on the throwing path, so it neither leaks into the rest of the archive nor cancels an
        // outer lenient caller.
        const bool saved = UnarchiverInternals::setLenient(coder, true);
        try {
            attributes = coder.decodeObjectForKey(AttributesKey);
        } catch (...) {
            UnarchiverInternals::setLenient(coder, saved);
            throw;
        }
        UnarchiverInternals::setLenient(coder, saved);
    }
    if (text.isEmpty() || attributes.isNothingOrNull())
        return AttributedString(text);
    if (attributes.isDictionary())
        return AttributedString(text, attributesOf(attributes));
    if (!attributes.isList())
        throw DecodeError(QStringLiteral("the attributes of an attributed string are neither a dictionary nor an array"));

    // One entry per array element, empty ones included, so that positions match the indices in the
    // run data.
    QVector<Attributes> dictionaries;
    for (const Value &v : *attributes.toList())
        dictionaries.append(attributesOf(v));

    const Value infoValue = coder.decodeObjectForKey(InfoKey);
    if (infoValue.isNothingOrNull())
        return AttributedString(text);
    if (infoValue.kind() != Value::Kind::Data)
        throw DecodeError(QStringLiteral("the run information of an attributed string is not data"));
    const QByteArray info = infoValue.toData();

    QVector<AttributedString::Run> runs;
    const int length = int(text.size());
    int offset = 0;
    qsizetype pos = 0;
    // Array position used by the last run kept; comparing it joins neighbours without comparing
    // dictionaries. Runs of length zero are skipped before it is updated, so they do not split
    // neighbours.
    qsizetype lastIndex = -1;
    // Stops as soon as the text is covered; pairs after that point are not read or checked.
    while (pos < info.size() && offset < length) {
        quint64 runLength = 0, index = 0;
        if (!readVarint(info, pos, runLength) || !readVarint(info, pos, index))
            throw DecodeError(QStringLiteral("malformed run information in an attributed string"));
        // Compared unsigned and before narrowing, so a huge index cannot turn negative and slip
        // through.
        if (index >= quint64(dictionaries.size()))
            throw DecodeError(QStringLiteral("a run of an attributed string names attributes %1 of %2")
                                  .arg(index)
                                  .arg(dictionaries.size()));
        // Runs past the end of the text are cut off.
        const int len = int(std::min<quint64>(runLength, quint64(length - offset)));
        // Only a stored length of zero gets here, since offset < length leaves room for at least
        // one unit. With 10 units of text and offset 8, a stored 5 becomes 2.
        if (len == 0)
            continue;
        if (!runs.isEmpty() && lastIndex == qsizetype(index))
            runs.last().length += len;
        else
            runs.append(AttributedString::Run{len, dictionaries[qsizetype(index)]});
        lastIndex = qsizetype(index);
        offset += len;
    }
    if (runs.isEmpty())
        return AttributedString(text);

    // The runs share their dictionaries; the characters are shared with the archive's string.
    UnarchiverInternals::charge(coder, qint64(runs.size()) + qint64(text.size()));
    return AttributedString(text, std::move(runs));
}

} // namespace qlry
