/*
 * Paints two decorative backdrops. QLRYsnazzyView is also an event filter on the window it lies
 * in, which is how it learns of each new size.
 */
#include "controls/qlrybackgroundviews.h"

#include "controls/qlryimages.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

QLRYsnazzyView::QLRYsnazzyView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLRYsnazzyView *QLRYsnazzyView::installBehind(QWidget *window)
{
    auto *view = new QLRYsnazzyView(window);
    view->setGeometry(window->rect());
    view->lower();
    window->installEventFilter(view);
    // A child added to a window that is already visible stays hidden until it is shown.
    view->show();
    return view;
}

bool QLRYsnazzyView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the window, which still handles its own resize.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void QLRYsnazzyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap image = QLRYimages::pixmapNamed(QStringLiteral("aboutbg"));
    if (!image.isNull()) {
        // Stretches the image to the whole view, without keeping its proportions.
        painter.drawPixmap(rect(), image);
        return;
    }
    QLinearGradient soft(rect().topLeft(), rect().bottomRight());
    soft.setColorAt(0, QColor(0xf6, 0xf1, 0xe7));
    soft.setColorAt(1, QColor(0xdd, 0xe6, 0xf0));
    painter.fillRect(rect(), soft);
}

QLRYcoloredBackgroundView::QLRYcoloredBackgroundView(QWidget *parent)
    : QWidget(parent), m_backgroundColor(palette().color(QPalette::Button))
{
}

void QLRYcoloredBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, palette().color(QPalette::Highlight));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(rect(), gradient);
}
