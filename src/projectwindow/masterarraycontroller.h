#pragma once

#include "projectwindow/qlryactorsinscenearraycontroller.h"

#include "document/qlryprojectdocument.h"

#include "platform/object.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QPointer>

// The actor picker's list: the entries of a master list that are not yet in the group (the
// selected scene's characters), in the master list's order. A prompt entry may lead the list;
// it is shown but never added to the group.
class MasterArrayController : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MasterArrayController(QObject *parent = nullptr);

    void setContent(const qlry::ValueList &content);
    const qlry::ValueList &content() const { return m_content; }
    void setPromptObject(const qlry::ObjectRef &prompt) { m_prompt = prompt; }
    // The group list; the arrangement follows its changes.
    void setSlaveController(QLRYactorsInSceneArrayController *controller);
    QLRYactorsInSceneArrayController *slaveController() const { return m_slave; }
    // The pop-up whose chosen entry addToGroup adds.
    void setActorsPop(QComboBox *popup) { m_actorsPop = popup; }
    QComboBox *actorsPop() const { return m_actorsPop; }
    void setDoc(QLRYprojectDocument *document) { m_doc = document; }

    const qlry::ValueList &arrangedObjects() const { return m_arranged; }
    qlry::Value arrangedObjectAt(int row) const;
    // The content without the group's items (all of it while the group is empty).
    void rearrangeObjects();

    // Adds the pop-up's chosen entry to the group (not the prompt).
    void addToGroup();
    // The group's rows given leave the group.
    void removeFromGroup(const QVector<int> &rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qlry::ValueList m_content;
    qlry::ValueList m_arranged;
    qlry::ObjectRef m_prompt;
    QPointer<QLRYactorsInSceneArrayController> m_slave;
    QPointer<QComboBox> m_actorsPop;
    QPointer<QLRYprojectDocument> m_doc;
};
