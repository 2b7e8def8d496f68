/*
 * Provides a plain project window with the document's name and a list of the names of its custom
 * objects. Changes to the document's edited state or file path lead to refresh, which rewrites the
 * title and list in full. The event filter turns a request to close the window into closing the
 * document, and closeWindow gives the window up. After that m_window is null, so the methods that
 * use the window test it first.
 */
#include "qlryplaceholderprojectwc.h"

#include "controls/applicationmenubar.h"
#include "controls/qlrydocumentpanels.h"

#include "document/documentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/items/qlrycustomobjectcontainer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QVBoxLayout>

QLRYplaceholderProjectWC::QLRYplaceholderProjectWC(QLRYprojectDocument &document)
    : m_document(&document), m_project(&document), m_window(std::make_unique<QMainWindow>())
{
    m_window->resize(900, 620);
    auto *central = new QWidget(m_window.get());
    auto *layout = new QVBoxLayout(central);
    m_title = new QLabel(central);
    // A name that contains markup is shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    // Scales from the default font: 10 points become 16.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    m_title->setFont(font);
    m_views = new QListWidget(central);
    m_views->setObjectName(QStringLiteral("viewsList"));
    layout->addWidget(m_title);
    layout->addWidget(new QLabel(QCoreApplication::translate("Quillory", "Views"), central));
    layout->addWidget(m_views, 1);
    m_window->setCentralWidget(central);
    // The filter sees the window's close event without a subclass of QMainWindow.
    m_window->installEventFilter(this);

    qlry::CommandTarget::setTargetForWidget(m_window.get(), this);
    qlry::ApplicationMenuBar::install(m_window.get());

    connect(&document, &qlry::Document::editedChanged, this, &QLRYplaceholderProjectWC::refresh);
    connect(&document, &qlry::Document::filePathChanged, this, &QLRYplaceholderProjectWC::refresh);
    // No signal has come yet, so the first contents are filled in here.
    refresh();
}

QLRYplaceholderProjectWC::~QLRYplaceholderProjectWC() = default;

QMainWindow *QLRYplaceholderProjectWC::window() const
{
    return m_window.get();
}

// Empty once the window has been given up, since the list widget belongs to it.
QStringList QLRYplaceholderProjectWC::viewNames() const
{
    QStringList names;
    if (!m_window)
        return names;
    for (int i = 0; i < m_views->count(); ++i)
        names.append(m_views->item(i)->text());
    return names;
}

void QLRYplaceholderProjectWC::refresh()
{
    if (!m_document || !m_window)
        return;
    const QString name = m_document->displayName();
    // Qt shows the "[*]" as a modified mark only while setWindowModified is true, and hides it
    // otherwise.
    m_window->setWindowTitle(QStringLiteral("%1[*]").arg(name));
    m_window->setWindowModified(m_document->isDocumentEdited());
    m_title->setText(name);
    m_views->clear();
    if (!m_project)
        return;
    for (const auto &view : m_project->customObjectsList())
        m_views->addItem(view->displayName().toString());
}

// Both pointers change together; a null document clears both, and refresh then does nothing.
void QLRYplaceholderProjectWC::setDocument(qlry::Document *document)
{
    m_document = document;
    m_project = qobject_cast<QLRYprojectDocument *>(document);
}

qlry::Document *QLRYplaceholderProjectWC::document() const
{
    return m_document;
}

void QLRYplaceholderProjectWC::showWindow()
{
    if (!m_window)
        return;
    refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QLRYplaceholderProjectWC::closeWindow()
{
    // A second call ends here, because the first one released the window.
    if (!m_window)
        return;
    // From here on eventFilter no longer asks about closing.
    m_closing = true;
    m_window->hide();
    // Closing may have started in the window's own close event: it goes once that is over.
    m_window.release()->deleteLater();
}

// Takes no command, whatever the id, and leaves the state untouched.
bool QLRYplaceholderProjectWC::validateCommand(const QString &, qlry::CommandState &)
{
    return false;
}

bool QLRYplaceholderProjectWC::performCommand(const QString &)
{
    return false;
}

// The close event is always ignored and consumed here, so the window stays open if the user
// declines; after consent it is the document controller that closes the document.
bool QLRYplaceholderProjectWC::eventFilter(QObject *watched, QEvent *event)
{
    if (m_window && watched == m_window.get() && event->type() == QEvent::Close && !m_closing) {
        // Closing the window closes the project, once the user agreed.
        event->ignore();
        if (m_document && QLRYdocumentPanels::confirmClose(m_window.get(), *m_document))
            qlry::DocumentController::shared().closeDocument(m_document);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
