#pragma once

#include "platform/manuscript/manuscript.h"
#include "platform/paragraphstyle.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <optional>

// What the manuscript writers (EPUB, OpenDocument, Markdown) share: the paragraphs of a text,
// the pieces of a paragraph with the note references placed, the character style of a run,
// the book's body font, safe link targets and the pictures of attachments.
namespace qlry::ManuscriptLayout {

// A paragraph: its characters, the separator left out. '\n', '\r' and U+2029 end a paragraph;
// a form feed ends one too and puts a page break before the next. A text ending in a
// separator or a page break has no empty paragraph after it, and a text gets at least one
// paragraph, so that every note has a place for its reference.
struct Paragraph
{
    TextRange range;
    bool pageBreakBefore = false;
};
QVector<Paragraph> paragraphs(const AttributedString &text);

// A piece of a paragraph: characters of one run, or (attributes null) the reference of a note.
struct Span
{
    TextRange range;
    const Attributes *attributes = nullptr;
    qsizetype note = -1; // index in the chapter's notes
};

// Walks the paragraphs of a chapter in order and places its notes: a note goes into the
// paragraph its passage ends in (a passage that ends with a line break counts as ending before
// it), and the last paragraph takes any note left over.
class SpanCursor
{
public:
    SpanCursor(const AttributedString &text, const QVector<ManuscriptNote> &notes) : m_text(text), m_notes(notes) {}
    QVector<Span> spans(const Paragraph &paragraph, bool last);

private:
    const AttributedString &m_text;
    const QVector<ManuscriptNote> &m_notes;
    qsizetype m_nextNote = 0;
};

// What a format writes for the spans of a paragraph. writeSpans keeps a link and a character
// style open while consecutive spans share them, and closes both around a note reference
// (markup allows neither a link inside a link nor a note inside a link).
class SpanWriter
{
public:
    virtual ~SpanWriter() = default;
    // The name of a run's character style; empty for none.
    virtual QString styleName(const Attributes &attributes) = 0;
    virtual void openLink(const QString &target) = 0;
    virtual void closeLink() = 0;
    virtual void openStyle(const QString &name) = 0;
    virtual void closeStyle() = 0;
    virtual void noteReference(qsizetype note) = 0;
    virtual void characters(const Span &span) = 0;
};
void writeSpans(const QVector<Span> &spans, SpanWriter &writer);

// The style of a run as the manuscript formats write it. Bold and italic come from the
// font's name ("Times-BoldItalic"); the family is the name as word processors list it.
struct CharacterStyle
{
    QString family; // empty when the run names no font
    double size = 0; // points; 0 when the run names no font
    bool bold = false;
    bool italic = false;
    int underline = 0; // the text's underline style: 0 none, 2 thick, 9 double, other single
    int strikethrough = 0;
    QColor color; // invalid when none
    QColor background;
    int superscript = 0; // > 0 raised, < 0 lowered

    bool operator==(const CharacterStyle &) const = default;
};
CharacterStyle characterStyle(const Attributes &attributes);

// A paragraph's layout as the formats write it, in points, from the paragraph style of its
// first character; values a file could make absurd are kept within bounds.
struct ParagraphFormat
{
    TextAlignment alignment = TextAlignment::Natural;
    double leftIndent = 0;
    double firstLineIndent = 0; // from the left indent
    double rightIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    double lineHeightMultiple = 0; // 0: single
};
std::optional<ParagraphFormat> paragraphFormat(const AttributedString &text, const Paragraph &paragraph);

// The family and size most of the book's characters are in: what the formats set as the
// default, so that only what differs is written run by run. Empty and 0 when most of the
// text names no font.
struct BodyFont
{
    QString family;
    double size = 0;
};
BodyFont bodyFont(const Manuscript &manuscript);

// A link's target when it is a web or mail address (http, https, mailto), encoded; empty for
// anything else, so no other scheme reaches a reader's link.
QString linkTarget(const Attributes &attributes);

// The picture of an attachment run: PNG, JPEG and GIF files as they are, other pictures Qt
// can read converted to PNG. Nothing for a file that is not a picture.
struct Picture
{
    QByteArray data;
    QString mediaType; // "image/png"
    QString extension; // "png"
    QSize pixels;
};
std::optional<Picture> attachmentPicture(const Attributes &attributes);

// The pictures of a book's attachments as files of its package, one file per attachment
// however often the text shows it: "images/image-1.png", "images/image-2.jpg", …
class PictureFiles
{
public:
    struct File
    {
        QString path; // in the package, from the folder given
        Picture picture;
    };

    explicit PictureFiles(QString folder) : m_folder(std::move(folder)) {}
    // The file of an attachment run's picture, made the first time; null when the attachment
    // is not a picture.
    const File *fileFor(const Attributes &attributes);
    const std::deque<File> &files() const { return m_files; }

private:
    QString m_folder;
    std::deque<File> m_files; // stable: fileFor hands out pointers
    QHash<const void *, const File *> m_fileOfAttachment;
};

bool isAttachmentRun(const Attributes &attributes);

// Names for distinct style definitions, given in the order first asked for: "c1", "c2", …
// An empty definition has no name.
class StyleNames
{
public:
    explicit StyleNames(QString prefix) : m_prefix(std::move(prefix)) {}
    QString nameFor(const QString &definition);
    // The name for a run of the book's text (which must outlive this), its definition made
    // only the first time the run is asked for.
    QString nameForRun(const Attributes &run, const std::function<QString(const Attributes &)> &definition);
    // (name, definition) in order.
    const QVector<QPair<QString, QString>> &styles() const { return m_styles; }

private:
    QString m_prefix;
    QHash<QString, QString> m_names;
    QVector<QPair<QString, QString>> m_styles;
    QHash<const Attributes *, QString> m_nameOfRun;
};

// Whether a text is a well-formed BCP 47 language tag ("en", "en-GB", "zh-Hant-TW"); the
// book's language when it is one, else "en".
bool isLanguageTag(const QString &tag);
QString bookLanguage(const Manuscript &manuscript);

// A family name that is safe inside quotes in CSS and XML: letters, digits, spaces, '-',
// '_' and '.' kept, anything else left out.
QString safeFamilyName(const QString &family);
// "serif", "sans-serif" or "monospace", guessed from the name.
QString genericFamily(const QString &family);
// A length or ratio with at most three decimals and no trailing zeros ("1.5", "0.333").
QString decimal(double value);

} // namespace qlry::ManuscriptLayout
