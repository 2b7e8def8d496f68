#pragma once

#include "controls/commandtarget.h"

#include "document/documentwindowcontroller.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QListWidget;
class QMainWindow;
class QLRYprojectDocument;

// The window of a project until the project window is linked: the project's name and its
// views. It does what every document window does: carries the application's menus, takes
// commands while active, asks before an edited project closes, and closing it closes the
// project.
class QLRYplaceholderProjectWC : public QObject, public qlry::DocumentWindowController, public qlry::CommandTarget
{
    Q_OBJECT
public:
    explicit QLRYplaceholderProjectWC(QLRYprojectDocument &document);
    ~QLRYplaceholderProjectWC() override;

    QMainWindow *window() const;
    // The view names the window lists.
    QStringList viewNames() const;

    // qlry::DocumentWindowController
    void setDocument(qlry::Document *document) override;
    qlry::Document *document() const override;
    void showWindow() override;
    void closeWindow() override;

    // qlry::CommandTarget: none of its own yet.
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<qlry::Document> m_document;
    QLRYprojectDocument *m_project = nullptr;
    std::unique_ptr<QMainWindow> m_window;
    QLabel *m_title = nullptr;
    QListWidget *m_views = nullptr;
    bool m_closing = false;
};
