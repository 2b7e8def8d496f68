#include "editor/qlrychaptertextview.h"

#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragemirror.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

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
    updatePageMargins();
    QLRYannotationTextView::resizeEvent(event);
}
