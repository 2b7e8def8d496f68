/*
 * Keeps the installer in a function-local static, created at first use whatever the order of
 * static initialisation, and skips a null window.
 */
#include "controls/applicationmenubar.h"

namespace qlry {

namespace {
ApplicationMenuBar::Installer &installer()
{
    static ApplicationMenuBar::Installer instance;
    return instance;
}
} // namespace

void ApplicationMenuBar::setInstaller(Installer newInstaller)
{
    installer() = std::move(newInstaller);
}

void ApplicationMenuBar::install(QMainWindow *window)
{
    if (window && installer())
        installer()(window);
}

} // namespace qlry
