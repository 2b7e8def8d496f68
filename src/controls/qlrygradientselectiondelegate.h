#pragma once

#include <QStyledItemDelegate>

// Draws the selected row of a list with a blue gradient (grey when the window is not active)
// at 70 % opacity, the text over it in white; other rows in the standard way without any
// selection look of the style. For the source lists (the views list).
class QLRYgradientSelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The one-pixel-wide gradient, top to bottom, for an active window or another one.
    static QImage selectionGradient(bool activeWindow);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
