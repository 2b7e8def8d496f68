/*
 * Keeps two scroll bars in step: the view's own, which stays hidden but still holds the range and
 * position, and the overlay bar the writer sees. Range and steps go from the view to the overlay,
 * values go both ways. The mode decides whether the overlay shows; in the right-edge mode the
 * pointer's position decides, as reported by the owner or by the event filter on the bar.
 */
#include "qlryfullscreenscroller.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>

using QLRYfullScreenMetrics::ScrollBar;

QLRYfullScreenScroller::QLRYfullScreenScroller(QAbstractScrollArea *view, QWidget *overlayParent)
    : QObject(view), m_view(view), m_bar(new QScrollBar(Qt::Vertical, overlayParent))
{
    m_bar->setObjectName(QStringLiteral("fullScreenScroller"));
    m_bar->hide();
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *own = view->verticalScrollBar();
    auto copyRange = [this, own] {
        m_bar->setRange(own->minimum(), own->maximum());
        m_bar->setPageStep(own->pageStep());
        m_bar->setSingleStep(own->singleStep());
    };
    connect(own, &QScrollBar::rangeChanged, this, copyRange);
    copyRange();
    // After the range, since a scroll bar clamps its value to the range it has.
    m_bar->setValue(own->value());
    connect(own, &QScrollBar::valueChanged, m_bar, [this](int value) {
        if (!m_syncing)
            m_bar->setValue(value);
    });
    // While the view's bar takes the value, the flag keeps its signal from setting the overlay
    // again in the middle of its own change.
    connect(m_bar, &QScrollBar::valueChanged, own, [this, own](int value) {
        m_syncing = true;
        own->setValue(value);
        m_syncing = false;
    });
    view->installEventFilter(this);
    m_bar->installEventFilter(this);
    m_bar->setMouseTracking(true);
    updateGeometry();
}

void QLRYfullScreenScroller::setMode(ScrollBar mode)
{
    m_mode = mode;
    // The right-edge mode starts hidden until a pointer position in the strip comes in.
    setShown(mode == ScrollBar::Always);
}

bool QLRYfullScreenScroller::isShown() const
{
    return m_bar->isVisible();
}

void QLRYfullScreenScroller::pointerMovedTo(const QPoint &viewPosition)
{
    if (m_mode != ScrollBar::AtRightEdge || !m_view)
        return;
    // In a view 1280 wide the strip starts at x = 1250.
    setShown(viewPosition.x() >= m_view->width() - QLRYfullScreenMetrics::scrollBarStripWidth);
}

void QLRYfullScreenScroller::updateGeometry()
{
    if (!m_view)
        return;
    const int width = m_bar->sizeHint().width();
    const QRect area = m_view->geometry();
    // QRect::right() is the last column inside, hence the 1: a view from 0 to 1279 and a bar 16
    // wide put it at 1264. The view's geometry is in its parent's coordinates, so the overlay
    // parent must be that same widget.
    m_bar->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    m_bar->raise();
}

void QLRYfullScreenScroller::setShown(bool shown)
{
    if (shown) {
        updateGeometry();
        m_bar->show();
        m_bar->raise();
    } else {
        m_bar->hide();
    }
}

bool QLRYfullScreenScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        updateGeometry();
    } else if (watched == m_bar && m_mode == ScrollBar::AtRightEdge && m_view) {
        // Dragging the bar keeps it; leaving it for the text hides it.
        if (event->type() == QEvent::Leave && !m_bar->isSliderDown()) {
            // The strip can be wider than the bar, so a pointer just beside the bar still keeps it
            // shown.
            const QPoint at = m_view->mapFromGlobal(QCursor::pos());
            pointerMovedTo(at);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A drag may end far from the bar, and leaving was ignored while the slider was down,
            // so the release checks the position instead.
            const auto *release = static_cast<QMouseEvent *>(event);
            pointerMovedTo(m_view->mapFromGlobal(release->globalPosition().toPoint()));
        }
    }
    return QObject::eventFilter(watched, event);
}
