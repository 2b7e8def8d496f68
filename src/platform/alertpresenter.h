#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace qlry {

// What an alert tells: a warning (the most of them: something failed or needs care), or
// information (something done, and where its result went).
enum class AlertStyle
{
    Warning,
    Informational,
};

// An alert whose title, message and button texts the application fixes.
struct Alert
{
    QString title;
    QString message;
    QString button;
    // An optional detail line (for example why a save failed); shown below the message.
    QString informativeText;
    // Optional lines the writer can unfold (the log lines of what a read skipped).
    QString detailedText;
    AlertStyle style = AlertStyle::Warning;
};

// Every fixed alert goes through the one presenter. The interface layer installs one that
// shows a message box; tests install a recorder and read what was shown.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const Alert &alert) = 0;

    static AlertPresenter &instance();
    // Installs a presenter (or, with nothing, the default one that only logs).
    static void setInstance(std::shared_ptr<AlertPresenter> presenter);
};

// Records alerts instead of showing them.
class RecordingAlertPresenter : public AlertPresenter
{
public:
    void present(const Alert &alert) override { alerts.append(alert); }
    QList<Alert> alerts;
};

// Shows an alert through the installed presenter, with texts from the localisation table.
void presentAlert(const QString &title, const QString &message, const QString &button,
                  const QString &informativeText = QString(), AlertStyle style = AlertStyle::Warning);

} // namespace qlry
