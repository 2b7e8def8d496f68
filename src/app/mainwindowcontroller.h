#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;

namespace Ui {
class Quillory;
}

// Loads the main menu (mainmenu.ui) and owns it: the application's menus and their actions,
// and the start window that carries them while no project is open (new, open, tutorial and
// the recent projects). Every document window gets a menu bar with the same menus.
class QLRYmainWindowController : public QObject
{
    Q_OBJECT

public:
    explicit QLRYmainWindowController(QObject *parent = nullptr);
    ~QLRYmainWindowController() override;

    QMainWindow *window() const;
    void showWindow();
    const Ui::Quillory &ui() const { return *m_ui; }

    // The File, Edit, Format and Help menus, in menu-bar order.
    QList<QMenu *> applicationMenus() const;
    // Every action of the menus that sends a command, and the one that sends this command.
    QList<QAction *> commandActions() const;
    QAction *actionForCommand(const QString &id) const;
    // A menu of the main menu by its object name ("editMenu").
    QMenu *menuNamed(const QString &objectName) const;
    // Gives the window a menu bar of its own with the application's menus.
    void installMenuBar(QMainWindow *window) const;

    // The start window's list of recent projects (double-click opens one).
    void setRecentDocuments(const QStringList &paths);

    // Project files named on the command line.
    QStringList filesToOpen() const;
    void setFilesToOpen(const QStringList &files);

signals:
    // The user closed the start window: the application ends.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<Ui::Quillory> m_ui;
    QStringList m_filesToOpen;
};
