/*
 * Shows a scene's characters and turns drags and the Delete and Backspace keys into removals
 * through the array controller. A drag goes from startDrag to the controller's mimeData and on to
 * draggedImageBeganAt, which reads the row numbers back from the payload and removes them before
 * the drag runs. For keys, event and keyPressEvent both ask rowToRemoveFor, so the key claimed
 * from the shortcuts is the one acted on.
 */
#include "projectwindow/qlryactorsinscenelistview.h"

#include "projectwindow/qlryactorsinscenearraycontroller.h"
#include "projectwindow/qlryactorstabledraganddropdatasource.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>

QLRYactorsInSceneListView::QLRYactorsInSceneListView(QWidget *parent) : QLRYlistView(parent)
{
    setAllowsNewRows(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    horizontalHeader()->hide();
}

void QLRYactorsInSceneListView::setArrayController(QLRYactorsInSceneArrayController *controller)
{
    m_arrayController = controller;
    setModel(controller);
}

void QLRYactorsInSceneListView::draggedImageBeganAt(const QMimeData *pasteboard)
{
    // Data without a readable rows payload gives no value and removes nothing.
    const std::optional<QVector<int>> rows = QLRYactorsTableDragAndDropDatasource::rowsOf(pasteboard);
    if (rows && m_arrayController)
        m_arrayController->removeObjectsAtArrangedObjectIndexes(*rows);
}

void QLRYactorsInSceneListView::startDrag(Qt::DropActions)
{
    if (!m_arrayController || !selectionModel())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The payload must be written before the removal: the removal works from it, and the model
    // reset that follows makes the indexes in rows invalid.
    QMimeData *data = m_arrayController->mimeData(rows);
    draggedImageBeganAt(data);
    // Whatever happens to the drop, the characters are already out of the scene.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The result is not looked at, because the removal does not depend on where or whether the
    // drop lands.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

int QLRYactorsInSceneListView::rowToRemoveFor(const QKeyEvent *event) const
{
    // Keys of the numeric keypad carry KeypadModifier; masking it lets the keypad's Delete count
    // as a plain one.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || !m_arrayController || !selectionModel()
        || (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace))
        return -1;
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    // One row goes per key press, even with several selected: the current row if it is among them,
    // otherwise the first that selectedRows gives. With rows 2 and 4 selected and 4 current, the
    // answer is 4.
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()) ? current.row()
                                                                                               : selected.first().row();
}

bool QLRYactorsInSceneListView::event(QEvent *event)
{
    // The key is the table's, not a shortcut's (a window's Delete would act on the scenes).
    if (event->type() == QEvent::ShortcutOverride && rowToRemoveFor(static_cast<QKeyEvent *>(event)) >= 0) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of triggering a shortcut, so it then arrives in keyPressEvent.
        event->accept();
        return true;
    }
    return QLRYlistView::event(event);
}

void QLRYactorsInSceneListView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool hasSelection = selectionModel() && selectionModel()->hasSelection();
    if (modifiers != Qt::NoModifier || !hasSelection) {
        QLRYlistView::keyPressEvent(event);
        return;
    }
    if (const int row = rowToRemoveFor(event); row >= 0)
        m_arrayController->removeObjectAtArrangedObjectIndex(row);
    // Accepted even when no row was removed, so that the key does not travel on to the parent
    // widgets.
    event->accept();
}
