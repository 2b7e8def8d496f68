#pragma once

#include "projectwindow/qlryactorsinscenearraycontroller.h"

#include "controls/qlrylistview.h"

#include <QMenu>
#include <QPointer>

class QMimeData;

// The characters of the selected scene. Dragging rows out of it takes those characters out of
// the scene as the drag begins, wherever it is dropped; Delete or Backspace takes out the
// selected one. Other keys do nothing here, unless a modifier is held or nothing is selected.
class QLRYactorsInSceneListView : public QLRYlistView
{
    Q_OBJECT
public:
    explicit QLRYactorsInSceneListView(QWidget *parent = nullptr);

    QLRYactorsInSceneArrayController *arrayController() const { return m_arrayController; }
    void setArrayController(QLRYactorsInSceneArrayController *controller);

    // The start of a drag: the rows it carries leave the scene.
    void draggedImageBeganAt(const QMimeData *pasteboard);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // The row a plain Delete or Backspace takes out of the scene, or -1 when the key is not
    // this table's.
    int rowToRemoveFor(const QKeyEvent *event) const;

    QPointer<QLRYactorsInSceneArrayController> m_arrayController;
};
