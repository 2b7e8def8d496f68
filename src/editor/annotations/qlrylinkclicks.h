#pragma once

#include "platform/value.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QTextEdit;

// Clicks on links in a text view whose document shows the link attribute (TextStorageMirror):
// a click (press and release on the same link, without dragging a selection) reports the
// link's value, an annotation or an address; the caret moves as the click places it. While
// links are marked, the mouse shows a pointing hand over them.
class QLRYlinkClicks : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the view.
    static QLRYlinkClicks *install(QTextEdit *view);
    static QLRYlinkClicks *forView(const QTextEdit *view);

    void setShowsPointingHand(bool on);
    bool showsPointingHand() const { return m_pointingHand; }

    // The link value under a point of the view's viewport, and the character it is on.
    qlry::Value linkAt(const QPoint &viewportPoint, int *position = nullptr) const;

signals:
    void linkClicked(const qlry::Value &link, int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QLRYlinkClicks(QTextEdit *view);

    QPointer<QTextEdit> m_view;
    qlry::Value m_pressed;
    QPoint m_pressPoint;
    bool m_pointingHand = false;
    bool m_overLink = false;
};
