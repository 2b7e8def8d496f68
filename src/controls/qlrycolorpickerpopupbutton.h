#pragma once

#include <QComboBox>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

// A pop-up of the seven status colour names ("Red" ... "Gray"), each with its swatch. A
// delegate may give colours and swatches of its own (the highlighter pop-up does, for status
// names); without one the status colour table is used.
class QLRYcolorpickerPopupButton : public QComboBox
{
    Q_OBJECT
public:
    using ColorForName = std::function<QColor(const QString &name)>;
    using ImageForName = std::function<QImage(const QString &name, const QSize &size)>;

    explicit QLRYcolorpickerPopupButton(QWidget *parent = nullptr);

    void setColorForName(ColorForName f);
    void setImageForName(ImageForName f);

    // The delegate's colour when it gives one, else the table's; clear for any other name.
    QColor colorForColorName(const QString &name) const;
    // The colour of the chosen entry.
    QColor representedColor() const { return colorForColorName(currentText()); }
    // Gives every entry its swatch: 24 by 14 points (16 by 8 in a table).
    void buildMenuColorSwatches();
    void setInTable(bool inTable);

private:
    ColorForName m_colorForName;
    ImageForName m_imageForName;
    bool m_inTable = false;
};

// For a colour column (the status table of the preferences): shows the name inset, truncated,
// and edits it with a colour pop-up.
class QLRYcolorpickerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
