/*
 * Keeps text with attributes in a QTextDocument and reads it back by position, turning line breaks
 * into blocks on the way in and blocks into their breaks on the way out. insertText marks a block
 * whose break was not '\n', removeText keeps that mark right when paragraphs join, and text and
 * characterAt look it up through separatorAfter. Attributes are packed as one set into a format
 * property, and forEachPiece walks the formats of a range. The functions keep no state of their
 * own.
 */
#include "platform/richtext/textdocumentsupport.h"

#include <algorithm>

#include <QHashFunctions>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qlry::textdocument {

namespace {

// Containers and objects count by address, so two equal lists at different addresses feed
// different numbers into the hash of storedFormat. Other kinds hash by value.
size_t identityHash(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::List: return ::qHash(quintptr(v.toList().get()));
    case Value::Kind::Dictionary:
    case Value::Kind::Object: return ::qHash(quintptr(v.toObject().get()));
    default: return qHash(v);
    }
}

} // namespace

QChar separatorAfter(const QTextBlock &block)
{
    const QTextBlock next = block.next();
    if (!next.isValid())
        return {};
    const QVariant v = next.blockFormat().property(SeparatorProperty);
    return v.isValid() ? QChar(char16_t(v.toInt())) : QChar(u'\n');
}

int length(const QTextDocument &document)
{
    // characterCount includes the end of the last block, so an empty document counts 1 and has
    // length 0.
    return document.characterCount() - 1;
}

void insertText(QTextCursor &cursor, QStringView text, const QTextCharFormat &format)
{
    // Text broken only by '\n' into a paragraph that remembers no other break: Qt splits it
    // into blocks itself, each copying a block format that needs no separator mark. Loading a
    // chapter takes this path.
    if (!cursor.blockFormat().hasProperty(SeparatorProperty)
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == QChar::ParagraphSeparator; })) {
        cursor.insertText(text.toString(), format);
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start).toString(), format);
        QTextBlockFormat next = cursor.blockFormat();
        // The copied format may carry the mark of the break before. In "a\r\nb" the first break
        // marks the empty second block with '\r'; without this clearing the third block would
        // inherit it, and the text would read back as "a\r\rb".
        next.clearProperty(SeparatorProperty);
        if (c != u'\n')
            next.setProperty(SeparatorProperty, int(c.unicode()));
        cursor.insertBlock(next, format);
        start = i + 1;
    }
    if (start < text.size())
        cursor.insertText(text.mid(start).toString(), format);
}

void removeText(QTextCursor &cursor, TextRange range)
{
    cursor.setPosition(range.location);
    if (range.length <= 0)
        return;
    // Joining paragraphs, Qt keeps the format of the block holding the end when the range
    // starts a block; the joined block must still know the line break before it.
    const QTextDocument &document = *cursor.document();
    const QTextBlock first = document.findBlock(range.location);
    const bool joins = first != document.findBlock(range.end());
    // Has to be read before the removal merges the blocks. In "a\rb\nc", removing {2, 2} leaves
    // "c" with the format of its own, unmarked block; putting the mark back makes the text "a\rc"
    // and not "a\nc".
    const QVariant separator = joins ? first.blockFormat().property(SeparatorProperty) : QVariant();
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!joins)
        return;
    QTextBlockFormat f = cursor.blockFormat();
    if (f.property(SeparatorProperty) == separator)
        return;
    if (separator.isValid())
        f.setProperty(SeparatorProperty, separator);
    else
        f.clearProperty(SeparatorProperty);
    cursor.setBlockFormat(f);
}

QString text(const QTextDocument &document, TextRange range, bool plainBreaks)
{
    QString out;
    if (range.length <= 0)
        return out;
    out.reserve(range.length);
    const int end = range.end();
    QTextBlock b = document.findBlock(range.location);
    for (int start = b.position(); b.isValid() && start < end; start += b.length(), b = b.next()) {
        // A block's length counts its separator: a block at 10 with length 6 has its text at 10 to
        // 14 and its separator at 15.
        const int separator = start + b.length() - 1;
        const int from = std::max(range.location, start);
        const int to = std::min(end, separator);
        // For example, 100 characters of a 10,000-character paragraph go through the cursor, while
        // 6,000 of them are cut from the block's full text.
        if (to > from && (to - from) * 2 < b.length() && b.length() > 4096) {
            // A small part of a long paragraph: a selection copies only that part, where the
            // block's text would copy all of it. The cursor only reads; inside an edit block
            // it does not ask for a layout either.
            QTextCursor c(const_cast<QTextDocument *>(&document));
            c.beginEditBlock();
            c.setPosition(from);
            c.setPosition(to, QTextCursor::KeepAnchor);
            out += c.selectedText();
            c.endEditBlock();
        } else if (to > from) {
            if (from == start && to == separator)
                out += b.text();
            else
                out += QStringView(b.text()).mid(from - start, to - from);
        }
        if (separator >= range.location && separator < end)
            out += plainBreaks ? QChar(u'\n') : separatorAfter(b);
    }
    return out;
}

QChar characterAt(const QTextDocument &document, int index)
{
    // QTextDocument reports a block end as U+2029 whatever break was inserted, so the real one is
    // looked up.
    const QChar c = document.characterAt(index);
    if (c != QChar::ParagraphSeparator)
        return c;
    return separatorAfter(document.findBlock(index));
}

QTextCharFormat charFormatAt(const QTextDocument &document, int index)
{
    const QTextBlock b = document.findBlock(index);
    if (!b.isValid())
        return {};
    int pos = b.position();
    // A separator's character format is kept with the block it begins, so the attributes of a
    // break are found on the next block. The end of the last block is not text and gets an empty
    // format.
    if (index == pos + b.length() - 1)
        return b.next().isValid() ? b.next().charFormat() : QTextCharFormat();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        pos += f.length();
        if (index < pos)
            return f.charFormat();
    }
    return {};
}

QTextCharFormat storedFormat(const Attributes &attributes)
{
    size_t h = 0;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        h = qHashMulti(h, it.key(), identityHash(it.value()));
    QTextCharFormat f;
    f.setProperty(AttributesProperty, QVariant::fromValue(attributes));
    // The property holds an int, so the upper half of the hash is folded into the lower instead of
    // being cut off.
    f.setProperty(AttributesHashProperty, int(h ^ (h >> 32)));
    return f;
}

Attributes storedAttributes(const QTextFormat &format)
{
    return format.property(AttributesProperty).value<Attributes>();
}

bool attributesIdentical(const Attributes &a, const Attributes &b)
{
    // Equal sizes let j advance along with i without a check against its own end.
    if (a.size() != b.size())
        return false;
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key() || !i.value().isIdenticalTo(j.value()))
            return false;
    }
    return true;
}

void forEachPiece(const QTextDocument &document, TextRange range,
                  const std::function<void(TextRange, int, const QTextCharFormat &)> &f)
{
    if (range.length <= 0)
        return;
    const int end = range.end();
    QTextBlock b = document.findBlock(range.location);
    for (int start = b.position(); b.isValid() && start < end; start += b.length(), b = b.next()) {
        int pos = start;
        for (auto it = b.begin(); !it.atEnd() && pos < end; ++it) {
            const QTextFragment frag = it.fragment();
            // With "ab\ncd" in one format and the range {1, 3}, the pieces are {1, 1}, the
            // separator {2, 1} and {3, 1}.
            const TextRange piece = TextRange{pos, frag.length()}.intersected(range);
            if (piece.length > 0)
                f(piece, frag.charFormatIndex(), frag.charFormat());
            pos += frag.length();
        }
        const int separator = start + b.length() - 1;
        if (separator >= range.location && separator < end) {
            const QTextBlock next = b.next();
            // The implicit end of the last block has no block after it and is not visited.
            if (next.isValid())
                f(TextRange{separator, 1}, next.charFormatIndex(), next.charFormat());
        }
    }
}

} // namespace qlry::textdocument
