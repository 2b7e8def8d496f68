/*
 * Adds keyboard control, status tints and a context menu to a table. Plain keys act on the row
 * that selectedRow picks; the view moves the selection and opens the editor itself, but for
 * deleting and adding rows it only emits signals, so the receivers change the model. Tints are
 * painted on the viewport before the table draws its cells, from the status that the model gives
 * for column 0.
 */
#include "controls/qlrykeynavtableview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "controls/qlrydrawing.h"

#include "model/defaults/colorforcolorname.h"
#include "model/items/modelconstants.h"

#include "platform/notificationcenter.h"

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
    // Colours are looked up anew at each paint, so a changed status list needs only a repaint.
    qlry::NotificationCenter::defaultCenter().addObserver(this, QLRYstatusListChangedNotification, nullptr,
                                                          [this](const qlry::Notification &) { viewport()->update(); });
}

void QLRYkeyNavTableView::setDrawsStatusTint(bool draws)
{
    m_drawsTint = draws;
    viewport()->update();
}

QColor QLRYkeyNavTableView::tintForRow(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return QColor(Qt::transparent);
    const QString status = model()->index(row, 0).data(StatusRole).toString();
    if (status.isEmpty())
        return QColor(Qt::transparent);
    return ColorForColorName::colorForColorName(ColorForColorName::colorNameForStatus(status));
}

void QLRYkeyNavTableView::paintEvent(QPaintEvent *event)
{
    if (m_drawsTint && model() && model()->rowCount() > 0) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const int first = std::max(0, rowAt(event->rect().top()));
        int last = rowAt(event->rect().bottom());
        // rowAt gives -1 below the last row: with three rows and a repaint area reaching under
        // them, last becomes 2.
        if (last < 0)
            last = model()->rowCount() - 1;
        // One look-up per status for the rows drawn.
        QHash<QString, QColor> colors;
        for (int row = first; row <= last; ++row) {
            if (isRowHidden(row) || selectionModel()->isRowSelected(row, QModelIndex()))
                continue;
            const QString status = model()->index(row, 0).data(StatusRole).toString();
            if (status.isEmpty())
                continue;
            auto it = colors.find(status);
            if (it == colors.end())
                it = colors.insert(status, ColorForColorName::colorForColorName(
                                                   ColorForColorName::colorNameForStatus(status)));
            if (it->alpha() == 0)
                continue;
            const QRectF band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
            // roundedRect cuts the 50 to half the shorter side, so a row 22 pixels high and 300
            // wide gets radius 11.
            painter.fillPath(QLRYdrawing::roundedRect(band, 50), *it);
        }
    }
    // Comes last so that the cells lie over the bands. The painter above has ended with its block,
    // which the base class needs to open its own on the same viewport.
    QTableView::paintEvent(event);
}

// Several rows can be selected at once; the current row wins if it is among them, otherwise the
// first one listed is taken. Gives -1 when there is none.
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
    // The editor just opened has the focus. If it is a line edit, its text is deselected and the
    // cursor put at the end; other editors stay as they are.
    if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        line->deselect();
        line->end(false);
    }
}

void QLRYkeyNavTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Keypad Enter carries this modifier, as do the arrow keys on macOS; left in, it would send
    // them to the base class below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // With Alt held, each key is taken here and goes no further, even when it does nothing.
    if (modifiers & Qt::AltModifier) {
        if (enter && m_allowsNewRows)
            emit addNewRowRequested();
        event->accept();
        return;
    }
    const int row = selectedRow();
    // The standard handling keeps combinations such as Shift with an arrow, which extends the
    // selection, and moving by Tab.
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
        // Other plain keys end here while a row is selected, so typing letters does not start the
        // base class's keyboard search.
        if (enter)
            editRow(row);
        break;
    }
    event->accept();
}

void QLRYkeyNavTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click on a row that is already selected leaves a multiple selection whole, and a
    // menu opened from the keyboard does not touch the selection.
    if (event->reason() == QContextMenuEvent::Mouse && model()) {
        const int row = rowAt(event->pos().y());
        if (row >= 0 && row < model()->rowCount() && !selectionModel()->isRowSelected(row, QModelIndex()))
            selectRowAlone(row);
    }
    // Emitted before m_menu is read, so a receiver can still fill the menu or set another.
    emit contextMenuRequested();
    if (m_menu)
        m_menu->popup(event->globalPos());
    event->accept();
}
