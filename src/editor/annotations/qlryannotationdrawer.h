#pragma once

#include "platform/object.h"

#include <QDockWidget>
#include <QPointer>

#include <memory>

class QLineEdit;
class QMainWindow;
class QTextEdit;
class QLRYannotation;
class QLRYnotesField;
class QLRYtypingUndoGroup;

namespace qlry {
class Document;
}
namespace Ui {
class QLRYannotationDrawer;
}

// The notes drawer: a side panel of a chapter editor showing one annotation's name, note and
// dates (annotationDrawer.ui). Every keystroke goes into the annotation at once and is undoable
// through the document ("Edit", one step per visit of a field), so the document knows it
// changed. The window docks it on the edge that "editorDrawerEdge" names.
class QLRYannotationDrawer : public QDockWidget
{
    Q_OBJECT
public:
    explicit QLRYannotationDrawer(QWidget *parent = nullptr);
    ~QLRYannotationDrawer() override;

    // Where the edits are undone and counted.
    void setDocument(qlry::Document *document);

    // Shows the annotation; nothing empties the drawer.
    void setAnnotation(const std::shared_ptr<QLRYannotation> &annotation);
    std::shared_ptr<QLRYannotation> annotation() const { return m_annotation; }

    QLineEdit *nameField() const;
    // The note's text view: it takes the focus after an annotation is made.
    QTextEdit *annotationTextView() const;

    bool isOpen() const;
    // Docks the drawer on the window's edge from "editorDrawerEdge" and shows it; a window that
    // is no main window gets it as a panel of its own beside it.
    void openInWindow(QWidget *window);
    void closeDrawer();

    // The dock area for a value of "editorDrawerEdge": "Right", "Bottom", "Top", "Automatically
    // choose" (the side of the window with more room on its screen), and the left for any other.
    static Qt::DockWidgetArea areaForEdge(const QString &edge, const QWidget *window);

signals:
    void openChanged(bool open);

private:
    void showAnnotation();
    void showDates();
    void annotationChanged(const QString &key, const qlry::KeyValueChange &change);

    std::unique_ptr<Ui::QLRYannotationDrawer> m_ui;
    QLRYtypingUndoGroup *m_typing = nullptr;
    QLRYnotesField *m_notes = nullptr;
    QPointer<qlry::Document> m_document;
    std::shared_ptr<QLRYannotation> m_annotation;
    std::unique_ptr<qlry::FunctionObserver> m_observer;
};
