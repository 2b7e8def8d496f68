#pragma once

#include "platform/richtext/attributes.h"
#include "platform/richtext/textrange.h"

#include <QStringView>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;
class QTextBlock;

namespace qlry::textdocument {

// How the storage and its mirrors keep text in a QTextDocument. Every line break is a block
// separator; one that was not '\n' is remembered in the format of the block it begins (the
// separator that ends block k made block k + 1 and goes with it), so that the text reads back
// unchanged, unit for unit. Stored attributes live in one character format property.
enum Property : int {
    AttributesProperty = QTextFormat::UserProperty + 0x5100,
    AttributesHashProperty,
    SeparatorProperty, // on a QTextBlockFormat
};

inline bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The document's characters, not counting the final implicit block end.
int length(const QTextDocument &document);

// Inserts text at the cursor, each line break as a block separator, all with the format.
void insertText(QTextCursor &cursor, QStringView text, const QTextCharFormat &format);
// Removes a range with the cursor, which is left at its start.
void removeText(QTextCursor &cursor, TextRange range);

// The characters of a range, separators as the characters they were inserted as (or all as
// '\n', with plainBreaks).
QString text(const QTextDocument &document, TextRange range, bool plainBreaks = false);
// The line break that ends a block (nothing for the last block).
QChar separatorAfter(const QTextBlock &block);
QChar characterAt(const QTextDocument &document, int index);

// The format of the character at an index (a block separator's too).
QTextCharFormat charFormatAt(const QTextDocument &document, int index);

// A format carrying the attributes; the hash tells apart runs that hold different objects,
// so that the document never shares one format between two distinct objects.
QTextCharFormat storedFormat(const Attributes &attributes);
Attributes storedAttributes(const QTextFormat &format);

// Same names and, for every value, the same object (or an equal plain value).
bool attributesIdentical(const Attributes &a, const Attributes &b);

// Visits the pieces of a range in order, each with its character format and that format's
// index in the document: fragments of blocks and block separators, clipped to the range.
void forEachPiece(const QTextDocument &document, TextRange range,
                  const std::function<void(TextRange, int, const QTextCharFormat &)> &f);

} // namespace qlry::textdocument
