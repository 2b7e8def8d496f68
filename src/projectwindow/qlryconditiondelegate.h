#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

// Edits the cells of the conditions table: a pop-up of the properties (their display names),
// a pop-up of the operators the row's property offers, and a text field for the criteria with
// the names to complete. A choice in a pop-up is taken at once; the criteria are handed over
// at every keystroke, and the field keeps the focus and the typing.
class QLRYconditionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Choices
    {
        std::function<QStringList()> propertyKeys;
        std::function<QStringList(const QString &key)> operatorsForKey;
        std::function<QStringList(const QString &key)> completionsForKey;
    };

    explicit QLRYconditionDelegate(Choices choices, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The pop-up columns are as wide as their longest choice in a pop-up, so none is cut.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A property or an operator was chosen in the row (after the condition took it).
    void choiceMade(int row, int column);

private:
    QStringList choicesFor(const QModelIndex &index, QStringList *titles) const;

    Choices m_choices;
};
