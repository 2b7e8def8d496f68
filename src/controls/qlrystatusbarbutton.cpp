/*
 * Paints a small flat button entirely by itself and works out its own width from title and icon.
 * sizeHint and setChangingTitle use the same measures, but the latter rounds the width up and
 * fixes it, so later titles of similar length leave the layout alone.
 */
#include "controls/qlrystatusbarbutton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

QLRYstatusbarButton::QLRYstatusbarButton(QWidget *parent) : QPushButton(parent)
{
    setDefaultValues();
}

QLRYstatusbarButton::QLRYstatusbarButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setDefaultValues();
}

void QLRYstatusbarButton::setDefaultValues()
{
    setFlat(true);
    // A click leaves the keyboard focus where it was, for instance in the text being typed.
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    // Takes 1.5 points off but stays at 7 or more: 9 becomes 7.5, while 8 becomes 7.
    small.setPointSizeF(qMax(7.0, small.pointSizeF() - 1.5));
    setFont(small);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QLRYstatusbarButton::setDrawsSeparators(int separators)
{
    m_separators = separators;
    update();
}

QSize QLRYstatusbarButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 4;
    // The 16 pixels cover the margin of 6 that paintEvent leaves at either end, with 4 to spare.
    return QSize(metrics.horizontalAdvance(text()) + iconWidth + 16, qMax(22, metrics.height() + 8));
}

void QLRYstatusbarButton::setChangingTitle(const QString &title)
{
    if (title == text())
        return;
    // A fixed size keeps setText from asking the status bar for a new layout.
    const QFontMetrics metrics(font());
    // At least 1, because the rounding below divides by it.
    const int step = std::max(1, 2 * metrics.horizontalAdvance(u'0'));
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 4;
    const int natural = metrics.horizontalAdvance(title) + iconWidth + 16;
    // Rounds the width up to a whole step. With digits 7 pixels wide the step is 14, so a natural
    // width of 61 becomes (61 + 13) / 14 * 14 = 70.
    const QSize size((natural + step - 1) / step * step, qMax(22, metrics.height() + 8));
    // Fixing the size makes the layout run again, so it is done only when the rounded size
    // differs.
    if (minimumSize() != size || maximumSize() != size)
        setFixedSize(size);
    setText(title);
}

void QLRYstatusbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    QLinearGradient background(r.topLeft(), r.bottomLeft());
    const bool down = isDown();
    background.setColorAt(0, down ? QColor(0xd0, 0xd0, 0xd0) : QColor(0xf4, 0xf4, 0xf4));
    background.setColorAt(1, down ? QColor(0xb8, 0xb8, 0xb8) : QColor(0xdc, 0xdc, 0xdc));
    painter.fillRect(r, background);
    painter.setPen(QColor(0xa8, 0xa8, 0xa8));
    painter.drawLine(r.topLeft(), r.topRight());
    if (m_separators & LeftSeparator)
        painter.drawLine(QPoint(r.left(), r.top() + 3), QPoint(r.left(), r.bottom() - 3));
    if (m_separators & RightSeparator)
        painter.drawLine(QPoint(r.right(), r.top() + 3), QPoint(r.right(), r.bottom() - 3));

    QRect content = r.adjusted(6, 0, -6, 0);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(content.left(), r.top() + (r.height() - size.height()) / 2, size.width(), size.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The title is centred in the space right of the icon, not in the whole button.
        content.setLeft(iconRect.right() + 4);
    }
    painter.setPen(isEnabled() ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
    painter.setFont(font());
    painter.drawText(content, Qt::AlignCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, content.width()));
}
