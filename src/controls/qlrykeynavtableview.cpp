#include "controls/qlrykeynavtableview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

QLRYkeyNavTableView::QLRYkeyNavTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setShowGrid(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

int QLRYkeyNavTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QLRYkeyNavTableView::selectRowAlone(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void QLRYkeyNavTableView::editRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    setCurrentIndex(index);
    edit(index);
    if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        line->deselect();
        line->end(false);
    }
}

void QLRYkeyNavTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & Qt::AltModifier) {
        if (enter && m_allowsNewRows)
            emit addNewRowRequested();
        event->accept();
        return;
    }
    const int row = selectedRow();
    if (modifiers != Qt::NoModifier || row < 0 || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int last = model() ? model()->rowCount() - 1 : -1;
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRowRequested(row);
        break;
    case Qt::Key_Down:
        if (row < last)
            selectRowAlone(row + 1);
        break;
    case Qt::Key_Up:
        if (row > 0)
            selectRowAlone(row - 1);
        break;
    case Qt::Key_Home:
        selectRowAlone(0);
        break;
    case Qt::Key_End:
        selectRowAlone(last);
        break;
    default:
        if (enter)
            editRow(row);
        break;
    }
    event->accept();
}

void QLRYkeyNavTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse && model()) {
        const int row = rowAt(event->pos().y());
        if (row >= 0 && row < model()->rowCount() && !selectionModel()->isRowSelected(row, QModelIndex()))
            selectRowAlone(row);
    }
    emit contextMenuRequested();
    if (m_menu)
        m_menu->popup(event->globalPos());
    event->accept();
}
