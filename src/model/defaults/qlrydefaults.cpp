/*
 * Sets up the defaults the model runs on and gives typed access to some of them. Set-up publishes
 * the named transformers, installs a map of initial values on the shared defaults controller, then
 * gives the chapter text storage two lookups, one for status colours and one for the editor font.
 * Colours, the font and the paragraph style go into that map as archived bytes, and the two editor
 * getters decode them again behind a cache. Set-up has to run before code that relies on the
 * initial values or on the transformer names. The status list conversion works on the stored
 * defaults and is a separate call that set-up does not make.
 */
#include "model/defaults/qlrydefaults.h"

#include "model/defaults/cacheddefault.h"
#include "model/defaults/colorforcolorname.h"
#include "model/defaults/modelresources.h"
#include "model/defaults/settingarchive.h"
#include "model/filtering/propertylistcoding.h"
#include "model/filtering/qlrydisplaynameforfilteringkeyvaluetransformer.h"
#include "model/text/zwwordcountingtextstorage.h"
#include "model/transformers/nsnumberaspercentagevaluetransformer.h"
#include "model/transformers/qlryhttpvaluetransformer.h"
#include "model/transformers/qlryinchestopointstransformer.h"
#include "model/transformers/qlrylocalizingvaluetransformer.h"
#include "model/transformers/qlrylowercasetransformer.h"
#include "model/transformers/qlrymailtovaluetransformer.h"
#include "platform/dictionary.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "platform/valuetransformer.h"

#include <QColor>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using qlry::Value;

namespace {

// Set as the last step of initialize, so isInitialized still answers false while set-up is
// running.
bool s_initialized = false;

// Shared by initialValues and convertStatusList so that both address the same default. The status
// colours read their entries under this name too, so it must not change on its own.
const QString StatusListKey = QStringLiteral("statusList");

using TransformerFactory = std::function<std::shared_ptr<qlry::ValueTransformer>()>;

// The single source of transformer names: valueTransformerNames and registerValueTransformers both
// walk it, so a row added here reaches both. It is a vector because the order of the rows is the
// order of registration. Being a local static it is built on first use, whatever the order in
// which other static objects are constructed. Rows hold factories, not instances, so nothing is
// constructed until registration.
const std::vector<std::pair<QString, TransformerFactory>> &transformerTable()
{
    static const std::vector<std::pair<QString, TransformerFactory>> table = {
            {QStringLiteral("numberAsPercentTransformer"),
             [] { return std::make_shared<NSNumberAsPercentageValueTransformer>(); }},
            {QStringLiteral("filteringKeysToDisplayNameTransformer"),
             [] { return std::make_shared<QLRYdisplayNameForFilteringKeyValueTransformer>(); }},
            {QStringLiteral("QLRYlocalizingValueTransformer"),
             [] { return std::make_shared<QLRYlocalizingValueTransformer>(); }},
            {QStringLiteral("httpTransformerName"), [] { return std::make_shared<QLRYhttpValueTransformer>(); }},
            {QStringLiteral("mailtoTransformerName"), [] { return std::make_shared<QLRYmailtoValueTransformer>(); }},
            {QStringLiteral("lowercaseTransformerName"), [] { return std::make_shared<QLRYlowercaseTransformer>(); }},
            {QStringLiteral("pointsToInchesTransformer"),
             [] { return std::make_shared<QLRYInchesToPointsTransformer>(); }},
    };
    return table;
}

} // namespace

void QLRYdefaults::initialize()
{
    // The guard covers all the steps together, so the lookups and initial values are not installed
    // a second time.
    if (s_initialized)
        return;
    registerValueTransformers();
    qlry::UserDefaultsController::shared()->setInitialValues(initialValues());
    // Chapter text shows status marks in the status colours and runs without a font in the
    // user's editor font.
    ZWWordCountingTextStorage::setStatusColorLookup(&ColorForColorName::statusColorLookup);
    // The lookup calls the getter each time it is asked, instead of capturing a font now, so a
    // font the user picks later is found through the cache.
    ZWWordCountingTextStorage::setDefaultFontLookup([] { return editorDefaultFont().toFont(); });
    // A missing table does not stop set-up: the failure is logged and the flag below is still set,
    // so a later call does not try the table again.
    if (!loadModelResources())
        qlry::systemLog(QStringLiteral("Could not load the localisation table."));
    s_initialized = true;
}

namespace {
// Reads the default through the shared controller, takes its bytes and decodes them. Empty or
// undecodable bytes come back as nothing, so callers must be ready for a value that holds no font
// or style.
Value decodedDefault(const QString &key)
{
    return unarchiveSettingValue(qlry::UserDefaultsController::shared()->values()->valueForKey(key).toData());
}
} // namespace

Value QLRYdefaults::editorDefaultFont()
{
    // The cache is created on the first call and keeps the reader, not just a value, so that it
    // can decode again after the defaults have changed.
    static CachedDefault<Value> font([] { return decodedDefault(QStringLiteral("editorDefaultFont")); });
    return font.value();
}

Value QLRYdefaults::editorDefaultParagraphStyle()
{
    // A cache of its own, because each one holds the result of one reader and therefore of one
    // key.
    static CachedDefault<Value> style([] { return decodedDefault(QStringLiteral("editorDefaultParagraphStyle")); });
    return style.value();
}

bool QLRYdefaults::isInitialized()
{
    return s_initialized;
}

QStringList QLRYdefaults::valueTransformerNames()
{
    QStringList names;
    for (const auto &entry : transformerTable())
        names << entry.first;
    return names;
}

void QLRYdefaults::registerValueTransformers()
{
    // Each call makes new instances through the factories, so two rounds of registration share no
    // transformer object.
    for (const auto &[name, make] : transformerTable())
        qlry::ValueTransformer::setValueTransformerForName(make(), name);
}

// Builds a new map on each call, reading the status list resource and archiving the colours again.
// The key strings are what stored settings are found under, so renaming one here separates users
// from the value they saved.
QMap<QString, Value> QLRYdefaults::initialValues()
{
    // Colours are archived before they enter the map because defaults hold plain data, not colour
    // objects. White and black are each used for more than one key.
    const Value white = archiveSettingValue(QColor::fromRgbF(1, 1, 1, 1));
    const Value black = archiveSettingValue(QColor::fromRgbF(0, 0, 0, 1));
    const Value blue = archiveSettingValue(QColor::fromRgbF(0, 0, 1, 1));

    QMap<QString, Value> v;
    v.insert(QStringLiteral("autoSaveTimeInterval"), 10);
    v.insert(QStringLiteral("fadeTransparency"), 0.5);
    v.insert(QStringLiteral("hideAnnotationsInFullscreen"), false);
    v.insert(QStringLiteral("progressMeterPlayCompletionSound"), true);
    v.insert(QStringLiteral("progressMeterCompletionSound"), QStringLiteral("Glass"));
    v.insert(QStringLiteral("progressMeterGoalUnits"), QStringLiteral("Words"));
    // Counted in the units named one line above, so the initial goal is 6000 words.
    v.insert(QStringLiteral("progressMeterGoal"), 6000);
    v.insert(QStringLiteral("quoteHandling"), QStringLiteral("Plain"));
    v.insert(QStringLiteral("editorDrawerEdge"), QStringLiteral("Left"));
    // This entry and the font below must be archived bytes, because decodedDefault asks for data
    // and unarchives it.
    v.insert(QStringLiteral("editorDefaultParagraphStyle"), defaultParagraphStyleAsData());
    v.insert(QStringLiteral("editorDefaultFont"), archiveSettingValue(qlry::Font{QStringLiteral("Courier"), 12.0}));
    v.insert(QStringLiteral("foregroundColor"), black);
    v.insert(QStringLiteral("backgroundColor"), white);
    v.insert(QStringLiteral("autoFullscreenMargin"), true);
    v.insert(QStringLiteral("fullScreenHorizontalMargin"), 0.1);
    v.insert(QStringLiteral("autohideFullscreenScrollbar"), true);
    v.insert(QStringLiteral("showFullscreenScrollbar"), true);
    v.insert(QStringLiteral("fullScreenZoom"), 1.4);
    v.insert(QStringLiteral("fullScreenForegroundColor"), white);
    v.insert(QStringLiteral("fullScreenBackgroundColor"), blue);
    // Full screen keeps the line being typed at the middle of the screen.
    v.insert(QStringLiteral("fullScreenTypewriterScrolling"), false);
    // Full screen shows the words, the goal's progress and the time on a line at its foot.
    v.insert(QStringLiteral("fullScreenShowStatusLine"), false);
    v.insert(QStringLiteral("sortBookmarks"), true);
    v.insert(QStringLiteral("authorName"), QString(QLatin1String("")));
    v.insert(QStringLiteral("printName"), false);
    v.insert(QStringLiteral("printPageNums"), true);
    v.insert(QStringLiteral("printTitle"), false);
    v.insert(QStringLiteral("autoSpellCheck"), true);
    // The spelling language: empty for the writer's locale (when installed), else English.
    v.insert(QStringLiteral("spellCheckLanguage"), QString(QLatin1String("")));
    v.insert(QStringLiteral("showRuler"), true);
    v.insert(QStringLiteral("defaultTemplate"), QStringLiteral("Novel"));
    // Goes in as a list of entries, not as archived data; convertStatusList reads it back with
    // toList.
    v.insert(StatusListKey, defaultStatusList());
    v.insert(QStringLiteral("drawerEdge"), QStringLiteral("Right"));
    v.insert(QStringLiteral("tutorialHasRun"), false);
    v.insert(QStringLiteral("backupToDotMac"), false);
    // The tilde is stored as written; nothing here expands it to the home folder.
    v.insert(QStringLiteral("backupDestination"), QStringLiteral("~/Quillory Backups/"));
    v.insert(QStringLiteral("saveBinary"), false);
    v.insert(QStringLiteral("sortStatus"), false);
    v.insert(QStringLiteral("sortActors"), false);
    v.insert(QStringLiteral("sortChapters"), false);
    v.insert(QStringLiteral("sortDates"), true);
    v.insert(QStringLiteral("lastChapterAtStartup"), true);
    v.insert(QStringLiteral("lastDocAtStartup"), true);
    v.insert(QStringLiteral("untitledAtStartup"), false);
    return v;
}

qlry::ListRef QLRYdefaults::defaultStatusList()
{
    const qlry::Result<Value> contents
            = PropertyListCoding::readFile(QStringLiteral(":/model/defaultStatusList.plist"));
    // Covers both a file that cannot be read and one whose root is something other than a list.
    // The caller gets an empty list instead of a null one, so the default stays a list either way.
    if (!contents || !contents->isList()) {
        qlry::systemLog(QStringLiteral("Could not read the default status list."));
        return qlry::List::make();
    }
    return contents->toList();
}

qlry::ParagraphStyle QLRYdefaults::defaultParagraphStyle()
{
    qlry::ParagraphStyle style;
    // Only the first line of a paragraph is indented, by 28. The 12 left after each paragraph
    // equals the size of the default Courier font, and a multiple of 1 leaves the line height as
    // the font gives it.
    style.firstLineHeadIndent = 28.0;
    style.paragraphSpacing = 12.0;
    style.lineHeightMultiple = 1.0;
    return style;
}

QByteArray QLRYdefaults::defaultParagraphStyleAsData()
{
    // Uses the same archive form that editorDefaultParagraphStyle decodes, so the initial style
    // comes back through that getter.
    return archiveSettingValue(defaultParagraphStyle());
}

// Turns a list such as "Draft", "Final" into two entries whose "name" is "Draft" and "Final".
// Entries made this way have no "color", so those statuses show no colour until one is chosen.
void QLRYdefaults::convertStatusList()
{
    const auto values = qlry::UserDefaultsController::shared()->values();
    const qlry::ListRef stored = values->valueForKey(StatusListKey).toList();
    // The result is built in a new list, so the stored one is not changed while it is being
    // walked.
    auto converted = qlry::List::make();
    if (stored && !stored->isEmpty()) {
        // The first element decides the form of the whole list; the others are not tested.
        if (stored->first().isString()) {
            for (const Value &name : *stored)
                converted->append(qlry::Dictionary::make({{QStringLiteral("name"), name}}));
        } else {
            for (const Value &entry : *stored) {
                const qlry::DictionaryRef d = entry.toDictionary();
                // Copying the dictionaries keeps the written entries separate from the stored
                // ones. An element that is no dictionary is passed on as it is, so nothing drops
                // out of the list.
                converted->append(d ? Value(d->copy()) : entry);
            }
        }
    }
    // Runs in every case, so after the call the key holds a list even if it held nothing before.
    values->setValueForKey(converted, StatusListKey);
}
