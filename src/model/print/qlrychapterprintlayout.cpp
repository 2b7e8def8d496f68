/*
 * Collects copies of texts and turns them into numbered pages for a printer or a PDF file. addText
 * trims and prepares a copy; counting and printing then share forEachLaidOut, which lays the texts
 * out one after another for the given device and tells its callback the job-wide number of the
 * first page. Layout is redone on each call and depends on the device, so a page count holds for a
 * device with the same settings. writePdf runs the same printing into memory and saves the
 * finished bytes at the end.
 */
#include "model/print/qlrychapterprintlayout.h"

#include "model/print/qlrypageddocument.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/localization.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

namespace {

// One text of the job in its pages: a storage of its own, shown through a mirror (the text as
// a view shows it), laid out for the device.
class PrintedText
{
public:
    PrintedText(const qlry::AttributedString &text, QPagedPaintDevice &device, const QLRYpageGeometry &page)
        : m_storage(text)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Converts points to screen pixels: at 96 dots per inch the factor is 96 / 72 = 1.333, so
        // 12 points become 16 pixels. The 96 also serves when there is no screen.
        m_mirror.setPixelsPerPoint((screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0);
        m_mirror.attach(&m_storage);
        // Nothing edits the copy: the document keeps what it shows.
        m_mirror.detach();
        m_pages = std::make_unique<QLRYpagedDocument>(m_mirror.document(), &device, page);
    }

    const QLRYpagedDocument &pages() const { return *m_pages; }

private:
    // Members are destroyed in reverse order, so the pages go before the mirror whose document
    // they were built on, and the mirror before the storage. Keep this order.
    qlry::TextStorage m_storage;
    qlry::TextStorageMirror m_mirror;
    std::unique_ptr<QLRYpagedDocument> m_pages;
};

// The text as it prints: the stored attributes without status marks, the default text font
// where a run names none.
qlry::AttributedString printedCopy(const qlry::TextStorage &storage, qlry::TextRange range)
{
    qlry::AttributedString copy = storage.attributedSubstring(range);
    // The copy has its own positions starting at 0, whatever range it was taken from.
    copy.removeAttribute(QLRYtextStatusAttribute, qlry::TextRange{0, copy.length()});
    // The runs are gathered first and changed afterwards, because adding a font during the
    // enumeration would alter the runs being walked.
    QList<qlry::TextRange> withoutFont;
    copy.enumerateRuns([&withoutFont](qlry::TextRange run, const qlry::Attributes &attributes) {
        if (!attributes.contains(qlry::TextAttribute::Font))
            withoutFont.append(run);
    });
    if (!withoutFont.isEmpty()) {
        const qlry::Value font(ZWWordCountingTextStorage::defaultFont());
        for (const qlry::TextRange &run : withoutFont)
            copy.addAttribute(qlry::TextAttribute::Font, font, run);
    }
    return copy;
}

} // namespace

QLRYchapterPrintLayout::QLRYchapterPrintLayout(QString jobTitle, QLRYprintHeaderSettings header)
    : m_jobTitle(std::move(jobTitle)), m_header(std::move(header))
{
}

QLRYchapterPrintLayout::~QLRYchapterPrintLayout() = default;

// Adds a text to the job as a prepared copy; without a range the whole text is taken.
void QLRYchapterPrintLayout::addText(const qlry::TextStorage &text, std::optional<qlry::TextRange> range)
{
    const int length = text.length();
    qlry::TextRange r = range.value_or(qlry::TextRange{0, length});
    // The location is clamped first because the length limit depends on it. For a text of 10
    // characters, location 8 with length 5 becomes 8 and 2, and location 12 with length 3 becomes
    // 10 and 0.
    r.location = std::clamp(r.location, 0, length);
    r.length = std::clamp(r.length, 0, length - r.location);
    m_texts.append(printedCopy(text, r));
}

void QLRYchapterPrintLayout::forEachLaidOut(QPagedPaintDevice &device,
                                            const std::function<bool(const QLRYpagedDocument &, int)> &f) const
{
    const QLRYpageGeometry page = QLRYpageGeometry::prepare(device);
    // An empty job still prints its one page.
    const QList<qlry::AttributedString> texts = m_texts.isEmpty() ? QList<qlry::AttributedString>{{}} : m_texts;
    // Page numbers start at 1 and run on across texts: if the first text has 3 pages, the second
    // begins at 4.
    int first = 1;
    for (const qlry::AttributedString &text : texts) {
        // The layout lives for one pass of the loop, so f must not keep the reference it receives.
        const PrintedText printed(text, device, page);
        if (!f(printed.pages(), first))
            return;
        first += printed.pages().pageCount();
    }
}

int QLRYchapterPrintLayout::pageCount(QPagedPaintDevice &device) const
{
    int count = 0;
    forEachLaidOut(device, [&count](const QLRYpagedDocument &pages, int) {
        count += pages.pageCount();
        return true;
    });
    return count;
}

QList<int> QLRYchapterPrintLayout::pageStartPositions(int index, QPagedPaintDevice &device) const
{
    // index counts the added texts from 0. An empty job gives an empty list here, although it
    // prints one page.
    if (index < 0 || index >= m_texts.size())
        return {};
    const PrintedText printed(m_texts.at(index), device, QLRYpageGeometry::prepare(device));
    return printed.pages().pageStartPositions();
}

int QLRYchapterPrintLayout::print(QPagedPaintDevice &device, QPainter &painter, int fromPage, int toPage) const
{
    const int from = std::max(fromPage, 1);
    // Zero or a negative toPage means there is no upper limit.
    const int to = toPage > 0 ? toPage : std::numeric_limits<int>::max();
    int drawn = 0;
    forEachLaidOut(device, [&](const QLRYpagedDocument &pages, int first) {
        for (int i = 0; i < pages.pageCount(); ++i) {
            const int number = first + i;
            if (number < from)
                continue;
            // Numbers only grow, so the first page past the range can end the whole job. With
            // texts of 3 and 2 pages and a range of 2 to 4, pages 2, 3 and 4 are drawn, page 5
            // stops the run and the result is 3.
            if (number > to)
                return false;
            // The device already has its first page open when painting begins, so a new one is
            // started just between drawn pages; skipped pages must not leave blanks.
            if (drawn > 0)
                device.newPage();
            QLRYpageHeaders::drawTabbedHeader(painter, pages.page(),
                                              QLRYpageHeaders::chapterHeader(m_jobTitle, number, m_header));
            pages.drawPage(painter, i);
            ++drawn;
        }
        return true;
    });
    return drawn;
}

qlry::Result<int> QLRYchapterPrintLayout::writePdf(const QString &path, const QPageSize &paper) const
{
    const auto failure = [&path](const QString &reason) {
        return qlry::Error{QStringLiteral("Quillory print"), 1,
                           QStringLiteral("The file “%1” could not be written: %2")
                                   .arg(QDir::toNativeSeparators(path), reason)};
    };
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        // The inner block ends the painter and then the writer before data is saved, so the bytes
        // on disk are the complete PDF.
        QPdfWriter writer(&buffer);
        // The layout must be set before the painter begins, since beginning opens the first page.
        writer.setPageLayout(QLRYprintPageSetup::sharedPageLayout(paper));
        writer.setTitle(m_jobTitle);
        writer.setCreator(QStringLiteral("Quillory"));
        QPainter painter;
        if (!painter.begin(&writer))
            return failure(QStringLiteral("the pages could not be drawn"));
        pages = print(writer, painter);
        painter.end();
    }
    // The target file is not touched until the PDF is complete in memory, so a failure to start
    // drawing leaves an existing file as it was.
    const qlry::Result<void> saved = qlry::saveFileAtomically(path, data);
    if (!saved)
        return failure(saved.errorString());
    return pages;
}
