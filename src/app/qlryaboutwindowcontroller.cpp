/*
 * Shows the about dialog and binds the controller's life to it. The constructor fills the dialog
 * and becomes its child, so closing the dialog deletes both; the controller must therefore be made
 * with new and not deleted by its maker.
 */
#include "qlryaboutwindowcontroller.h"

#include "ui_about.h"

#include "controls/qlrybackgroundviews.h"

#include <QApplication>
#include <QDialog>
#include <QPropertyAnimation>
#include <QScreen>

QLRYaboutWindowController::QLRYaboutWindowController()
    : m_window(new QDialog), m_ui(std::make_unique<Ui::QuilloryAbout>())
{
    m_ui->setupUi(m_window);
    QLRYsnazzyView::installBehind(m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // The controller lives as long as its window.
    setParent(m_window);
    awakeFromNib();
}

QLRYaboutWindowController::~QLRYaboutWindowController() = default;

QLabel *QLRYaboutWindowController::versionTextField() const
{
    return m_ui->versionTextField;
}

void QLRYaboutWindowController::awakeFromNib()
{
    m_ui->versionTextField->setText(
        QCoreApplication::translate("QuilloryAbout", "Version %1").arg(QCoreApplication::applicationVersion()));
    m_ui->iconLabel->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    // Comes after the text and the icon are set, so that the size fits them; showWindow centres
    // the window by this size.
    m_window->adjustSize();
}

void QLRYaboutWindowController::showWindow()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    // Transparent before it is shown, or the window would flash up before the fade.
    m_window->setWindowOpacity(0.0);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // As a child of the window, the animation also goes when the window is closed before the fade
    // ends.
    auto *fade = new QPropertyAnimation(m_window, "windowOpacity", m_window);
    fade->setDuration(fadeInDuration());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
