#pragma once

#include <QObject>

#include <memory>

class QDialog;
class QLabel;

namespace Ui {
class QuilloryAbout;
}

// The about window (about.ui): name, version, a line of credits. Each request makes a new one;
// it fades in, and goes away with its window.
class QLRYaboutWindowController : public QObject
{
    Q_OBJECT
public:
    QLRYaboutWindowController();
    ~QLRYaboutWindowController() override;

    QDialog *window() const { return m_window; }
    QLabel *versionTextField() const;
    // Centres the window on the screen, shows it and fades it in.
    void showWindow();

    static constexpr int fadeInDuration() { return 1200; } // milliseconds

private:
    void awakeFromNib();

    QDialog *m_window;
    std::unique_ptr<Ui::QuilloryAbout> m_ui;
};
