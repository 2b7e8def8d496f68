#pragma once

#include "platform/alertpresenter.h"
#include "platform/result.h"
#include "platform/richtext/attributedstring.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLRYchapter;

// The formats chapters are exported in.
enum class ExportFormat { Rtf, Word, PlainText };

// The chapter list's commands on its selected chapters: export them into one file, and their
// word count. Free of widgets, so that quillory-cli and the windows share it.
namespace ChapterExport {

// The format titles the export panel offers; an empty title means RTF.
inline const QString RichTextFormatTitle = QStringLiteral("Rich Text Format");
inline const QString MicrosoftWordTitle = QStringLiteral("Microsoft Word");
inline const QString PlainTextTitle = QStringLiteral("Plain Text");

inline const QString ErrorDomain = QStringLiteral("Quillory export");
enum ErrorCode { WriteFailed = 1, NoData = 2 };

// The word count alert; title and button are keys of the localisation table, as
// qlry::presentAlert takes them.
inline const QString WordCountTitle = QStringLiteral("Word Count");
inline const QString WordCountMessage = QStringLiteral("The word count for the selected chapters is %u");
inline const QString WordCountButton = QStringLiteral("OK");

// Each chapter's text followed by one form feed (U+000C, a page break), the last chapter
// included. A chapter whose text is empty contributes nothing, not even the form feed: reading
// a chapter's text makes an empty one, so "no text" and "empty text" are the same here. The
// form feed carries the attributes of the character before it, without link and attachment,
// so that the break stays in the chapter's font and no hyperlink reaches over it.
qlry::AttributedString joinedText(const QList<std::shared_ptr<QLRYchapter>> &chapters);

// The format of a panel title. An unknown title answers nothing and logs
// "No output format ?!?".
std::optional<ExportFormat> formatForTitle(const QString &title);
QString titleForFormat(ExportFormat format);
// "rtf", "docx", "txt".
QString extensionForFormat(ExportFormat format);
// The file types the export panel allows, in this order: "rtf", "docx", "txt".
QStringList allowedFileTypes();

// Where the panel's path is written: RTF under the path as given, Word with its extension
// replaced by "docx" (Word documents are WordprocessingML, not the old binary format), plain
// text with "txt". A name without extension gets one; a leading dot does not start one.
QString exportPath(const QString &panelPath, ExportFormat format);

// The bytes of a file of the format: RTF, a Word document, or the characters as UTF-8
// (attachment characters left out, as the rich formats leave attachments out).
qlry::Result<QByteArray> exportData(const qlry::AttributedString &text, ExportFormat format);

// Writes the joined text of the chapters to the path, atomically: on failure a file already at
// the path is left as it was and the error says why.
qlry::Result<void> writeChapters(const QList<std::shared_ptr<QLRYchapter>> &chapters, ExportFormat format,
                                 const QString &path);
qlry::Result<void> writeText(const qlry::AttributedString &text, ExportFormat format, const QString &path);
// Writes bytes made for the path atomically; failing to make them or to write them is an
// error that names the file and says why.
qlry::Result<void> writeData(const qlry::Result<QByteArray> &data, const QString &path);

// The sum of the running word counts of the chapters' texts.
quint64 selectedWordCount(const QList<std::shared_ptr<QLRYchapter>> &chapters);
// "Word Count" / "The word count for the selected chapters is <count>" / "OK"; the message is
// filled from the localised format.
qlry::Alert wordCountAlert(quint64 count);

} // namespace ChapterExport
