/*
 * Makes and feeds the in-place editors of the conditions table. A view asks createEditor for a
 * widget and setEditorData fills it from the edit role; emitting commitData leads to setModelData,
 * which writes the text or the chosen key back. choicesFor supplies keys and titles both to the
 * pop-ups and to the width worked out for their columns. Properties, operators and completions
 * come from callbacks given at construction, and a callback that is not set counts as an empty
 * list.
 */
#include "projectwindow/qlryconditiondelegate.h"

#include "projectwindow/qlryconditionsmodel.h"

#include "platform/localization.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>

QLRYconditionDelegate::QLRYconditionDelegate(Choices choices, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(std::move(choices))
{
}

// Returns the values to store and appends the texts to show to titles. The two are matched by
// position, so titles must be a real list and empty on entry.
QStringList QLRYconditionDelegate::choicesFor(const QModelIndex &index, QStringList *titles) const
{
    QStringList keys;
    if (index.column() == QLRYconditionsModel::PropertyColumn) {
        keys = m_choices.propertyKeys ? m_choices.propertyKeys() : QStringList();
        for (const QString &key : std::as_const(keys))
            titles->append(QLRYconditionsModel::displayNameForKey(key));
    } else if (index.column() == QLRYconditionsModel::OperatorColumn) {
        // The operators depend on the property beside them. The edit role gives its stored key,
        // where the display role would give a translated name.
        const QString property = index.siblingAtColumn(QLRYconditionsModel::PropertyColumn).data(Qt::EditRole).toString();
        keys = m_choices.operatorsForKey ? m_choices.operatorsForKey(property) : QStringList();
        for (const QString &op : std::as_const(keys))
            titles->append(qlry::localizedString(op, op));
    }
    // A value the lists do not offer (from an older file) is still shown as it is.
    const QString current = index.data(Qt::EditRole).toString();
    if (!current.isEmpty() && !keys.contains(current)) {
        keys.append(current);
        titles->append(index.data(Qt::DisplayRole).toString());
    }
    return keys;
}

QWidget *QLRYconditionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Editors hand their values over through the delegate's own signals.
    auto *self = const_cast<QLRYconditionDelegate *>(this);
    if (index.column() == QLRYconditionsModel::CriteriaColumn) {
        auto *field = new QLineEdit(parent);
        field->setFrame(false);
        const QString property = index.siblingAtColumn(QLRYconditionsModel::PropertyColumn).data(Qt::EditRole).toString();
        // The field owns both the completer and its word list, so they go when the editor goes.
        // The words are fetched once, as the editor opens.
        auto *completer = new QCompleter(
                new QStringListModel(m_choices.completionsForKey ? m_choices.completionsForKey(property) : QStringList(),
                                     field),
                field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        field->setCompleter(completer);
        // Every keystroke reaches the condition, so the list shown follows the typing.
        connect(field, &QLineEdit::textEdited, self, [self, field] { emit self->commitData(field); });
        connect(completer, qOverload<const QString &>(&QCompleter::activated), self,
                [self, field] { emit self->commitData(field); });
        return field;
    }
    auto *popup = new QComboBox(parent);
    QStringList titles;
    const QStringList keys = choicesFor(index, &titles);
    for (int i = 0; i < keys.size(); ++i)
        popup->addItem(titles.at(i), keys.at(i));
    // Plain numbers are captured because the lambda runs long after this call, and a QModelIndex
    // is not meant to be kept that long.
    const int row = index.row();
    const int column = index.column();
    connect(popup, &QComboBox::activated, self, [self, popup, row, column] {
        // The order matters: the choice is committed while the pop-up is still open, and
        // choiceMade comes last so that its receivers find the new value in the condition.
        emit self->commitData(popup);
        emit self->closeEditor(popup, QAbstractItemDelegate::NoHint);
        emit self->choiceMade(row, column);
    });
    return popup;
}

void QLRYconditionDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    if (auto *field = qobject_cast<QLineEdit *>(editor)) {
        // The field's own typing comes back through the condition: it keeps its cursor.
        if (field->text() != value)
            field->setText(value);
    } else if (auto *popup = qobject_cast<QComboBox *>(editor)) {
        // The search is by stored key, not by title. When no entry matches, findData gives -1: the
        // pop-up shows no choice, and setModelData writes nothing until one is made.
        popup->setCurrentIndex(popup->findData(value));
    }
}

void QLRYconditionDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        model->setData(index, field->text(), Qt::EditRole);
    else if (auto *popup = qobject_cast<QComboBox *>(editor); popup && popup->currentIndex() >= 0)
        model->setData(index, popup->currentData(), Qt::EditRole);
}

void QLRYconditionDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    // A pop-up keeps the height it needs, even in a low row.
    QRect rect = option.rect;
    rect.setHeight(qMax(rect.height(), editor->sizeHint().height()));
    editor->setGeometry(rect);
}

QSize QLRYconditionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == QLRYconditionsModel::CriteriaColumn)
        return size;
    QStringList titles;
    choicesFor(index, &titles);
    int widest = 0;
    for (const QString &title : std::as_const(titles))
        widest = qMax(widest, option.fontMetrics.horizontalAdvance(title));
    QStyleOptionComboBox combo;
    combo.rect = QRect(0, 0, widest, option.fontMetrics.height());
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The style adds its frame and arrow to the widest title, and 8 pixels are spare. If the
    // widest title takes 90 pixels and the style makes that 120, the column asks for at least 128.
    const QSize needed = style->sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(widest, option.fontMetrics.height()),
                                                 option.widget);
    return size.expandedTo(needed + QSize(8, 0));
}
