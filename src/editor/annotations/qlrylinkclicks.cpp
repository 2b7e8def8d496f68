/*
 * Turns mouse events on a text view's viewport into link clicks and a pointing-hand cursor. The
 * filter remembers the link under a left press and emits linkClicked on release if the same link
 * is still there and the mouse has hardly moved. Events are watched and passed on, so selecting
 * and dragging text work as before. One instance belongs to each view, found again through a
 * dynamic property.
 */
#include "editor/annotations/qlrylinkclicks.h"

#include "platform/richtext/textdocumentlayout.h"
#include "platform/richtext/textformatconversion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextEdit>

namespace {
const char *const clicksProperty = "qlryLinkClicks";
}

QLRYlinkClicks *QLRYlinkClicks::install(QTextEdit *view)
{
    if (!view)
        return nullptr;
    // A second filter on the same view would report each click twice.
    if (QLRYlinkClicks *existing = forView(view))
        return existing;
    auto *clicks = new QLRYlinkClicks(view);
    view->setProperty(clicksProperty, QVariant::fromValue(static_cast<QObject *>(clicks)));
    return clicks;
}

QLRYlinkClicks *QLRYlinkClicks::forView(const QTextEdit *view)
{
    return view ? qobject_cast<QLRYlinkClicks *>(view->property(clicksProperty).value<QObject *>()) : nullptr;
}

QLRYlinkClicks::QLRYlinkClicks(QTextEdit *view) : QObject(view), m_view(view)
{
    // Without tracking, Qt sends move events only while a button is down, and the hand cursor
    // would not appear on hovering.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

void QLRYlinkClicks::setShowsPointingHand(bool on)
{
    m_pointingHand = on;
    // Move events are ignored once the hand is off, so the text cursor has to be put back here.
    if (!on && m_overLink && m_view) {
        m_overLink = false;
        m_view->viewport()->setCursor(Qt::IBeamCursor);
    }
}

qlry::Value QLRYlinkClicks::linkAt(const QPoint &viewportPoint, int *position) const
{
    if (!m_view || !m_view->document())
        return {};
    // The layout works in document coordinates: a point at (10, 20) in a view scrolled down by 300
    // lies at (10, 320).
    const QPointF point = viewportPoint + QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    QAbstractTextDocumentLayout *layout = m_view->document()->documentLayout();
    // Our layout finds the format laying out only the paragraph under the point.
    const auto *ours = qobject_cast<qlry::TextDocumentLayout *>(layout);
    const QTextCharFormat format = ours ? ours->charFormatAtPoint(point) : layout->formatAt(point).toCharFormat();
    // An anchor without a stored link value counts as no link.
    if (!format.isAnchor() || !format.hasProperty(qlry::textformat::LinkValueProperty))
        return {};
    if (position)
        *position = m_view->cursorForPosition(viewportPoint).position();
    return format.property(qlry::textformat::LinkValueProperty).value<qlry::Value>();
}

bool QLRYlinkClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressed = mouse->button() == Qt::LeftButton ? linkAt(mouse->position().toPoint()) : qlry::Value();
        m_pressPoint = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Copied and cleared first, so every way out of this case leaves no press behind for a
        // later release.
        const qlry::Value pressed = m_pressed;
        m_pressed = qlry::Value();
        if (mouse->button() != Qt::LeftButton || pressed.isNothing())
            break;
        // Movement is the sum of both axes, so 3 across and 4 down count as 7; from the platform's
        // drag distance on it is a drag or selection, not a click.
        if ((mouse->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            break;
        int position = -1;
        const qlry::Value released = linkAt(mouse->position().toPoint(), &position);
        // Compared by identity: pressing on one link and releasing on another emits nothing. The
        // position is filled in whenever a link was found.
        if (released.isIdenticalTo(pressed))
            emit linkClicked(released, position);
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pointingHand)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a button held, the user is selecting or dragging, so the hand gives way to the text
        // cursor even over a link.
        const bool over = mouse->buttons() == Qt::NoButton && linkAt(mouse->position().toPoint()).isSomething();
        if (over != m_overLink) {
            m_overLink = over;
            m_view->viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
        }
        break;
    }
    default:
        break;
    }
    // The base class returns false, which lets the view handle the event as well.
    return QObject::eventFilter(watched, event);
}
