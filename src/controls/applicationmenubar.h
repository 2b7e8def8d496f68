#pragma once

#include <functional>

class QMainWindow;

namespace qlry {

// The application's menus on every top-level window. Whoever makes a document window (the
// project window, a chapter or item editor) calls install on it once; the application sets the
// installer at start-up. Without an installer (tests of a single layer) install does nothing.
class ApplicationMenuBar
{
public:
    using Installer = std::function<void(QMainWindow *)>;
    static void setInstaller(Installer installer);
    static void install(QMainWindow *window);
};

} // namespace qlry
