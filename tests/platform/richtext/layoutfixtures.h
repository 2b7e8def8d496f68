/*
 * Builds chapters of attributed text and supplies the helpers that measure, paint and compare them
 * under two layouts. The chapter functions take no random input, so the same argument gives the
 * same text and a failure can be repeated. useQtLayout switches one mirror to Qt's layout,
 * layOutAll brings a TextDocumentLayout to full measurement, and render relies on that before it
 * sizes its image. The images go on to differingShare for a number and to sideBySide for a picture
 * to look at.
 */
#pragma once

// Chapters for comparing our document layout with Qt's on the same text.
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textattachment.h"
#include "platform/richtext/textdocumentlayout.h"
#include "platform/richtext/textstoragemirror.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QUrl>

namespace layoutfixtures {

using namespace qlry;

// Weight and slant are part of the face name, as in "DejaVu Serif-Italic"; no separate flag
// carries them.
inline Value font(const QString &name, double size)
{
    return Value(Font{name, size});
}

// Every format a chapter carries: fonts and sizes, bold and italic, underline and strike,
// colours and backgrounds, alignments (justified too), first-line, head and tail indents,
// paragraph spacing, a line-height multiple, tab stops, an inline image and a link.
inline AttributedString mixedChapter()
{
    const Value body = font(QStringLiteral("DejaVu Serif"), 12);
    ParagraphStyle plain;
    plain.firstLineHeadIndent = 28;
    plain.paragraphSpacing = 12;
    // Starts as a copy, so it keeps the first-line indent of 28 and the spacing of 12. A change
    // made to plain below this line would not reach it.
    ParagraphStyle justified = plain;
    justified.alignment = TextAlignment::Justified;
    justified.lineHeightMultiple = 1.5;
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.paragraphSpacingBefore = 18;
    centred.paragraphSpacing = 6;
    ParagraphStyle right;
    right.alignment = TextAlignment::Right;
    // Negative: the lines end 40 short of the right edge instead of 40 from the left.
    right.tailIndent = -40;
    ParagraphStyle hanging;
    hanging.headIndent = 36;
    hanging.firstLineHeadIndent = 0;
    hanging.paragraphSpacing = 8;
    ParagraphStyle tabs;
    // The rows that use this style hold three tab characters, one for each stop: "Place" starts at
    // 90, "1,204" ends at 260 and "note" has its middle at 330.
    tabs.tabStops = {TextTab{TextAlignment::Left, 90}, TextTab{TextAlignment::Right, 260},
                     TextTab{TextAlignment::Center, 330}};

    QImage picture(40, 28, QImage::Format_ARGB32);
    picture.fill(QColor(30, 120, 200));
    // The painter is a temporary, so it has finished with the picture by the end of this statement
    // and the save below reads complete pixels. The rectangle leaves a blue border, whose exact
    // colour a test looks for; PNG keeps it unchanged.
    QPainter(&picture).fillRect(8, 6, 20, 12, QColor(250, 200, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const auto attachment = TextAttachment::make(QStringLiteral("picture.png"), png);

    // Makes the attributes of one run. A font given by the caller wins over body, while the
    // paragraph style is put in regardless. The parameter is taken by value, so the caller's set
    // is not touched.
    auto with = [&](const ParagraphStyle &style, Attributes a = {}) {
        if (!a.contains(TextAttribute::Font))
            a.insert(TextAttribute::Font, body);
        a.insert(TextAttribute::ParagraphStyle, Value(style));
        return a;
    };
    AttributedString s;
    // A paragraph's closing newline lies in a run with that paragraph's own style, so the style
    // holds for the paragraph to its very end.
    s.append(QStringLiteral("Chapter One\n"),
             with(centred, {{TextAttribute::Font, font(QStringLiteral("DejaVu Sans-Bold"), 20)}}));
    s.append(QStringLiteral("The morning came in grey over the harbour, and "), with(plain));
    s.append(QStringLiteral("nobody"), with(plain, {{TextAttribute::Font, font(QStringLiteral("DejaVu Serif-Italic"), 12)}}));
    s.append(QStringLiteral(" on the quay said a word about the "), with(plain));
    s.append(QStringLiteral("ship"), with(plain, {{TextAttribute::Font, font(QStringLiteral("DejaVu Serif-Bold"), 12)}}));
    s.append(QStringLiteral(" that had not come back. "), with(plain));
    s.append(QStringLiteral("Underlined"), with(plain, {{TextAttribute::Underline, Value(1)}}));
    s.append(QStringLiteral(" and "), with(plain));
    s.append(QStringLiteral("struck out"), with(plain, {{TextAttribute::Strikethrough, Value(1)}}));
    s.append(QStringLiteral(" words, a "), with(plain));
    s.append(QStringLiteral("red one"), with(plain, {{TextAttribute::ForegroundColor, Value(QColor(200, 20, 20))}}));
    s.append(QStringLiteral(" and a "), with(plain));
    s.append(QStringLiteral("marked passage"),
             with(plain, {{TextAttribute::BackgroundColor, Value(QColor(255, 230, 120))}}));
    s.append(QStringLiteral(" as the status list shows it.\n"), with(plain));
    s.append(QStringLiteral("Justified text with a line height of one and a half spreads its words over the "
                            "whole width of the column, line after line, until the paragraph ends on a short "
                            "line that stays flush left as every justified paragraph does.\n"),
             with(justified));
    s.append(QStringLiteral("A picture "), with(plain));
    // A single attachment character stands for the picture in the string; the attribute on that
    // character brings the image.
    s.append(QString(QChar(AttachmentCharacter)), with(plain, {{TextAttribute::Attachment, Value(attachment)}}));
    s.append(QStringLiteral(" stands in the line, and "), with(plain));
    s.append(QStringLiteral("a link"), with(plain, {{TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/")))}}));
    s.append(QStringLiteral(" follows it in a bigger "), with(plain));
    s.append(QStringLiteral("size.\n"), with(plain, {{TextAttribute::Font, font(QStringLiteral("DejaVu Serif"), 18)}}));
    s.append(QStringLiteral("Right aligned, kept away from the right edge by a tail indent.\n"), with(right));
    s.append(QStringLiteral("A hanging indent: the first line starts at the margin and every following line of "
                            "this paragraph starts further in, as in a list of notes.\n"),
             with(hanging));
    s.append(QStringLiteral("Name\tPlace\t1,204\tnote\n"), with(tabs));
    s.append(QStringLiteral("Oskar\tHarbour\t12\tyes\n"), with(tabs));
    // No newline at the end, so the chapter closes with this paragraph and not with an empty one
    // after it.
    s.append(QStringLiteral("The end."), with(plain, {{TextAttribute::Font, font(QStringLiteral("DejaVu Sans"), 10)}}));
    return s;
}

// Many paragraphs of one to five lines, each with an emphasised word.
inline AttributedString longChapter(int paragraphs)
{
    static const QStringList words
            = QStringLiteral("the quiet river ran, under bridges and towers; she didn't look back.").split(u' ');
    ParagraphStyle style;
    style.firstLineHeadIndent = 28;
    style.paragraphSpacing = 12;
    const Attributes body{{TextAttribute::Font, font(QStringLiteral("DejaVu Serif"), 12)},
                          {TextAttribute::ParagraphStyle, Value(style)}};
    Attributes emphasis = body;
    emphasis.insert(TextAttribute::Font, font(QStringLiteral("DejaVu Serif-Italic"), 12));
    AttributedString s;
    for (int p = 0; p < paragraphs; ++p) {
        QString text;
        // Between 8 and 67 words, varied without chance: paragraph 0 has 8, paragraph 1 has 8 + 37
        // = 45, paragraph 2 has 8 + 74 % 60 = 22.
        const int count = 8 + (p * 37) % 60;
        // The first word moves on by one from paragraph to paragraph, wrapping at the end of the
        // list. A space follows each word but the last, which gets the newline.
        for (int w = 0; w < count; ++w)
            text += words[(p + w) % words.size()] + (w + 1 < count ? u' ' : u'\n');
        // Without the last newline the document has exactly as many blocks as were asked for.
        if (p + 1 == paragraphs)
            text.chop(1);
        // The cut is by characters: 12 to 17 are italic wherever the words fall, so paragraph 0
        // has "ver ra" emphasised. Even eight of the shortest words come to more than 18
        // characters, so none of the three pieces is empty.
        s.append(text.left(12), body);
        s.append(text.mid(12, 6), emphasis);
        s.append(text.mid(18), body);
    }
    return s;
}

// Paragraphs whose estimated heights are far off: one paragraph style throughout (so one
// font stands for all), but short lines, empty paragraphs, long paragraphs of wide or of narrow
// letters that wrap over many lines, and runs in much bigger or smaller sizes.
inline AttributedString variedChapter(int paragraphs)
{
    ParagraphStyle style;
    style.firstLineHeadIndent = 28;
    style.paragraphSpacing = 12;
    // Only the size varies between runs; the paragraph style is the same throughout.
    const auto attributes = [&](double size) {
        return Attributes{{TextAttribute::Font, font(QStringLiteral("DejaVu Serif"), size)},
                          {TextAttribute::ParagraphStyle, Value(style)}};
    };
    const QString wide = QStringLiteral("WWM MOW mumm QWOM wham MMW ");
    const QString narrow = QStringLiteral("ill fit lilt i jilt; if it ");
    AttributedString s;
    for (int p = 0; p < paragraphs; ++p) {
        switch (p % 7) {
        case 0:
            s.append(QStringLiteral("Yes."), attributes(12));
            break;
        case 1:
            break; // empty
        case 2:
            // The remainder of another divisor varies the length within one kind of paragraph:
            // paragraph 2 repeats the text 6 + 2 = 8 times, paragraph 9 does so 6 + 9 = 15 times.
            s.append(wide.repeated(6 + p % 11), attributes(12));
            break;
        case 3:
            s.append(QStringLiteral("A big "), attributes(12));
            s.append(QStringLiteral("heading word"), attributes(30));
            s.append(QStringLiteral(" in a line."), attributes(12));
            break;
        case 4:
            s.append(narrow.repeated(4 + p % 9), attributes(12));
            break;
        case 5:
            s.append(wide.repeated(3 + p % 5), attributes(22));
            break;
        default:
            s.append(QStringLiteral("small print ").repeated(10 + p % 13), attributes(7));
            break;
        }
        // The newline is a run of its own in size 12, whatever size the paragraph has. For an
        // empty paragraph it is the only text there is.
        if (p + 1 < paragraphs)
            s.append(QStringLiteral("\n"), attributes(12));
    }
    return s;
}

// Gives a mirror's document back Qt's standard layout, the reference to compare with.
inline void useQtLayout(TextStorageMirror &mirror)
{
    // The document deletes its present layout here, so pointers to that one must not be used
    // afterwards. The call below makes Qt's layout at once, because the document creates one when
    // asked and it has none.
    mirror.document()->setDocumentLayout(nullptr);
    mirror.document()->documentLayout();
}

// The caret rectangle as Qt's text widgets compute it from any document layout.
inline QRectF widgetCursorRect(QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    // Asked before the lines are read: a TextDocumentLayout lays the block out to answer, and
    // without that there might be no lines yet.
    const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    // A block without lines still gets a caret, 1 wide and 10 high, at its top left corner.
    if (!line.isValid())
        return QRectF(origin, QSizeF(1, 10));
    // Line coordinates count from the block's corner and positions from its first character, hence
    // the origin added and the block position taken off.
    return QRectF(origin.x() + line.cursorToX(position - block.position()), origin.y() + line.y(), 1, line.height());
}

// Lays all of a document out, whichever layout it has.
inline void layOutAll(QTextDocument *doc)
{
    // Qt's layout fails the cast and is left alone; it finishes itself when asked for its size.
    // The bound is simply far below the end of any chapter here.
    if (auto *ours = qobject_cast<TextDocumentLayout *>(doc->documentLayout()))
        ours->ensureLaidOut(0, 1e12);
}

// The layout has to be complete before the size is read, or the image would be as high as an
// estimate. The height is rounded up to keep a last partial row. The width applies to the image
// alone; the text width must have been set by the caller.
inline QImage render(QTextDocument *doc, int width)
{
    layOutAll(doc);
    QImage image(width, int(std::ceil(doc->size().height())), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    doc->drawContents(&p);
    return image;
}

// The share of pixels that differ clearly (in any channel by more than 48 of 255).
inline double differingShare(const QImage &a, const QImage &b)
{
    // Images of different sizes count as wholly different, which also keeps the loops below from
    // reading past the smaller one.
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Rows are read as 32-bit pixels, so both images must have such a format, as those from
        // render do.
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The channel that differs most decides: 200 against 150 in red alone gives 50 and
            // counts, a difference of 48 does not.
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            differing += d > 48 ? 1 : 0;
        }
    }
    return double(differing) / double(a.width() * a.height());
}

// A grey strip 8 wide parts the two, so images 480 wide give one of 968. Where one is shorter, the
// grey shows below it.
inline QImage sideBySide(const QImage &left, const QImage &right)
{
    QImage out(left.width() + right.width() + 8, std::max(left.height(), right.height()), QImage::Format_RGB32);
    out.fill(QColor(128, 128, 128));
    QPainter p(&out);
    p.drawImage(0, 0, left);
    p.drawImage(left.width() + 8, 0, right);
    return out;
}

} // namespace layoutfixtures
