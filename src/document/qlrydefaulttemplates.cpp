/*
 * Builds the shipped project templates in code, as ordinary project documents. make() starts from
 * a new document, adds smart views over containers it finds by display name and may remove a view.
 * data() turns that document into project file bytes, and writeAll() saves them for each entry of
 * names(). Every entry of names() needs a branch in make(), or writeAll() stops with an error.
 */
#include "document/qlrydefaulttemplates.h"

#include "document/qlryprojectdocument.h"

#include "model/items/filteroperatornames.h"
#include "model/items/modelconstants.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"

#include "platform/list.h"

#include <QDir>
#include <QSaveFile>

using namespace qlry;

namespace QLRYdefaultTemplates {

namespace {
// One row of a smart view's filter: the property tested, the operator's name and the text it is
// compared with. All three reach QLRYfilter unchanged.
struct Condition
{
    QString key;
    QString op;
    QString criteria;
};

// The type says how the conditions combine: anySmartViewType needs one to hold, allSmartViewType
// all of them. Views are appended, so the order of the calls in make() is their order in the
// document.
void addSmartView(QLRYprojectDocument &document, const QString &name, const QString &sourceName, const QString &type,
                  const QVector<Condition> &conditions)
{
    auto source = document.containerWithDisplayName(sourceName);
    // A source name that matches no container leaves the view out without an error, so the names
    // passed in make() must follow any renaming of the built-in views.
    if (!source)
        return;
    auto view = QLRYcustomObjectContainer::initWithDocument(&document);
    view->setDisplayName(name);
    view->setIsFilterSet(true);
    view->setSourceContainer(source);
    view->setSmartViewType(type);
    ListRef filters = List::make();
    for (const Condition &condition : conditions) {
        auto filter = std::make_shared<QLRYfilter>();
        filter->setPropertyName(condition.key);
        filter->setOp(condition.op);
        filter->setCriteria(condition.criteria);
        filters->append(Value(filter));
    }
    view->setFilters(filters);
    // Inserting at the current count appends. The view is complete by now, with source, type and
    // filters set.
    document.insertObjectInCustomObjectsAtIndex(Value(view), document.countOfCustomObjects());
}

// Removes the first container with exactly this display name; without a match the document stays
// as it was.
void removeView(QLRYprojectDocument &document, const QString &name)
{
    for (int i = 0; i < document.countOfCustomObjects(); ++i) {
        auto view = document.objectInCustomObjectsAtIndex(i).as<QLRYcustomObjectContainer>();
        if (view && view->displayName().toString() == name) {
            document.removeObjectFromCustomObjectsAtIndex(i);
            // Returning at once matters, since the removal shifts the later objects down by one
            // index.
            return;
        }
    }
}

// These strings are built during static initialisation, so make() must not be called from another
// file's static initialiser, where they may still be empty.
const QString status = QStringLiteral("status");
const QString tags = QStringLiteral("tags");
} // namespace

// The order here is the order in which writeAll() writes the files.
QStringList names()
{
    return {QStringLiteral("Novel"), QStringLiteral("Short Story")};
}

std::shared_ptr<QLRYprojectDocument> make(const QString &name)
{
    auto document = std::make_shared<QLRYprojectDocument>();
    document->setWritesBackups(false);
    // The match is exact and respects case, so "novel" gives no document.
    if (name == QLatin1String("Novel")) {
        // The seven built-in views, then the smart views a novelist reaches for first.
        addSmartView(*document, QStringLiteral("Drafts in progress"), QStringLiteral("Chapters"), anySmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("First Draft")},
                      {status, QLRYisOperator, QStringLiteral("Second Draft")}});
        addSmartView(*document, QStringLiteral("Finished chapters"), QStringLiteral("Chapters"), allSmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("Final")}});
        addSmartView(*document, QStringLiteral("Main characters"), QStringLiteral("Characters"), allSmartViewType,
                     {{tags, QLRYcontainsOperator, QStringLiteral("main")}});
        addSmartView(*document, QStringLiteral("Scene ideas"), QStringLiteral("Scenes"), allSmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("Idea")}});
        addSmartView(*document, QStringLiteral("Open tasks"), QStringLiteral("Tasks"), allSmartViewType,
                     {{status, QLRYisNotOperator, QStringLiteral("Final")}});
        addSmartView(*document, QStringLiteral("Out on submission"), QStringLiteral("Submissions"), allSmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("Submitted")}});
        return document;
    }
    if (name == QLatin1String("Short Story")) {
        // A short story needs no research shelf of its own; notes go with the scenes.
        removeView(*document, QStringLiteral("Research"));
        // Drafts are drawn from the scenes here, not from the chapters as in "Novel".
        addSmartView(*document, QStringLiteral("Drafts in progress"), QStringLiteral("Scenes"), anySmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("First Draft")},
                      {status, QLRYisOperator, QStringLiteral("Second Draft")}});
        addSmartView(*document, QStringLiteral("Out on submission"), QStringLiteral("Submissions"), allSmartViewType,
                     {{status, QLRYisOperator, QStringLiteral("Submitted")}});
        return document;
    }
    return nullptr;
}

Result<QByteArray> data(const QString &name)
{
    auto document = make(name);
    // The null document of an unknown name becomes an error here; errors from writing the
    // document's data pass through as they are.
    if (!document)
        return Error{QStringLiteral("Quillory templates"), 7, QStringLiteral("There is no template named “%1”.").arg(name)};
    return document->dataOfType(QLRYprojectDocument::projectType);
}

// Stops at the first failure. Templates written before it stay in the folder, so a failed run can
// leave a mix of new and old files.
Result<void> writeAll(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return Error{QStringLiteral("Quillory templates"), 3, QStringLiteral("“%1” could not be created.").arg(folder)};
    for (const QString &name : names()) {
        Result<QByteArray> bytes = data(name);
        if (!bytes)
            return bytes.error();
        QSaveFile file(QDir(folder).filePath(name + QStringLiteral(".quilloryproj")));
        // Each step runs only if the one before it succeeded. An existing template is replaced
        // only by commit(); on an earlier failure the QSaveFile drops its temporary file when it
        // goes out of scope.
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.flush() || !file.commit())
            return Error{QStringLiteral("Quillory templates"), 8,
                         QStringLiteral("“%1” could not be written: %2").arg(file.fileName(), file.errorString())};
    }
    return {};
}

} // namespace QLRYdefaultTemplates
