/*
 * Builds the header and footer strings of printed pages and paints them into the page margins. The
 * settings are read once from the user defaults into a plain struct, which the string builders
 * take as an argument, so a job can keep one set of choices for all its pages. The drawing
 * functions take a finished string and a page geometry in device pixels. They measure text on the
 * painter's own device, so the painter must be active, and they restore its pen and font
 * afterwards.
 */
#include "model/print/qlrypageheaders.h"

#include "model/print/qlryprintpagesetup.h"

#include "platform/userdefaults.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

namespace {

qlry::Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

// Draws one line of text with its left edge at x and its top at y, on the painter's device.
void drawLine(QPainter &painter, const QFont &font, qreal x, qreal y, const QString &text)
{
    // Measuring against the painter's device gives sizes in its pixels rather than the screen's.
    // drawText places the baseline, so the ascent is added to turn the top edge into a baseline.
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

} // namespace

QLRYprintHeaderSettings QLRYprintHeaderSettings::fromDefaults()
{
    QLRYprintHeaderSettings s;
    s.printTitle = defaultValue(QStringLiteral("printTitle")).toBool();
    s.printPageNums = defaultValue(QStringLiteral("printPageNums")).toBool();
    s.printName = defaultValue(QStringLiteral("printName")).toBool();
    const qlry::Value author = defaultValue(QStringLiteral("authorName"));
    // An author default that is missing or not a string counts as no name.
    s.authorName = author.isString() ? author.toString() : QString();
    return s;
}

namespace QLRYpageHeaders {

QString defaultPageFooter(int pageNumber)
{
    return QString::number(pageNumber);
}

// Both tabs are written whatever the settings, so the page number stays the last of three parts
// and is drawn at the right even without a title. Title "Novel" on page 3 gives "Novel", two tabs,
// "3"; with both settings off just the tabs remain.
QString chapterHeader(const QString &jobTitle, int pageNumber, const QLRYprintHeaderSettings &settings)
{
    const QString left = settings.printTitle ? jobTitle : QString();
    const QString right = settings.printPageNums ? defaultPageFooter(pageNumber).trimmed() : QString();
    return left + QStringLiteral("\t\t") + right;
}

QString borderHeader(const QString &title, int pageNumber, const QLRYprintHeaderSettings &settings)
{
    QString header;
    if (settings.printName)
        header = settings.authorName;
    // The slash goes in only when something stands before it, so the first part shown has none:
    // "Ann/Novel/3" with everything on, "Novel/3" without the name. An empty author name likewise
    // leaves no leading slash.
    const auto append = [&header](const QString &part) {
        if (!header.isEmpty())
            header += QLatin1Char('/');
        header += part;
    };
    if (settings.printTitle)
        append(title);
    if (settings.printPageNums)
        append(QString::asprintf("%d", pageNumber));
    return header;
}

// The replacements run one after another over the same string. The document name goes in last, so
// a "%p" or "%c" inside the name is printed as it is and not replaced. An empty template has no
// first character to take attributes from, hence the check before index 0 is read.
qlry::AttributedString expandHeaderTemplate(const qlry::AttributedString &headerTemplate, int pageNumber,
                                            int pageCount, const QString &documentName)
{
    QString text = headerTemplate.string();
    text.replace(QStringLiteral("%p"), QString::asprintf("%i", pageNumber), Qt::CaseInsensitive);
    text.replace(QStringLiteral("%c"), QString::asprintf("%i", pageCount), Qt::CaseInsensitive);
    text.replace(QStringLiteral("%t"), documentName, Qt::CaseInsensitive);
    const qlry::Attributes attributes = headerTemplate.isEmpty() ? qlry::Attributes() : headerTemplate.attributesAtIndex(0);
    return qlry::AttributedString(text, attributes);
}

QFont headerFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(10);
    return font;
}

// Splitting keeps empty parts, so there is at least one part even for an empty header. A single
// part is drawn at the left and not repeated at the right; two parts give left and right; from
// three on, everything between the first and last is joined with spaces and centred. For "Novel",
// two tabs, "3", the middle is empty and is skipped.
void drawTabbedHeader(QPainter &painter, const QLRYpageGeometry &page, const QString &header, const QFont &font)
{
    const QStringList parts = header.split(QLatin1Char('\t'));
    const QFontMetricsF metrics(font, painter.device());
    const qreal top = 2 * metrics.height();
    const QRectF text = page.textRect();
    painter.save();
    painter.setPen(Qt::black);
    if (!parts.first().isEmpty())
        drawLine(painter, font, text.left(), top, parts.first());
    if (parts.size() > 1 && !parts.last().isEmpty())
        drawLine(painter, font, text.right() - metrics.horizontalAdvance(parts.last()), top, parts.last());
    if (parts.size() > 2) {
        const QString middle = parts.mid(1, parts.size() - 2).join(QLatin1Char(' ')).trimmed();
        if (!middle.isEmpty())
            drawLine(painter, font, text.center().x() - metrics.horizontalAdvance(middle) / 2, top, middle);
    }
    painter.restore();
}

void drawRightAlignedHeader(QPainter &painter, const QLRYpageGeometry &page, const QString &header, const QFont &font)
{
    if (header.isEmpty())
        return;
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(Qt::black);
    // The text starts its own width to the left of the right margin, so it ends exactly there.
    drawLine(painter, font, page.paper.width() - page.margins.right() - metrics.horizontalAdvance(header),
             2 * metrics.height(), header);
    painter.restore();
}

void drawCentredFooter(QPainter &painter, const QLRYpageGeometry &page, const QString &footer, const QFont &font)
{
    if (footer.isEmpty())
        return;
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(Qt::black);
    // drawLine takes the top of the line, so three heights up from the paper's end leave two below
    // the text. With a line height of 50 on paper 3300 high, the footer runs from 3150 to 3200.
    drawLine(painter, font, page.textRect().center().x() - metrics.horizontalAdvance(footer) / 2,
             page.paper.height() - 3 * metrics.height(), footer);
    painter.restore();
}

} // namespace QLRYpageHeaders
