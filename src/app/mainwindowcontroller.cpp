#include "mainwindowcontroller.h"

#include "ui_mainmenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

QLRYmainWindowController::QLRYmainWindowController(QObject *parent)
    : QObject(parent), m_window(std::make_unique<QMainWindow>()), m_ui(std::make_unique<Ui::Quillory>())
{
    m_ui->setupUi(m_window.get());
    connect(m_ui->quitAction, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_ui->aboutAction, &QAction::triggered, this, &QLRYmainWindowController::showAboutWindow);
}

QLRYmainWindowController::~QLRYmainWindowController() = default;

QMainWindow *QLRYmainWindowController::window() const
{
    return m_window.get();
}

void QLRYmainWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QStringList QLRYmainWindowController::filesToOpen() const
{
    return m_filesToOpen;
}

void QLRYmainWindowController::setFilesToOpen(const QStringList &files)
{
    m_filesToOpen = files;
}

void QLRYmainWindowController::showAboutWindow()
{
    QMessageBox::about(m_window.get(), QCoreApplication::translate("Quillory", "About Quillory"),
                       QCoreApplication::translate("Quillory", "Quillory %1\nWriting software for novelists.")
                               .arg(QCoreApplication::applicationVersion()));
}
