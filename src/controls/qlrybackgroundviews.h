#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// The about window's background: the image "aboutbg" (of the application's images) scaled to
// the view, or a soft gradient when there is none. installBehind puts one under a window's
// contents, following its size.
class QLRYsnazzyView : public QWidget
{
    Q_OBJECT
public:
    explicit QLRYsnazzyView(QWidget *parent = nullptr);
    static QLRYsnazzyView *installBehind(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A background filled with a gradient from the highlight colour at the top to white at the
// bottom; backgroundColor is kept but does not change the drawing.
class QLRYcoloredBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit QLRYcoloredBackgroundView(QWidget *parent = nullptr);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
};
