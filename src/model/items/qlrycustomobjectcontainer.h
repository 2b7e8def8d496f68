#pragma once

#include "model/items/documentservices.h"
#include "model/items/keydecoding.h"

#include "platform/archive/coding.h"
#include "platform/object.h"
#include "platform/result.h"

#include <QMap>
#include <QStringList>

// A view: a named list of items of one kind, which it owns, or a smart view: named filter
// conditions over another view, whose objects are that view's very list. A view observes its
// items and turns every property setting into an undo action of its document; other changes
// of the items only mark the document changed. A view without a document registers nothing
// and marks nothing.
class QLRYcustomObjectContainer : public qlry::Object, public qlry::Observer, public qlry::Coding
{
    QLRY_OBJECT(QLRYcustomObjectContainer)
public:
    // initWithDocument with no document.
    QLRYcustomObjectContainer();
    explicit QLRYcustomObjectContainer(QLRYdocumentServices *document);
    ~QLRYcustomObjectContainer() override;

    static std::shared_ptr<QLRYcustomObjectContainer> initWithDocument(QLRYdocumentServices *document);

    // Held weakly: the document owns its views. Reads as nothing once the document is gone.
    QLRYdocumentServices *owningDoc() const;
    void setOwningDoc(QLRYdocumentServices *document);

    // A smart view answers its source's. A plain view without one first becomes "QLRYtask".
    qlry::Value objectClassName();
    void setObjectClassName(const qlry::Value &className);
    // The class the name names, or nothing.
    const qlry::ClassInfo *objectClass();

    qlry::Value objectTypeName();
    // Sets the class that the type names; nothing for a type that is not in the table.
    void setObjectTypeName(const qlry::Value &typeName);
    qlry::Value objectTypeDescription();
    // Lookups in the three tables; nothing for an entry that is not there.
    qlry::Value objectTypeNameForClassName(const QString &className) const;
    qlry::Value objectClassNameForTypeName(const QString &typeName) const;
    qlry::Value objectTypeDescriptionForClassName(const QString &className) const;
    const QMap<QString, QString> &classForType() const { return m_classForType; }
    const QMap<QString, QString> &typeForClass() const { return m_typeForClass; }
    const QMap<QString, QString> &descriptionForClass() const { return m_descriptionForClass; }

    qlry::Value displayName() const { return m_displayName; }
    void setDisplayName(const qlry::Value &name);
    // Refuses a name that any view of the owning document (this one included) already has.
    qlry::Result<void> validateDisplayNameError(const qlry::Value &proposedName) const;
    // Validation of a proposed value before an edit: the display name as above, the rest accepted.
    qlry::Result<void> validateValueForKey(const qlry::Value &value, const QString &key) const;

    // The view's own image if set, else the name of its kind's image (a string; the widget
    // layers load images by name).
    qlry::Value icon();
    void setIcon(const qlry::Value &image);
    QString iconName();
    static QString iconNameForClassNameSmartView(const QString &className, bool smartView);
    static QString largeIconNameForClassName(const QString &className);

    // Plain view: its own list, made empty on first read. Smart view: the source's very list,
    // which replaces the view's own field on every read (without observing the items).
    qlry::ListRef objects();
    void setObjects(qlry::ListRef objects);
    void setObjectsObserveObjects(qlry::ListRef objects, bool observeObjects);
    int countOfObjects();
    qlry::Value objectInObjectsAtIndex(int index);
    // Undoable ("Insert <name>", "Remove <name>"); announced as changes of "objects" and
    // "isEmpty".
    void insertObjectInObjectsAtIndex(qlry::Value object, int index);
    void removeObjectFromObjectsAtIndex(int index);
    bool isEmpty();

    bool isFilterSet() const { return m_isFilterSet; }
    void setIsFilterSet(bool smart);
    qlry::ListRef filters() const { return m_filters; }
    void setFilters(qlry::ListRef filters);
    int countOfFilters();
    qlry::Value objectInFiltersAtIndex(int index);
    void insertObjectInFiltersAtIndex(qlry::Value filter, int index);
    void removeObjectFromFiltersAtIndex(int index);
    std::shared_ptr<QLRYcustomObjectContainer> sourceContainer() const { return m_sourceContainer; }
    // Refuses (keeps the old source) a source that would close a cycle of sources, or whose
    // own sources do not end within MaximumSourceDepth steps; see acceptsSourceContainer.
    void setSourceContainer(std::shared_ptr<QLRYcustomObjectContainer> source);
    bool acceptsSourceContainer(const std::shared_ptr<QLRYcustomObjectContainer> &source) const;
    // How many sources a chain of smart views may pass through (a file with longer chains
    // has them cut when it is read).
    static constexpr int MaximumSourceDepth = 16;
    // The view whose items this view shows: the end of the chain of sources (the view itself
    // for a plain view; a smart view without a source for a chain that leads nowhere). The
    // one walk over sources: every caller uses it.
    std::shared_ptr<QLRYcustomObjectContainer> rootContainer();
    // Whether the chain of sources reaches a plain view within the given number of steps.
    bool leadsToPlainViewWithin(int steps) const;
    // "all" when nothing was set.
    QString smartViewType() const;
    void setSmartViewType(const qlry::Value &type);

    // The filtering tables of the item class; empty when the view has no class.
    QStringList classFilteringKeys();
    QStringList classFilteringOperatorsForKey(const QString &key);

    // The keys the document observes on every view for undo.
    static QStringList keysToObserve();

    // Observes every key of the item's mutableKeys, asking for old values; nothing for an
    // object without mutableKeys.
    void startObservingObject(const qlry::Value &object);
    void stopObservingObject(const qlry::Value &object);
    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;
    // What undo of an item's setting performs.
    void changeKeyPathOfObjectToValue(const QString &keyPath, qlry::ObjectRef object, const qlry::Value &value);

    // A smart view writes its filters, source and type, a plain view its objects; then both
    // write isFilterSet, objectClassName and displayName. Reading starts with no document;
    // each key is read on its own (a key that fails or holds the wrong kind of value is
    // logged, and a wrong value is kept and written back while the view has none of its own).
    void encodeWithCoder(qlry::KeyedArchiver &coder) override;
    void initWithCoder(qlry::KeyedUnarchiver &coder) override;

private:
    void buildTables();
    qlry::UndoManager *undoManager() const;

    QLRYdocumentServices::Handle m_owningDoc;
    qlry::Value m_objectClassName;
    const qlry::ClassInfo *m_objectClass = nullptr;
    qlry::Value m_displayName;
    qlry::ListRef m_objects;
    qlry::Value m_icon;
    bool m_isFilterSet = false;
    qlry::ListRef m_filters;
    std::shared_ptr<QLRYcustomObjectContainer> m_sourceContainer;
    qlry::Value m_smartViewType;
    QMap<QString, QString> m_classForType;
    QMap<QString, QString> m_typeForClass;
    QMap<QString, QString> m_descriptionForClass;
    QLRYunreadValues m_unread;
};
