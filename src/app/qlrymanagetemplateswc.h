#pragma once

#include "platform/list.h"
#include "platform/notificationcenter.h"
#include "platform/object.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QTableWidget;
class QTableWidgetItem;
class QWidget;
class QLRYtemplatesController;

namespace Ui {
class QuilloryManageTemplates;
}

// The template manager (manageTemplates.ui): the templates' names in an editable table over
// templatesArray, one entry (a dictionary with "name") per template. Editing a name renames
// the template's file, Remove deletes it, Install copies chosen project files into the folder.
class QLRYmanageTemplatesWC : public QObject, public qlry::Observer
{
    Q_OBJECT
public:
    explicit QLRYmanageTemplatesWC(std::shared_ptr<QLRYtemplatesController> controller = nullptr);
    ~QLRYmanageTemplatesWC() override;

    QWidget *window() const;
    QTableWidget *table() const;
    void showWindow();
    std::shared_ptr<QLRYtemplatesController> templatesController() const { return m_tc; }

    qlry::ListRef templatesArray() const { return m_templatesArray; }
    // One observed entry per name of templateNames, in that order; the table follows.
    void buildTemplatesArray();
    // Templates come only by installing them: an entry added through the table is ignored.
    void insertObjectInTemplatesArrayAtIndex(const qlry::Value &entry, int index);
    // Removes the entry's template file, then the entry.
    void removeObjectFromTemplatesArrayAtIndex(int index);
    // An entry's "name" changed: its template is renamed; a refused name is told and put back.
    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;
    // Runs the open panel and installs the chosen files.
    void installTemplate();
    // Copies each file into the templates folder under its own name; one alert per file that
    // cannot be copied. Answers how many were copied.
    int installTemplateFiles(const QStringList &files);
    void removeAllTemplateObservers();

private:
    void fillTable();
    void tableItemChanged(QTableWidgetItem *item);
    void removeSelectedTemplates();

    QWidget *m_window;
    std::unique_ptr<Ui::QuilloryManageTemplates> m_ui;
    std::shared_ptr<QLRYtemplatesController> m_tc;
    qlry::ListRef m_templatesArray;
    qlry::NotificationToken m_changes;
    bool m_filling = false;
    bool m_acting = false;
    bool m_rebuildQueued = false;
};
