#pragma once

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"

#include <QByteArray>
#include <QString>

class QMimeData;

// The one place that knows the annotated-text clipboard format: a passage of chapter text with
// all its attributes, its annotations included, as a keyed archive whose root is the attributed
// string, under the MIME type of "QLRYannotatedTextPboardType", with the characters as plain
// text beside it for every other program.
namespace QLRYannotatedTextPasteboard {

inline const QString pboardTypeName = QStringLiteral("QLRYannotatedTextPboardType");
inline const QString mimeType = QStringLiteral("application/x-qlry-annotated-text");
// Clipboard data is outside input: larger archives are refused unread.
inline constexpr qsizetype maximumDataSize = 64 * 1024 * 1024;

QByteArray dataForText(const qlry::AttributedString &text);
// The characters as other programs take them: line breaks as '\n', no attachment characters.
QString plainTextForText(const qlry::AttributedString &text);
QMimeData *mimeDataForText(const qlry::AttributedString &text);

bool offersAnnotatedText(const QMimeData *data);
// The archived text. Each annotation in it is a new object with an identifier of its own (a
// passage pasted twice gives two annotations), and link values that are neither annotations
// nor addresses are left out. Data that is too large or holds no text is an error.
qlry::Result<qlry::AttributedString> textFromData(const QByteArray &data);

} // namespace QLRYannotatedTextPasteboard
