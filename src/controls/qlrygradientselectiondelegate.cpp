/*
 * Paints a selected row in two layers: a one-pixel-wide gradient stretched over the row, then the
 * standard item painting without the selection and focus flags, so that the style adds no
 * highlight over it. The active state of the option picks which of two colour tables
 * selectionGradient turns into the image.
 */
#include "controls/qlrygradientselectiondelegate.h"

#include <QPainter>

namespace {

// The tables may differ in length, since the image takes its height from the one in use.
constexpr QRgb ActiveRows[] = {0x3D7BDA, 0x5999E5, 0x5696E4, 0x5393E3, 0x508FE2, 0x4C8BE0, 0x4787DF, 0x4382DD, 0x407EDB,
                               0x3B79D9, 0x3775D8, 0x3270D6, 0x2E6CD5, 0x2A68D4, 0x2764D2, 0x2361D1, 0x215ED0, 0x1F5CCF};
constexpr QRgb InactiveRows[] = {0x808080, 0x7E7E7E, 0x7D7D7D, 0x7C7C7C, 0x7A7A7B, 0x787778, 0x777676, 0x747474, 0x737373,
                                 0x727171, 0x706F6F, 0x6D6D6C, 0x6C6C6B, 0x6A6A6A, 0x696969, 0x676767, 0x656565, 0x636464,
                                 0x616161, 0x616161, 0x606161, 0x5F5E5F, 0x5E5E5E, 0x5D5D5D, 0x5C5C5C};

} // namespace

QImage QLRYgradientSelectionDelegate::selectionGradient(bool activeWindow)
{
    const QRgb *rows = activeWindow ? ActiveRows : InactiveRows;
    const int count = activeWindow ? int(std::size(ActiveRows)) : int(std::size(InactiveRows));
    QImage image(1, count, QImage::Format_ARGB32);
    // The grey rows have alpha 229 of 255, which with the 0.7 opacity in paint comes to about
    // 0.63.
    for (int y = 0; y < count; ++y)
        image.setPixel(0, y, activeWindow ? qRgba(qRed(rows[y]), qGreen(rows[y]), qBlue(rows[y]), 0xFF)
                                          : qRgba(qRed(rows[y]), qGreen(rows[y]), qBlue(rows[y]), 0xE5));
    return image;
}

void QLRYgradientSelectionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    const bool selected = option.state & QStyle::State_Selected;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (selected) {
        const bool active = option.state & QStyle::State_Active;
        painter->save();
        painter->setOpacity(0.7);
        painter->drawImage(option.rect, selectionGradient(active));
        // Puts full opacity back before the text is drawn.
        painter->restore();
        plain.palette.setColor(QPalette::Text, Qt::white);
        plain.palette.setColor(QPalette::WindowText, Qt::white);
    }
    QStyledItemDelegate::paint(painter, plain, index);
}
