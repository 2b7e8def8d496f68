#include "editor/qlrychaptertextview.h"

#include "platform/richtext/textdocumentlayout.h"
#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragemirror.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>
#include <utility>

QLRYchapterTextView::QLRYchapterTextView(QWidget *parent) : QLRYannotationTextView(parent)
{
    // The mirror takes characters, not formatting, from its document: pasted text is plain.
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(16);
    // The page is white whatever the style; the margins beside it a quiet grey.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Window, QColor(0xe4, 0xe4, 0xe2));
    setPalette(p);
    setAutoFillBackground(true);
}

void QLRYchapterTextView::setMirror(qlry::TextStorageMirror *mirror)
{
    m_mirror = mirror;
    setTextStorageMirror(mirror);
    if (mirror)
        setZoomFactor(m_zoom);
}

void QLRYchapterTextView::setZoomFactor(double factor)
{
    if (!(factor > 0))
        return;
    m_zoom = factor;
    if (m_mirror)
        m_mirror->setPixelsPerPoint(qlry::textformat::ScreenPixelsPerPoint * factor, factor);
    // The inset is in the pane's units; on screen it is that many times the factor.
    const double margin = textContainerInset() * factor;
    if (document() && document()->documentMargin() != margin)
        document()->setDocumentMargin(margin);
    updatePageMargins();
    viewport()->update();
}

QSizeF QLRYchapterTextView::boundsSize() const
{
    const QSize frame = viewport()->size() + QSize(2 * m_pageMargin, 0);
    return QSizeF(frame.width() / m_zoom, frame.height() / m_zoom);
}

int QLRYchapterTextView::textContainerInset() const
{
    return int(BaseInset / m_zoom);
}

void QLRYchapterTextView::updatePageMargins()
{
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    const int available = width() - scrollBar;
    const int page = int(std::lround(PageWidth * m_zoom));
    const int margin = std::max(0, (available - page) / 2);
    if (margin == m_pageMargin)
        return;
    m_pageMargin = margin;
    setViewportMargins(margin, 0, margin, 0);
}

void QLRYchapterTextView::resizeEvent(QResizeEvent *event)
{
    // Text wrapped anew at another width keeps the writer's place: the caret stays where it was
    // on screen if it was shown, else the first line shown stays at the top. Left alone, the
    // scroll position stays in pixels and lands somewhere else in a taller or shorter text.
    // (This hears the viewport's resizes as well as the pane's: what counts is the width the
    // document is wrapped at.)
    QTextDocument *doc = document();
    const auto wrapping = [doc] { return std::pair(doc->pageSize().width(), doc->textWidth()); };
    int anchor = -1;
    int anchorTop = 0;
    bool caretShown = false;
    const auto wrappedAt = doc ? wrapping() : std::pair(0.0, 0.0);
    if (doc && isVisible()) {
        const QRect caret = cursorRect();
        caretShown = viewport()->rect().intersects(caret);
        if (caretShown) {
            anchor = textCursor().position();
            anchorTop = caret.top();
        } else {
            const QTextCursor first = cursorForPosition(QPoint(0, 0));
            anchor = first.position();
            anchorTop = cursorRect(first).top();
        }
    }
    updatePageMargins();
    QLRYannotationTextView::resizeEvent(event);
    if (anchor >= 0 && document() == doc && wrapping() != wrappedAt) {
        QTextCursor at(doc);
        at.setPosition(std::min(anchor, doc->characterCount() - 1));
        const int top = cursorRect(at).top();
        // Finding it laid out the paragraphs around it: the scroll range must include them.
        if (auto *layout = dynamic_cast<qlry::TextDocumentLayout *>(doc->documentLayout()))
            layout->reportPendingSize();
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + top - anchorTop);
        if (caretShown)
            ensureCursorVisible(); // a line at the bottom edge may have grown
    }
}
