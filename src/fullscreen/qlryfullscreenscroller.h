#pragma once

#include "qlryfullscreenmetrics.h"

#include <QObject>
#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;

// The full-screen editor's scroll bar: a bar of its own laid over the right edge of the text
// view and tied to the view's own (hidden) one, so that showing and hiding it never narrows
// the text and makes it flow anew. Hidden, always shown, or shown only while the pointer is
// in the rightmost strip of the view (or on the bar itself).
class QLRYfullScreenScroller : public QObject
{
    Q_OBJECT
public:
    QLRYfullScreenScroller(QAbstractScrollArea *view, QWidget *overlayParent);

    void setMode(QLRYfullScreenMetrics::ScrollBar mode);
    QLRYfullScreenMetrics::ScrollBar mode() const { return m_mode; }
    QScrollBar *bar() const { return m_bar; }
    bool isShown() const;

    // The pointer is at this point of the view.
    void pointerMovedTo(const QPoint &viewPosition);
    // Places the bar at the view's right edge again.
    void updateGeometry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    QPointer<QAbstractScrollArea> m_view;
    QScrollBar *m_bar = nullptr;
    QLRYfullScreenMetrics::ScrollBar m_mode = QLRYfullScreenMetrics::ScrollBar::AtRightEdge;
    bool m_syncing = false;
};
