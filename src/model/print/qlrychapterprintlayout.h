#pragma once

#include "model/print/qlrypageheaders.h"
#include "model/print/qlryprintpagesetup.h"

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textrange.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QLRYpagedDocument;

namespace qlry {
class TextStorage;
}

// Chapter text in printed pages: each text (a chapter, or a passage of one) begins on a new
// page and is laid out by the text layout into the device's pages, with the chapter header
// (QLRYpageHeaders::chapterHeader) on every page and no footer. Page numbers run on across the
// texts of one job. The windows print through it onto a printer, quillory-cli into a PDF file.
//
// A text is copied when it is added, so the printout is what the chapter held then, and later
// edits never re-lay it. Printed text keeps the writer's fonts, styles and colours; status
// marks are left out (they are a view's display, like search and spelling marks), and runs
// without a font take the default text font, as the views show them.
class QLRYchapterPrintLayout
{
public:
    explicit QLRYchapterPrintLayout(QString jobTitle,
                                    QLRYprintHeaderSettings header = QLRYprintHeaderSettings::fromDefaults());
    ~QLRYchapterPrintLayout();

    QString jobTitle() const { return m_jobTitle; }
    const QLRYprintHeaderSettings &headerSettings() const { return m_header; }

    // The whole text, or a range of it (clamped to the text).
    void addText(const qlry::TextStorage &text, std::optional<qlry::TextRange> range = std::nullopt);
    int textCount() const { return int(m_texts.size()); }
    // The copied text, as it prints.
    const qlry::AttributedString &text(int index) const { return m_texts.at(index); }

    // Lays every text out for the device (one at a time) and counts the pages. An empty job
    // has one empty page.
    int pageCount(QPagedPaintDevice &device) const;
    // Draws pages onto the device with the painter active on it: those from fromPage to
    // toPage (from 1, both included; 0 for the first or the last), a new page between two.
    // Answers the number of pages drawn.
    int print(QPagedPaintDevice &device, QPainter &painter, int fromPage = 0, int toPage = 0) const;
    // The PDF of every page, on the paper given with the shared page setup, written
    // atomically: a failure leaves what was there before. Answers the number of pages.
    qlry::Result<int> writePdf(const QString &path,
                               const QPageSize &paper = QLRYprintPageSetup::defaultPageSize()) const;

    // Where each page of a text begins in it, laid out for the device.
    QList<int> pageStartPositions(int index, QPagedPaintDevice &device) const;

private:
    // Calls f with each text laid out in turn and the number (from 1) of its first page in the
    // job, until f answers false.
    void forEachLaidOut(QPagedPaintDevice &device, const std::function<bool(const QLRYpagedDocument &, int)> &f) const;

    QString m_jobTitle;
    QLRYprintHeaderSettings m_header;
    QList<qlry::AttributedString> m_texts;
};
