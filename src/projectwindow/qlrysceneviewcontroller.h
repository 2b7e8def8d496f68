#pragma once

#include "projectwindow/qlrygenericviewcontroller.h"

#include "platform/object.h"

#include <QStringList>

#include <memory>
#include <optional>

class MasterArrayController;
class QComboBox;
class QLRYactor;
class QLRYactorsInSceneArrayController;
class QLRYactorsInSceneListView;
class QLRYscene;
class QLRYsceneTableDelegate;

namespace Ui {
class QLRYscenesView;
}

// The list of scenes: ties the selected scenes to a chapter, a location and characters from
// the context menu, opens those related items, and shows the selected scene's chapter,
// location, status, dates and characters in the detail area, with a picker for the
// characters the scene does not have yet.
class QLRYsceneViewController : public QLRYgenericViewController
{
    Q_OBJECT
public:
    QLRYsceneViewController(QLRYprojectDocument *document, const QString &layoutName, QObject *parent = nullptr);
    ~QLRYsceneViewController() override;

    // Commands.
    void openChapterForScene();
    void setChapterNamed(const qlry::ObjectRef &chapter);
    void openAllActorsForScene();
    void openActorNamed(const qlry::ObjectRef &actor);
    void addActorNamed(const qlry::ObjectRef &actor);
    void openLocationForScene();
    void setLocationNamed(const qlry::ObjectRef &location);
    void editSelectedActor();
    // Opens the actor picker at its first entry.
    void showActorsPopup();

    bool respondsToCommand(const QString &command) const override;
    bool performCommand(const QString &command, const QVariant &argument) override;
    void menuNeedsUpdate(QMenu *menu) override;
    void commitEditing() override;
    void refreshView(const QString &searchText) override;

    // The pop-up lists. statusList: the status entries (sorted by name under "sortStatus"),
    // led by "All Statuses". actorList: the document's characters (sorted by name under
    // "sortActors"), led by an "All Actors" entry that belongs to no view. dates: the date
    // texts gathered (in date order under "sortDates"), led by "All Dates".
    qlry::ListRef statusList() const;
    qlry::ValueList actorList() const;
    QStringList dates() const;
    // Gathers the start date of every scene of the document that has one.
    void buildDateList();
    void insertObjectInDatesAtIndex(const QString &date, int index);

    QMenu *otherChaptersMenu() const { return m_otherChaptersMenu; }
    QMenu *actorsMenu() const { return m_actorsMenu; }
    QMenu *otherActorsMenu() const { return m_otherActorsMenu; }
    QMenu *otherLocationsMenu() const { return m_otherLocationsMenu; }

    QLRYactorsInSceneListView *actorsInSceneTable() const { return m_actorsInSceneTable; }
    QLRYactorsInSceneArrayController *actorsInSceneArrayController() const { return m_actorsInSceneArrayController; }
    QComboBox *addActorPopup() const { return m_addActorPopup; }
    MasterArrayController *masterActorController() const { return m_masterActorController; }
    QComboBox *chapterPopup() const;
    QComboBox *locationPopup() const;
    QComboBox *statusPopup() const;

    // A date as the lists and fields write it, with the year in full ("3/14/1890"), and read
    // back (a short year near the date replaced); an invalid date for a text that is not one.
    static QString dateText(const QDateTime &date);
    static QDateTime dateFromText(const QString &text, const QDateTime &replaced = QDateTime());

signals:
    // The pop-up lists may have changed.
    void statusListChanged();
    void actorListChanged();
    void datesChanged();

protected:
    void awakeFromNib() override;
    void extendContextMenu(QMenu *menu) override;
    void selectionDidChange() override;

private:
    qlry::ValueList selectedScenes() const;
    std::shared_ptr<QLRYscene> detailScene() const;
    qlry::ValueList documentItems(const QString &key) const;
    void loadSelectedScene();
    void showSceneFields();
    void reloadActorPicker();
    void reloadDateCompleters();
    void chapterChosen(int index);
    void locationChosen(int index);
    void statusChosen(int index);
    void dateEdited(const QString &key, bool tellRefusal = true);
    void actorChosen(int index);

    std::unique_ptr<Ui::QLRYscenesView> m_ui;
    QWidget *m_sceneFields = nullptr;
    std::optional<QStringList> m_dates;
    qlry::DictionaryRef m_viewState;
    QLRYactorsInSceneListView *m_actorsInSceneTable = nullptr;
    QLRYactorsInSceneArrayController *m_actorsInSceneArrayController = nullptr;
    QComboBox *m_addActorPopup = nullptr;
    MasterArrayController *m_masterActorController = nullptr;
    QLRYsceneTableDelegate *m_sceneTableDelegate = nullptr;
    std::shared_ptr<QLRYactor> m_allActorsEntry;

    QPointer<QMenu> m_otherChaptersMenu;
    QPointer<QMenu> m_actorsMenu;
    QPointer<QMenu> m_otherActorsMenu;
    QPointer<QMenu> m_otherLocationsMenu;

    std::shared_ptr<QLRYscene> m_shownScene;
    qlry::FunctionObserver m_sceneObserver;
    qlry::FunctionObserver m_documentObserver;
    bool m_loading = false;
};
