/*
 * Sets up what the project window tests share: a private settings environment and helpers that
 * fill a project. A test creates its TestEnvironment first, so that documents and controllers
 * built later read the temporary settings. The helpers then give items, filters and smart views
 * their values and insert each at the end of its list, so positions follow the order of the calls.
 * The list helpers turn results and expected text into string lists that compare directly.
 */
#pragma once

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/currentdocument.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"

#include "platform/alertpresenter.h"
#include "platform/userdefaults.h"

#include "../keyboardtestsupport.h"

#include <QTemporaryDir>

#include <memory>

// A private defaults file with the registered defaults installed, and alerts recorded.
class TestEnvironment
{
public:
    TestEnvironment()
    {
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        // The standard path is set before the defaults are initialized, so the registered values
        // go with the temporary file.
        qlry::UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        alerts = std::make_shared<qlry::RecordingAlertPresenter>();
        qlry::AlertPresenter::setInstance(alerts);
        setDefault(QStringLiteral("autoSaveTimeInterval"), 0);
    }
    // Runs before the members are destroyed, so the shared presenter is detached while the
    // directory still exists.
    ~TestEnvironment() { qlry::AlertPresenter::setInstance(nullptr); }

    static void setDefault(const QString &key, const qlry::Value &value)
    {
        qlry::UserDefaultsController::shared()->values()->setValueForKey(value, key);
    }
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    std::shared_ptr<qlry::RecordingAlertPresenter> alerts;

private:
    // QTemporaryDir deletes the directory when destroyed, so results of path() are usable only
    // while the environment lives.
    QTemporaryDir m_dir;
};

inline std::shared_ptr<QLRYcustomObjectContainer> viewNamed(QLRYprojectDocument &document, const QString &name)
{
    return document.containerWithDisplayName(name);
}

template<typename T>
std::shared_ptr<T> appendItem(const std::shared_ptr<QLRYcustomObjectContainer> &view, const QString &name)
{
    auto item = std::make_shared<T>();
    // The name is set before the insertion, so whatever reacts to the new item already finds it
    // named.
    item->setValueForKey(name, QStringLiteral("name"));
    view->insertObjectInObjectsAtIndex(qlry::Value(item), view->countOfObjects());
    return item;
}

inline std::shared_ptr<QLRYfilter> addFilter(const std::shared_ptr<QLRYcustomObjectContainer> &view,
                                             const QString &property, const QString &op, const QString &criteria)
{
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(property);
    filter->setOp(op);
    filter->setCriteria(criteria);
    view->insertObjectInFiltersAtIndex(qlry::Value(filter), view->countOfFilters());
    return filter;
}

inline std::shared_ptr<QLRYcustomObjectContainer> addSmartView(QLRYprojectDocument &document, const QString &name,
                                                               const std::shared_ptr<QLRYcustomObjectContainer> &source,
                                                               const QString &type = QStringLiteral("all"))
{
    auto view = QLRYcustomObjectContainer::initWithDocument(&document);
    view->setDisplayName(name);
    view->setIsFilterSet(true);
    view->setSourceContainer(source);
    view->setSmartViewType(type);
    document.insertObjectInCustomObjectsAtIndex(qlry::Value(view), document.countOfCustomObjects());
    return view;
}

inline QStringList namesOf(const qlry::ValueList &items)
{
    QStringList names;
    for (const qlry::Value &item : items)
        names.append(item.as<QLRYbaseModel>()->name().toString());
    return names;
}

inline QStringList words(const QString &text)
{
    // Splitting an empty string would give one empty entry; here "a b" gives two words and ""
    // gives none.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}
