/*
 * Gathers the words of a project's item names into one set and signals when that set differs from
 * the one held. Property notifications and the undo manager's changed signal both only start one
 * single-shot timer; its timeout runs rebuild, which reads the document's views afresh. The object
 * is a child of the document, which is how forDocument finds it again on later calls.
 */
#include "controls/qlryprojectwords.h"

#include "document/qlryprojectdocument.h"
#include "model/items/modelconstants.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/notificationcenter.h"
#include "platform/spell/spellwords.h"
#include "platform/undomanager.h"

QLRYprojectWords *QLRYprojectWords::forDocument(QLRYprojectDocument *document)
{
    if (!document)
        return nullptr;
    if (auto *words = document->findChild<QLRYprojectWords *>(QString(), Qt::FindDirectChildrenOnly))
        return words;
    return new QLRYprojectWords(document);
}

QLRYprojectWords::QLRYprojectWords(QLRYprojectDocument *document) : QObject(document), m_document(document)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &QLRYprojectWords::rebuild);
    // Renames post the property notification; items added or removed go through undo.
    qlry::NotificationCenter::defaultCenter().addObserver(
            this, QLRYobjectPropertyChangedNotification, nullptr, [this](const qlry::Notification &) {
                // A running timer is not restarted, so a steady stream of changes still gets its
                // rebuild 250 ms after the first of them.
                if (!m_timer.isActive())
                    m_timer.start();
            });
    if (qlry::UndoManager *undo = document->undoManager())
        connect(undo, &qlry::UndoManager::changed, this, [this] {
            if (!m_timer.isActive())
                m_timer.start();
        });
    // Nobody can be connected yet, so the first user reads words() itself.
    rebuild();
}

void QLRYprojectWords::rebuild()
{
    m_timer.stop();
    QStringList names;
    if (m_document) {
        for (const auto &view : m_document->customObjectsList()) {
            if (!view || view->isFilterSet())
                continue;
            const qlry::ListRef objects = view->objects();
            if (!objects)
                continue;
            for (int i = 0; i < objects->count(); ++i)
                if (const auto item = objects->at(i).as<QLRYbaseModel>())
                    if (item->name().isString())
                        names.append(item->name().toString());
        }
    }
    QSet<QString> words = qlry::spell::wordsOfNames(names);
    // An equal set ends here, which spares listeners a new check after edits that leave the names'
    // words alone.
    if (words == m_words)
        return;
    m_words = std::move(words);
    emit wordsChanged();
}
