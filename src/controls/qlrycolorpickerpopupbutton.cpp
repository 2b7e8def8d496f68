/*
 * Offers colour names with swatches, as a combo box and as the editor of a table cell. Each entry
 * shows a translated name and carries the untranslated one as its data, which the delegate reads
 * from and writes to the model. Changing a source function or the table mode rebuilds the
 * swatches.
 */
#include "controls/qlrycolorpickerpopupbutton.h"

#include "model/defaults/colorforcolorname.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>

QLRYcolorpickerPopupButton::QLRYcolorpickerPopupButton(QWidget *parent) : QComboBox(parent)
{
    // The data stays "Red" whatever the visible text becomes in another language, so a stored
    // value does not depend on the language.
    for (const QString &name : ColorForColorName::colorNames())
        addItem(QCoreApplication::translate("Quillory", name.toUtf8().constData()), name);
    buildMenuColorSwatches();
}

void QLRYcolorpickerPopupButton::setColorForName(ColorForName f)
{
    m_colorForName = std::move(f);
    buildMenuColorSwatches();
}

void QLRYcolorpickerPopupButton::setImageForName(ImageForName f)
{
    m_imageForName = std::move(f);
    buildMenuColorSwatches();
}

void QLRYcolorpickerPopupButton::setInTable(bool inTable)
{
    m_inTable = inTable;
    buildMenuColorSwatches();
}

QColor QLRYcolorpickerPopupButton::colorForColorName(const QString &name) const
{
    if (m_colorForName) {
        // An invalid colour means the function has no answer for this name; the table then
        // decides.
        const QColor own = m_colorForName(name);
        if (own.isValid())
            return own;
    }
    return ColorForColorName::colorForColorName(name);
}

void QLRYcolorpickerPopupButton::buildMenuColorSwatches()
{
    const QSize size = m_inTable ? QSize(16, 8) : QSize(24, 14);
    setIconSize(size);
    for (int i = 0; i < count(); ++i) {
        // An entry added without data is looked up by its visible text.
        const QString name = itemData(i).toString().isEmpty() ? itemText(i) : itemData(i).toString();
        const QImage swatch = m_imageForName ? m_imageForName(name, size)
                                             : ColorForColorName::imageForColorName(name, QRectF(QPointF(), size));
        setItemIcon(i, QIcon(QPixmap::fromImage(swatch)));
    }
}

QWidget *QLRYcolorpickerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    auto *popup = new QLRYcolorpickerPopupButton(parent);
    popup->setInTable(true);
    // The activated signal comes from the user's choice, not from setCurrentIndex, so filling the
    // editor does not commit anything. Choosing an entry commits and closes at once. The cast is
    // needed because createEditor is const and the signals are not.
    connect(popup, &QComboBox::activated, this, [this, popup] {
        auto *self = const_cast<QLRYcolorpickerDelegate *>(this);
        emit self->commitData(popup);
        emit self->closeEditor(popup);
    });
    return popup;
}

void QLRYcolorpickerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *popup = qobject_cast<QComboBox *>(editor);
    if (!popup)
        return;
    const int at = popup->findData(index.data(Qt::EditRole).toString());
    // A name that is not in the list gives -1, which becomes 0, the first entry.
    popup->setCurrentIndex(std::max(0, at));
}

void QLRYcolorpickerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *popup = qobject_cast<QComboBox *>(editor))
        model->setData(index, popup->currentData(), Qt::EditRole);
}

void QLRYcolorpickerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The background and selection as usual; the title inset and truncated at the tail.
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    // The text is set aside and cleared so that the style paints background, selection and swatch
    // without it.
    const QString name = background.text;
    background.text.clear();
    // Drawn by the style, not by QStyledItemDelegate::paint, which would set the text again.
    const QStyle *style = background.widget ? background.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
    if (name.isEmpty())
        return;
    const QRect frame = option.rect;
    const int dx = frame.width() / 20;
    // In a cell 100 wide dx is 5, so the title begins 5 from the left edge and ends 9 before the
    // right one.
    QRect title = frame.adjusted(dx, 2, -dx - 4, -2);
    // A model that gives a swatch: the title follows it.
    if (background.features & QStyleOptionViewItem::HasDecoration) {
        const QRect swatch = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &background, background.widget);
        // A swatch whose right edge is at 20 moves the title to 25, but never left of the inset.
        // This has to come before the text is shortened, which uses the remaining width.
        title.setLeft(std::max(title.left(), swatch.right() + 5));
    }
    // The view paints its other cells with the same painter, so font and pen must be put back.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = option.fontMetrics.elidedText(
            QCoreApplication::translate("Quillory", name.toUtf8().constData()), Qt::ElideRight, title.width());
    painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter->restore();
}
