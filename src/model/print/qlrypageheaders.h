#pragma once

#include "platform/richtext/attributedstring.h"

#include <QFont>
#include <QString>

class QPainter;
struct QLRYpageGeometry;

// What the page headers show, from the defaults "printTitle", "printPageNums", "printName"
// and "authorName".
struct QLRYprintHeaderSettings
{
    bool printTitle = false;
    bool printPageNums = true;
    bool printName = false;
    QString authorName;

    static QLRYprintHeaderSettings fromDefaults();
};

// The headers and footers of printed pages, as texts and drawn onto a page.
namespace QLRYpageHeaders {

// The standard footer of a page: its number.
QString defaultPageFooter(int pageNumber);

// The header of printed chapter text: the job title when "printTitle" is on, two tabs, then
// the page number (the standard footer's text, trimmed) when "printPageNums" is on. Chapter
// pages have no footer.
QString chapterHeader(const QString &jobTitle, int pageNumber, const QLRYprintHeaderSettings &settings);

// The border header of a print text view: the author name ("printName"), the title
// ("printTitle") and the page number ("printPageNums"), those shown joined by "/".
QString borderHeader(const QString &title, int pageNumber, const QLRYprintHeaderSettings &settings);

// A header template with "%p" (the page number), "%c" (the number of pages) and "%t" (the
// document's name) replaced, in that order and ignoring case; the whole result takes the
// attributes of the template's first character.
qlry::AttributedString expandHeaderTemplate(const qlry::AttributedString &headerTemplate, int pageNumber,
                                            int pageCount, const QString &documentName);

// The font of headers and footers: Helvetica at 10 points.
QFont headerFont();

// Draws a header of tab-separated parts in the top margin, its top at twice its height from
// the paper's top: the first part at the left margin, a middle one centred, the last one
// ending at the right margin. Nothing shows for a header of tabs alone.
void drawTabbedHeader(QPainter &painter, const QLRYpageGeometry &page, const QString &header,
                      const QFont &font = headerFont());
// Draws a header right-aligned to the right margin, its top at twice its height from the
// paper's top. An empty header draws nothing.
void drawRightAlignedHeader(QPainter &painter, const QLRYpageGeometry &page, const QString &header,
                            const QFont &font = headerFont());
// Draws a footer centred in the bottom margin, its bottom at twice its height from the
// paper's bottom.
void drawCentredFooter(QPainter &painter, const QLRYpageGeometry &page, const QString &footer,
                       const QFont &font = headerFont());

} // namespace QLRYpageHeaders
