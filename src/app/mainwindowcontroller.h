#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QMainWindow;

namespace Ui {
class Quillory;
}

// Loads the main window from mainmenu.ui and owns it; the menu commands land here.
class QLRYmainWindowController : public QObject
{
    Q_OBJECT

public:
    explicit QLRYmainWindowController(QObject *parent = nullptr);
    ~QLRYmainWindowController() override;

    QMainWindow *window() const;
    void showWindow();

    // Project files named on the command line, opened once the document layer exists.
    QStringList filesToOpen() const;
    void setFilesToOpen(const QStringList &files);

public slots:
    void showAboutWindow();

private:
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<Ui::Quillory> m_ui;
    QStringList m_filesToOpen;
};
