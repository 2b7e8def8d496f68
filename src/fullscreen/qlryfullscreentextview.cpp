/*
 * A text edit that recentres the caret after each cursor move and resize while typewriter
 * scrolling is on, and turns Escape and pointer moves into signals for its owner.
 */
#include "qlryfullscreentextview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

QLRYfullScreenTextView::QLRYfullScreenTextView(QWidget *parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Mouse events arrive at the viewport, and tracking is not inherited from the view.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_typewriter)
            centerCursor();
    });
}

void QLRYfullScreenTextView::setTypewriterScrolling(bool on)
{
    m_typewriter = on;
    if (on)
        centerCursor();
}

void QLRYfullScreenTextView::centerCursor()
{
    QScrollBar *bar = verticalScrollBar();
    const QRect caret = cursorRect();
    // Positive when the caret is below the middle: at y = 500 in a viewport 800 high, the bar
    // moves on by 100. The bar stops at its range, so lines near the ends reach the middle only if
    // the document has margin there.
    const int offset = caret.center().y() - viewport()->height() / 2;
    if (offset != 0)
        bar->setValue(bar->value() + offset);
}

void QLRYfullScreenTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit escapePressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool QLRYfullScreenTextView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        emit pointerMoved(viewport()->mapTo(this, move->position().toPoint()));
    }
    return QTextEdit::viewportEvent(event);
}

void QLRYfullScreenTextView::resizeEvent(QResizeEvent *event)
{
    // First the text flows to the new size, then the caret is measured.
    QTextEdit::resizeEvent(event);
    if (m_typewriter)
        centerCursor();
}
