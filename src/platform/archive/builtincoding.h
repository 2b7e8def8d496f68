#pragma once

#include "platform/plist/plistvalue.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>

namespace qlry {

class KeyedArchiver;
class KeyedUnarchiver;
class TextAttachment;

// Internal to the archive folder: the platform's container and value classes that the coders know themselves.
namespace builtin {

enum class Kind {
    None,
    String,
    MutableString,
    Data,
    MutableData,
    Date,
    Array,
    MutableArray,
    Set,
    MutableSet,
    CountedSet,
    OrderedSet,
    MutableOrderedSet,
    Dictionary,
    MutableDictionary,
    Url,
    Uuid,
    Null,
    Color,
    Font,
    ParagraphStyle,
    MutableParagraphStyle,
    TextTab,
    TextAttachment,
    FileWrapper,
    Image,
    BitmapImageRep,
};

Kind kindForClassName(const QString &name);
QStringList chainForClassName(const QString &name); // empty when not built in

// Lists, sets and dictionaries: decoded by the unarchiver itself, which must enter them in its
// table before their children.
bool isContainer(Kind kind);

// Decodes a value class from the current object's keys.
Value decodeValue(KeyedUnarchiver &coder, Kind kind);

// Each writes one new object and answers its reference.
PlistValue encodeDate(KeyedArchiver &coder, const QDateTime &date);
PlistValue encodeUrl(KeyedArchiver &coder, const QUrl &url);
PlistValue encodeNull(KeyedArchiver &coder);
PlistValue encodeColor(KeyedArchiver &coder, const QColor &color);
PlistValue encodeFont(KeyedArchiver &coder, const Font &font);
PlistValue encodeParagraphStyle(KeyedArchiver &coder, const ParagraphStyle &style);
PlistValue encodeTextAttachment(KeyedArchiver &coder, const TextAttachment &attachment);
PlistValue encodeImage(KeyedArchiver &coder, const QImage &image);

// "NSRGB" text of a colour ("r g b[ a]" and a NUL), also the key under which equal colours are
// written once.
QByteArray rgbComponentText(const QColor &color);
// Seconds since 2001-01-01 UTC, as NS.time holds them.
double referenceSeconds(const QDateTime &date);

// The serialized form of a file wrapper holding one regular file, as NSFileWrapperData holds it.
QByteArray flattenFileWrapper(const QString &fileName, const QByteArray &contents);
// Reads that form (or a directory form): the first regular file found. False when malformed.
bool unflattenFileWrapper(const QByteArray &data, QString *fileName, QByteArray *contents);

} // namespace builtin
} // namespace qlry
