/*
 * Turns a selection of chapters into the bytes of one file and writes it, and prepares the word
 * count message for the same selection. Chapters are first joined into one attributed string,
 * which is then encoded for the chosen format and saved atomically. Encoding and saving are
 * separate steps joined by a result value, so a failure in either ends in the same kind of error.
 * The manuscript export reuses the encoding and saving steps with text it has put together itself.
 */
#include "model/export/chapterexport.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/docx/docxwriter.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/richtext/attributes.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/savefile.h"

#include <QDir>

namespace ChapterExport {

namespace {

const QChar formFeed(0x000C);

qlry::Error writeError(const QString &path, const QString &reason)
{
    // Both placeholders are filled by one call, so a path that itself contains "%2" is not
    // mistaken for the place of the reason.
    return qlry::Error{ErrorDomain, WriteFailed,
                       QStringLiteral("The file “%1” could not be written: %2").arg(QDir::toNativeSeparators(path), reason)};
}

QString plainText(const qlry::AttributedString &text)
{
    const QString &characters = text.string();
    // Text without the attachment character needs no filtering, so the runs are not walked at all.
    if (!characters.contains(QChar(qlry::AttachmentCharacter)))
        return characters;
    QString out;
    out.reserve(characters.size());
    text.enumerateRuns([&](qlry::TextRange range, const qlry::Attributes &attributes) {
        const QStringView run = QStringView(characters).mid(range.location, range.length);
        // The character is dropped only in runs that really carry an attachment object. The same
        // character typed or pasted as ordinary text is kept.
        if (!attributes.value(qlry::TextAttribute::Attachment).isObject()) {
            out += run;
            return;
        }
        for (QChar c : run)
            if (c != QChar(qlry::AttachmentCharacter))
                out += c;
    });
    return out;
}

} // namespace

qlry::AttributedString joinedText(const QList<std::shared_ptr<QLRYchapter>> &chapters)
{
    qlry::AttributedString joined;
    for (const auto &chapter : chapters) {
        if (!chapter)
            continue;
        const qlry::AttributedString text = chapter->text()->attributedString();
        if (text.isEmpty())
            continue;
        joined.append(text);
        // The index is valid because empty texts were skipped above. Chapters "ab", "" and "c"
        // give five characters: "ab", a form feed, "c" and a form feed.
        qlry::Attributes breakAttributes = text.attributesAtIndex(text.length() - 1);
        breakAttributes.remove(qlry::TextAttribute::Link);
        breakAttributes.remove(qlry::TextAttribute::Attachment);
        joined.append(QString(formFeed), breakAttributes);
    }
    return joined;
}

std::optional<ExportFormat> formatForTitle(const QString &title)
{
    // Titles are compared exactly, including case. An empty title counts as RTF, and only a title
    // that matches none of the three reaches the log.
    if (title.isEmpty() || title == RichTextFormatTitle)
        return ExportFormat::Rtf;
    if (title == MicrosoftWordTitle)
        return ExportFormat::Word;
    if (title == PlainTextTitle)
        return ExportFormat::PlainText;
    qlry::systemLog(QStringLiteral("No output format ?!?"));
    return std::nullopt;
}

QString titleForFormat(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Word: return MicrosoftWordTitle;
    case ExportFormat::PlainText: return PlainTextTitle;
    // RTF leaves the switch for the return at the end, so the function has an answer on every
    // path.
    case ExportFormat::Rtf: break;
    }
    return RichTextFormatTitle;
}

QString extensionForFormat(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Word: return QStringLiteral("docx");
    case ExportFormat::PlainText: return QStringLiteral("txt");
    case ExportFormat::Rtf: break;
    }
    return QStringLiteral("rtf");
}

QStringList allowedFileTypes()
{
    return {QStringLiteral("rtf"), QStringLiteral("docx"), QStringLiteral("txt")};
}

QString exportPath(const QString &panelPath, ExportFormat format)
{
    if (format == ExportFormat::Rtf || panelPath.isEmpty())
        return panelPath;
    // Only the last path component has an extension, and a name's leading dot is not one.
    const qsizetype nameStart = panelPath.lastIndexOf(QLatin1Char('/')) + 1;
    // For "/tmp/a.b/draft" the name starts at 9 and the last dot is at 6, so the dot belongs to
    // the folder and Word gives "/tmp/a.b/draft.docx". For ".notes" both are 0, so plain text
    // gives ".notes.txt".
    const qsizetype dot = panelPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > nameStart ? panelPath.left(dot) : panelPath;
    return stem + QLatin1Char('.') + extensionForFormat(format);
}

qlry::Result<QByteArray> exportData(const qlry::AttributedString &text, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Word: {
        qlry::Result<QByteArray> data = qlry::docxData(text);
        // The writer's error is put under this domain as NoData, keeping its text; an RTF error is
        // returned as the writer made it.
        if (!data)
            return qlry::Error{ErrorDomain, NoData, data.errorString()};
        return data;
    }
    case ExportFormat::PlainText:
        return plainText(text).toUtf8();
    case ExportFormat::Rtf: break;
    }
    return qlry::writeRtf(text);
}

qlry::Result<void> writeText(const qlry::AttributedString &text, ExportFormat format, const QString &path)
{
    return writeData(exportData(text, format), path);
}

// Takes the result instead of bare bytes, so callers can pass on a failed encoding unchecked. In
// that case the function returns before the path is touched.
qlry::Result<void> writeData(const qlry::Result<QByteArray> &data, const QString &path)
{
    if (!data)
        return writeError(path, data.errorString());
    const qlry::Result<void> saved = qlry::saveFileAtomically(path, *data);
    if (!saved)
        return writeError(path, saved.errorString());
    return saved;
}

qlry::Result<void> writeChapters(const QList<std::shared_ptr<QLRYchapter>> &chapters, ExportFormat format,
                                 const QString &path)
{
    return writeText(joinedText(chapters), format, path);
}

quint64 selectedWordCount(const QList<std::shared_ptr<QLRYchapter>> &chapters)
{
    quint64 total = 0;
    for (const auto &chapter : chapters)
        if (chapter)
            total += chapter->text()->wordCount();
    return total;
}

qlry::Alert wordCountAlert(quint64 count)
{
    QString message = qlry::localizedString(WordCountMessage);
    // The localised format uses a printf-style mark that QString::arg does not know, so it is
    // replaced by hand. This comes after the lookup, because the key must still contain "%u" to be
    // found. A count of 1234 appears as "1234", without a group separator.
    message.replace(QLatin1String("%u"), QString::number(count));
    return qlry::Alert{WordCountTitle, message, WordCountButton, QString(), QString(), qlry::AlertStyle::Informational};
}

} // namespace ChapterExport
