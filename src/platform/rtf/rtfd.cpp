/*
 * Packs styled text and its attachments into one flat byte block and unpacks it again. Reading
 * goes through a Cursor: the directory's names and sizes come first, then the entries, whose
 * contents are collected by name; the text entry is passed to readRtf() with a lookup that serves
 * attachments from the rest. Writing runs the other way: writeRtf() asks AttachmentNames for a
 * name per attachment, which also gathers the files, and writeRtfd() then adds the listing and
 * lays everything out. The plain-string helpers wrap these two functions.
 */
#include "platform/rtf/rtfd.h"

#include "platform/richtext/textattachment.h"
#include "platform/rtf/richtexterror.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <vector>

namespace qlry {

namespace {

const QString kTextFileName = QStringLiteral("TXT.rtf");
const QString kListingName = QStringLiteral(".");

constexpr quint32 kDirectory = 3;
constexpr quint32 kFile = 1;
constexpr quint32 kPaddedLength = 0x80000000u;

Error corrupt(const QString &why)
{
    return Error{RichTextErrorDomain, CorruptRtfd, QStringLiteral("The RTFD data is damaged (%1).").arg(why)};
}

// Bounds-checked little-endian reading; every failure leaves ok() false for good.
class Cursor
{
public:
    // Positions count from the start of data, not from begin, and end may lie before the end of
    // data to fence the cursor into one entry.
    Cursor(QByteArrayView data, qsizetype begin, qsizetype end) : m_data(data), m_pos(begin), m_end(end) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_end - m_pos; }

    quint32 u32()
    {
        if (!m_ok || remaining() < 4) {
            m_ok = false;
            return 0;
        }
        const quint32 v = qFromLittleEndian<quint32>(m_data.data() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArrayView bytes(quint32 length)
    {
        if (!m_ok || qsizetype(length) > remaining()) {
            m_ok = false;
            return {};
        }
        const QByteArrayView v = m_data.sliced(m_pos, length);
        m_pos += length;
        return v;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos;
    qsizetype m_end;
    bool m_ok = true;
};

// A blob node's contents (after its type word), in either length form.
std::optional<QByteArrayView> readBlob(Cursor &c)
{
    quint32 length = c.u32();
    // The long form is marker, length, padding size, padding, contents; the short one is length,
    // contents. One ok() check at the end is enough because a failure sticks.
    if (length == kPaddedLength) {
        length = c.u32();
        const quint32 padding = c.u32();
        c.bytes(padding);
    }
    const QByteArrayView contents = c.bytes(length);
    if (!c.ok())
        return std::nullopt;
    return contents;
}

bool startsAsRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size() && QByteArrayView(" \t\r\n").contains(data[i]))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

void appendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray blobNode(const QByteArray &contents)
{
    QByteArray node;
    node.reserve(contents.size() + 8);
    appendU32(node, kFile);
    appendU32(node, quint32(contents.size()));
    node += contents;
    return node;
}

// Attachment files get names that are safe and unique inside the directory.
class AttachmentNames
{
public:
    QString nameFor(const TextAttachmentRef &attachment)
    {
        // Names go by object: an attachment used twice in the text is stored as one file, while
        // two objects with the same file name get a file each.
        if (const auto it = m_byObject.constFind(attachment.get()); it != m_byObject.constEnd())
            return *it;
        QString base = QFileInfo(attachment->fileName()).fileName();
        // Backslash and braces are RTF syntax and would break up the name inside the text.
        base.remove(QLatin1Char('\\')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // The name is stored as UTF-8 and in the RTF; both must give back the same string.
        for (qsizetype i = 0; i < base.size(); ++i) {
            const QChar c = base[i];
            if (c.isHighSurrogate() && i + 1 < base.size() && base[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate() || c.unicode() < 0x20 || c.unicode() == 0x7F)
                base[i] = QLatin1Char('_');
        }
        base = base.trimmed();
        if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")
            || base.startsWith(QLatin1String("__@")))
            base = QStringLiteral("Attachment");
        QString name = base;
        // A dot at position 0 starts no suffix, so a second ".png" is numbered as ".png 2".
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? base.left(dot) : base;
        const QString suffix = dot > 0 ? base.mid(dot) : QString();
        // A second "a.png" becomes "a 2.png" and a third "a 3.png"; an attachment called "TXT.rtf"
        // becomes "TXT 2.rtf" even when it is the first.
        for (int n = 2; m_used.contains(name) || name == kTextFileName; ++n)
            name = QStringLiteral("%1 %2%3").arg(stem, QString::number(n), suffix);
        m_used.insert(name);
        m_byObject.insert(attachment.get(), name);
        m_files.push_back({name, attachment->contents()});
        return name;
    }

    const std::vector<std::pair<QString, QByteArray>> &files() const { return m_files; }

private:
    QHash<const TextAttachment *, QString> m_byObject;
    QSet<QString> m_used;
    std::vector<std::pair<QString, QByteArray>> m_files;
};

} // namespace

Result<AttributedString> readRtfd(const QByteArray &data)
{
    if (startsAsRtf(data))
        return readRtf(data);
    if (!data.startsWith("rtfd"))
        return Error{RichTextErrorDomain, NotRichText, QStringLiteral("The data is not in RTFD format.")};

    Cursor c(data, 4, data.size());
    // The ok() test matters here: a read past the end answers 0 as well, which would pass for
    // version 0.
    if (c.u32() != 0 || !c.ok())
        return corrupt(QStringLiteral("unknown version"));
    const quint32 rootType = c.u32();
    if (rootType == kFile) {
        const std::optional<QByteArrayView> rtf = readBlob(c);
        if (!rtf)
            return corrupt(QStringLiteral("truncated text"));
        return readRtf(rtf->toByteArray());
    }
    if (rootType != kDirectory || !c.ok())
        return corrupt(QStringLiteral("no directory"));

    // The count is checked against the bytes left before it sizes the two lists: with 50 bytes
    // left, 4 entries pass and 5 do not, so a damaged count cannot ask for a huge allocation.
    const quint32 count = c.u32();
    // Every entry takes at least a name length, an entry size and a type word.
    if (!c.ok() || qint64(count) * 12 > c.remaining())
        return corrupt(QStringLiteral("bad entry count"));
    QStringList names;
    names.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        names.append(QString::fromUtf8(c.bytes(c.u32())));
    std::vector<quint32> sizes(count);
    for (quint32 i = 0; i < count; ++i)
        sizes[i] = c.u32();
    if (!c.ok())
        return corrupt(QStringLiteral("truncated directory"));

    QHash<QString, QByteArrayView> files;
    for (quint32 i = 0; i < count; ++i) {
        if (sizes[i] < 4 || qsizetype(sizes[i]) > c.remaining())
            return corrupt(QStringLiteral("bad entry size"));
        const qsizetype begin = c.pos();
        // The entry gets a cursor of its own that ends with it, so a false length inside cannot
        // reach the next entry; c steps over the whole entry first, which keeps it aligned when
        // the entry is skipped.
        Cursor entry(data, begin, begin + sizes[i]);
        c.bytes(sizes[i]);
        if (entry.u32() != kFile)
            continue; // a nested directory or a link: nothing the text can use
        const std::optional<QByteArrayView> contents = readBlob(entry);
        if (!contents)
            return corrupt(QStringLiteral("truncated file \"%1\"").arg(names[i]));
        // Of two file entries with the same name the later one wins. The views point into data and
        // copy nothing until toByteArray().
        files.insert(names[i], *contents);
    }

    const auto text = files.constFind(kTextFileName);
    if (text == files.constEnd())
        return corrupt(QStringLiteral("no text"));
    return readRtf(text->toByteArray(), [&files](const QString &name) -> std::optional<QByteArray> {
        // The text and the listing are not handed out as attachments, even if the RTF names them.
        if (name == kListingName || name == kTextFileName)
            return std::nullopt;
        const auto it = files.constFind(name);
        if (it == files.constEnd())
            return std::nullopt;
        return it->toByteArray();
    });
}

QByteArray writeRtfd(const AttributedString &text)
{
    // writeRtf() must run before names.files() is read: its callback is what fills that list, in
    // the order the attachments are first asked for.
    AttachmentNames names;
    const QByteArray rtf
            = writeRtf(text, [&names](const TextAttachmentRef &attachment) { return names.nameFor(attachment); });

    std::vector<std::pair<QString, QByteArray>> children;
    children.push_back({kTextFileName, rtf});
    for (const auto &file : names.files())
        children.push_back(file);

    // The listing: the children's names, then one 16-byte record each.
    QByteArray listing;
    appendU32(listing, quint32(children.size()));
    for (const auto &child : children) {
        const QByteArray name = child.first.toUtf8();
        appendU32(listing, quint32(name.size()));
        listing += name;
    }
    for (size_t i = 0; i < children.size(); ++i)
        appendU32(listing, 0x10);
    // The record holds 32 bits of seconds; a clock outside that range is clamped instead of
    // wrapping.
    const auto now = quint32(std::clamp<qint64>(QDateTime::currentSecsSinceEpoch(), 0, 0xFFFFFFFFll));
    for (size_t i = 0; i < children.size(); ++i) {
        appendU32(listing, now);
        appendU32(listing, 0666);
        appendU32(listing, 0); // a regular file
        appendU32(listing, 0);
    }

    std::vector<std::pair<QByteArray, QByteArray>> entries; // name, node
    for (const auto &child : children)
        entries.push_back({child.first.toUtf8(), blobNode(child.second)});
    entries.push_back({kListingName.toUtf8(), blobNode(listing)});

    QByteArray out("rtfd");
    appendU32(out, 0);
    appendU32(out, kDirectory);
    appendU32(out, quint32(entries.size()));
    // Names, sizes and nodes stand in three runs of the same order, since readRtfd() matches them
    // by index. Each size counts the whole node: 100 bytes of contents give 108, with the type and
    // length words.
    for (const auto &e : entries) {
        appendU32(out, quint32(e.first.size()));
        out += e.first;
    }
    for (const auto &e : entries)
        appendU32(out, quint32(e.second.size()));
    for (const auto &e : entries)
        out += e.second;
    return out;
}

QString plainTextOfRtfd(const QByteArray &data)
{
    const Result<AttributedString> text = readRtfd(data);
    return text ? text->string() : QString();
}

QByteArray rtfdFromPlainString(const QString &string)
{
    return writeRtfd(AttributedString(string));
}

} // namespace qlry
