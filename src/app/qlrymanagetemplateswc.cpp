/*
 * Runs the window that lists template names and turns edits of them into changes of the template
 * files. Names travel from the templates controller into observed dictionaries and from there into
 * the table; an edited cell goes back into its dictionary, whose observer then renames the
 * template. m_filling keeps the code's own writes to the table from counting as edits, m_acting
 * keeps its own changes to templates from queuing a rebuild, and m_rebuildQueued joins several
 * outside changes into one rebuild.
 */
#include "qlrymanagetemplateswc.h"

#include "ui_manageTemplates.h"

#include "document/qlrytemplatescontroller.h"

#include "platform/alertpresenter.h"
#include "platform/dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

using namespace qlry;

namespace {
// Observers are added and removed under this same key; the two must match.
const QString nameKey = QStringLiteral("name");
}

// Uses the given templates controller, or makes its own when passed null. The window has no parent
// widget, so the destructor has to delete it.
QLRYmanageTemplatesWC::QLRYmanageTemplatesWC(std::shared_ptr<QLRYtemplatesController> controller)
    : m_window(new QWidget(nullptr, Qt::Window)), m_ui(std::make_unique<Ui::QuilloryManageTemplates>()),
      m_tc(controller ? std::move(controller) : std::make_shared<QLRYtemplatesController>()),
      m_templatesArray(List::make())
{
    m_ui->setupUi(m_window);
    // Closing only hides the window, so m_window and the widgets in m_ui stay valid and showWindow
    // can bring it back.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(m_ui->templatesTable, &QTableWidget::itemChanged, this, &QLRYmanageTemplatesWC::tableItemChanged);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &QLRYmanageTemplatesWC::removeSelectedTemplates);
    connect(m_ui->installButton, &QPushButton::clicked, this, &QLRYmanageTemplatesWC::installTemplate);
    // Templates saved or removed elsewhere while the window is open show at once.
    m_changes = NotificationCenter::defaultCenter().addObserver(
        QLRYtemplatesDidChangeNotification, nullptr, [this](const Notification &) {
            if (m_acting || m_rebuildQueued)
                return;
            // The rebuild waits for the event loop: three changes in a row set the flag once and
            // rebuild once. The flag is cleared before rebuilding, so a later change can queue
            // again, and with this object as the timer's context nothing runs after its
            // destruction.
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildQueued = false;
                buildTemplatesArray();
            });
        });
    buildTemplatesArray();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

// Observation ends first, because templatesArray() hands the list out and its entries may outlive
// this object.
QLRYmanageTemplatesWC::~QLRYmanageTemplatesWC()
{
    removeAllTemplateObservers();
    delete m_window;
}

QWidget *QLRYmanageTemplatesWC::window() const
{
    return m_window;
}

QTableWidget *QLRYmanageTemplatesWC::table() const
{
    return m_ui->templatesTable;
}

void QLRYmanageTemplatesWC::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The old entries must lose their observer before the list is replaced, as
// removeAllTemplateObservers reaches only the entries of the current list.
void QLRYmanageTemplatesWC::buildTemplatesArray()
{
    removeAllTemplateObservers();
    ValueList entries;
    for (const QString &name : m_tc->templateNames()) {
        DictionaryRef entry = Dictionary::make({{nameKey, name}});
        entry->setMutable(true);
        // The old value is needed later: it is the name under which the template is still stored
        // when the rename begins.
        entry->addObserver(this, nameKey, ObserveOld | ObserveNew);
        entries.append(Value(entry));
    }
    m_templatesArray = List::make(entries);
    fillTable();
}

void QLRYmanageTemplatesWC::fillTable()
{
    // Setting items makes the table emit itemChanged, which tableItemChanged must not take for
    // typing.
    m_filling = true;
    QTableWidget *table = m_ui->templatesTable;
    table->setRowCount(0);
    table->setRowCount(m_templatesArray->count());
    for (int row = 0; row < m_templatesArray->count(); ++row) {
        const DictionaryRef entry = m_templatesArray->at(row).toDictionary();
        table->setItem(row, 0, new QTableWidgetItem(entry ? entry->objectForKey(nameKey).toString() : QString()));
    }
    m_filling = false;
}

// Passes a typed name on to the entry of the same row, so table rows and list indexes must stay in
// step. Comparing the texts first leaves out changes of an item that do not alter its name.
void QLRYmanageTemplatesWC::tableItemChanged(QTableWidgetItem *item)
{
    if (m_filling || !item || item->row() >= m_templatesArray->count())
        return;
    const DictionaryRef entry = m_templatesArray->at(item->row()).toDictionary();
    if (entry && entry->objectForKey(nameKey).toString() != item->text())
        entry->setValueForKey(item->text(), nameKey);
}

void QLRYmanageTemplatesWC::insertObjectInTemplatesArrayAtIndex(const Value &, int) {}

// The template goes first; if that is refused, both the entry and its row stay. An index outside
// the list does nothing.
void QLRYmanageTemplatesWC::removeObjectFromTemplatesArrayAtIndex(int index)
{
    if (index < 0 || index >= m_templatesArray->count())
        return;
    const DictionaryRef entry = m_templatesArray->at(index).toDictionary();
    const QString name = entry ? entry->objectForKey(nameKey).toString() : QString();
    m_acting = true;
    Result<void> removed = m_tc->removeTemplateNamed(name);
    m_acting = false;
    if (!removed) {
        presentAlert(QStringLiteral("Template not removed"), QStringLiteral("The template could not be removed."),
                     QStringLiteral("OK"), removed.errorString());
        return;
    }
    // Once out of the list, the entry would no longer be reached by removeAllTemplateObservers.
    if (entry)
        entry->removeObserver(this, nameKey);
    m_templatesArray->removeAt(index);
    m_filling = true;
    m_ui->templatesTable->removeRow(index);
    m_filling = false;
}

// Changing "Novel" to "Story" arrives here with "Novel" as the old value and "Story" already in
// the entry. If the rename is refused, the entry still says "Story", and only rebuilding from the
// controller's names brings "Novel" back.
void QLRYmanageTemplatesWC::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                   const KeyValueChange &change, void *)
{
    if (keyPath != nameKey || !object)
        return;
    const QString oldName = change.oldValue.toString();
    const QString newName = object->valueForKey(nameKey).toString();
    if (oldName == newName)
        return;
    m_acting = true;
    Result<void> renamed = m_tc->renameTemplateToName(oldName, newName);
    m_acting = false;
    if (!renamed) {
        presentAlert(QStringLiteral("Template not renamed"), QStringLiteral("The template could not be renamed."),
                     QStringLiteral("OK"), renamed.errorString());
        // The table shows the names the folder has; the edit is still being committed, so
        // the table is rebuilt once it is over.
        QTimer::singleShot(0, this, &QLRYmanageTemplatesWC::buildTemplatesArray);
    }
}

void QLRYmanageTemplatesWC::installTemplate()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(m_window, QCoreApplication::translate("Quillory", "Install Templates"),
                                      QDir::homePath(),
                                      QCoreApplication::translate("Quillory", "Quillory projects (*.quilloryproj)"));
    // A cancelled dialog gives an empty list, and then nothing is announced or rebuilt.
    if (!files.isEmpty())
        installTemplateFiles(files);
}

// One failure does not stop the rest: of three files, one whose name is already taken gives one
// alert and an answer of 2.
int QLRYmanageTemplatesWC::installTemplateFiles(const QStringList &files)
{
    const QString folder = m_tc->userTemplateDir();
    QDir().mkpath(folder);
    int copied = 0;
    for (const QString &file : files) {
        const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
        // A template of the same file name is kept: copying never replaces one.
        if (QFile::copy(file, target)) {
            // A copy takes over the permissions of its source; these let the owner write to a
            // template that came from a read-only file.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
            ++copied;
        } else {
            presentAlert(QStringLiteral("Failed to copy file"),
                         QStringLiteral("Could not copy the specified file to the templates folder"),
                         QStringLiteral("OK"), QDir::toNativeSeparators(file));
        }
    }
    // Other observers hear of the new files, while this window ignores its own notification
    // because it rebuilds directly below.
    m_acting = true;
    NotificationCenter::defaultCenter().postNotificationName(QLRYtemplatesDidChangeNotification);
    m_acting = false;
    buildTemplatesArray();
    return copied;
}

void QLRYmanageTemplatesWC::removeAllTemplateObservers()
{
    if (!m_templatesArray)
        return;
    for (const Value &value : *m_templatesArray)
        if (const DictionaryRef entry = value.toDictionary())
            entry->removeObserver(this, nameKey);
}

void QLRYmanageTemplatesWC::removeSelectedTemplates()
{
    // The rows are gathered before anything is removed, since removing rows changes the selection
    // being read.
    QList<int> rows;
    for (const QModelIndex &index : m_ui->templatesTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // Going from the highest row down keeps the remaining indexes right: with rows 1 and 4 chosen,
    // removing 1 first would move 4 to 3.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        removeObjectFromTemplatesArrayAtIndex(row);
}
