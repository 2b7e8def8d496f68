#pragma once

#include <QTextEdit>

// The text view of the full-screen editor. It leaves on Escape, keeps the line being typed at
// the middle of the screen when typewriter scrolling is on, and reports the pointer's moves
// (for the scroll bar at the right edge and the status line) without a button held.
class QLRYfullScreenTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit QLRYfullScreenTextView(QWidget *parent = nullptr);

    void setTypewriterScrolling(bool on);
    bool typewriterScrolling() const { return m_typewriter; }
    // Scrolls so that the caret's line is at the middle of the view.
    void centerCursor();

signals:
    void escapePressed();
    // The pointer moved, in this widget's coordinates.
    void pointerMoved(const QPoint &position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_typewriter = false;
};
