/*
 * Routes alerts to one replaceable presenter, which is a logging one until another is installed.
 * presentAlert localizes the texts, builds the Alert and hands it over.
 */
#include "platform/alertpresenter.h"

#include "platform/localization.h"
#include "platform/log.h"

namespace qlry {

namespace {
// Without an interface nobody can see an alert: keep it in the log.
class LoggingAlertPresenter : public AlertPresenter
{
public:
    void present(const Alert &alert) override
    {
        // The multi-argument arg() fills all places in one pass, so a "%2" inside a title stays as
        // it is.
        systemLog(alert.informativeText.isEmpty() ? QStringLiteral("%1: %2").arg(alert.title, alert.message)
                                                  : QStringLiteral("%1: %2 %3").arg(alert.title, alert.message,
                                                                                    alert.informativeText));
    }
};

// Returned by reference so that setInstance can replace the shared pointer itself.
std::shared_ptr<AlertPresenter> &current()
{
    static std::shared_ptr<AlertPresenter> presenter = std::make_shared<LoggingAlertPresenter>();
    return presenter;
}
} // namespace

AlertPresenter &AlertPresenter::instance()
{
    // The reference carries no ownership; a later setInstance may destroy the presenter behind it.
    return *current();
}

void AlertPresenter::setInstance(std::shared_ptr<AlertPresenter> presenter)
{
    current() = presenter ? std::move(presenter) : std::make_shared<LoggingAlertPresenter>();
}

void presentAlert(const QString &title, const QString &message, const QString &button, const QString &informativeText,
                  AlertStyle style)
{
    // The informative text is passed on as given, not looked up as a key.
    AlertPresenter::instance().present(Alert{localizedString(title), localizedString(message), localizedString(button),
                                             informativeText, QString(), style});
}

} // namespace qlry
