/*
 * Checks the initial settings, their archived form, reads and writes through the shared
 * controller, the value transformers and the conversion of the status list. A read through the
 * controller's values gives the stored value if there is one and the initial value otherwise.
 * QLRYdefaults::initialize runs once, for the whole class, while init points the defaults at a new
 * store file before each test function and each data row. Initial values and transformers belong
 * to the process and outlive that switch, so a test that replaces them must put them back.
 */
#include "model/defaults/qlrydefaults.h"
#include "model/defaults/settingarchive.h"
#include "model/text/zwwordcountingtextstorage.h"
#include "platform/dictionary.h"
#include "platform/localization.h"
#include "platform/userdefaults.h"
#include "platform/valuetransformer.h"

#include <QTemporaryDir>
#include <QTest>

using qlry::Dictionary;
using qlry::List;
using qlry::UserDefaults;
using qlry::UserDefaultsController;
using qlry::Value;

class TestQLRYdefaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void initialValuesTable();
    void archivedSettings_data();
    void archivedSettings();
    void unarchivingRejectsOtherData();
    void readsThroughTheProxy();
    void defaultStatusListEntries();
    void installsTransformersInOrder();
    void installTwiceIsANoOp();
    void textStorageReadsTheEditorFont();
    void convertStatusList_data();
    void convertStatusList();
    void convertWithoutStoredListCopiesTheInitialOne();

private:
    QTemporaryDir m_dir;
    // Number of the last store file used; it is raised before use, so the first one is
    // defaults-1.json.
    int m_file = 0;
};

void TestQLRYdefaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    UserDefaults::setStandardPath(m_dir.filePath("defaults.json"));
    // Runs once only. The initial values it installs stay in force when init changes the store,
    // which is why the tests can expect them from an empty one.
    QLRYdefaults::initialize();
}

void TestQLRYdefaults::init()
{
    // A fresh store per test, so stored values never leak between them.
    UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults-%1.json").arg(++m_file)));
}

void TestQLRYdefaults::initialValuesTable()
{
    const QMap<QString, Value> v = QLRYdefaults::initialValues();
    // The 44 keys are all checked by name: 14 plain values, 11 switches that are on, 12 that are
    // off and the status list here, and 6 archived settings in archivedSettings. A new setting
    // changes this count and needs a check of its own.
    QCOMPARE(v.size(), 44);
    QCOMPARE(v.value("spellCheckLanguage"), Value(QString("")));
    QCOMPARE(v.value("autoSaveTimeInterval"), Value(10));
    QCOMPARE(v.value("fadeTransparency"), Value(0.5));
    QCOMPARE(v.value("progressMeterCompletionSound"), Value("Glass"));
    QCOMPARE(v.value("progressMeterGoalUnits"), Value("Words"));
    QCOMPARE(v.value("progressMeterGoal"), Value(6000));
    QCOMPARE(v.value("quoteHandling"), Value("Plain"));
    QCOMPARE(v.value("editorDrawerEdge"), Value("Left"));
    QCOMPARE(v.value("fullScreenHorizontalMargin"), Value(0.1));
    QCOMPARE(v.value("fullScreenZoom"), Value(1.4));
    QCOMPARE(v.value("authorName"), Value(QString("")));
    QCOMPARE(v.value("defaultTemplate"), Value("Novel"));
    QCOMPARE(v.value("drawerEdge"), Value("Right"));
    QCOMPARE(v.value("backupDestination"), Value("~/Quillory Backups/"));
    const QStringList yes = {"progressMeterPlayCompletionSound",
                             "autoFullscreenMargin",
                             "autohideFullscreenScrollbar",
                             "showFullscreenScrollbar",
                             "sortBookmarks",
                             "printPageNums",
                             "autoSpellCheck",
                             "showRuler",
                             "sortDates",
                             "lastChapterAtStartup",
                             "lastDocAtStartup"};
    const QStringList no = {"hideAnnotationsInFullscreen",
                            "printName",
                            "printTitle",
                            "tutorialHasRun",
                            "backupToDotMac",
                            "saveBinary",
                            "sortStatus",
                            "sortActors",
                            "sortChapters",
                            "untitledAtStartup",
                            "fullScreenTypewriterScrolling",
                            "fullScreenShowStatusLine"};
    for (const QString &k : yes)
        QVERIFY2(v.value(k).kind() == Value::Kind::Bool && v.value(k).toBool(), qPrintable(k));
    // The kind is tested as well as the truth, because a value of another type could also convert
    // to false and pass.
    for (const QString &k : no)
        QVERIFY2(v.value(k).kind() == Value::Kind::Bool && !v.value(k).toBool(), qPrintable(k));
    QCOMPARE(v.value("statusList"), Value(QLRYdefaults::defaultStatusList()));
}

void TestQLRYdefaults::archivedSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Value>("expected");
    QTest::newRow("font") << "editorDefaultFont" << Value(qlry::Font{"Courier", 12});
    QTest::newRow("foreground") << "foregroundColor" << Value(QColor::fromRgbF(0, 0, 0, 1));
    QTest::newRow("background") << "backgroundColor" << Value(QColor::fromRgbF(1, 1, 1, 1));
    QTest::newRow("full-screen text") << "fullScreenForegroundColor" << Value(QColor::fromRgbF(1, 1, 1, 1));
    QTest::newRow("full-screen background") << "fullScreenBackgroundColor" << Value(QColor::fromRgbF(0, 0, 1, 1));
    QTest::newRow("paragraph style") << "editorDefaultParagraphStyle" << Value(QLRYdefaults::defaultParagraphStyle());
}

void TestQLRYdefaults::archivedSettings()
{
    QFETCH(QString, key);
    QFETCH(Value, expected);
    const Value stored = QLRYdefaults::initialValues().value(key);
    // Fonts, colours and the paragraph style are held as archived bytes, so they are compared
    // after decoding. Code that sets one of these keys has to archive the value first.
    QCOMPARE(stored.kind(), Value::Kind::Data);
    QCOMPARE(unarchiveSettingValue(stored.toData()), expected);
}

void TestQLRYdefaults::unarchivingRejectsOtherData()
{
    QVERIFY(unarchiveSettingValue(QByteArray()).isNothing());
    // Long enough that the length alone can't be the ground for rejecting it.
    QVERIFY(unarchiveSettingValue("garbage that is long enough to read a header from").isNothing());
    QByteArray truncated = archiveSettingValue(QLRYdefaults::defaultParagraphStyle());
    // Cutting six bytes off the end leaves a real beginning, so the decoder must notice the
    // missing tail and return nothing instead of a half-filled style.
    truncated.chop(6);
    QVERIFY(unarchiveSettingValue(truncated).isNothing());

    const qlry::ParagraphStyle style = QLRYdefaults::defaultParagraphStyle();
    QCOMPARE(style.firstLineHeadIndent, 28.0);
    QCOMPARE(style.paragraphSpacing, 12.0);
    QCOMPARE(style.lineHeightMultiple, 1.0);
    // Compares bytes, so archiving the same style twice must give identical data.
    QCOMPARE(QLRYdefaults::defaultParagraphStyleAsData(), archiveSettingValue(style));
}

void TestQLRYdefaults::readsThroughTheProxy()
{
    auto values = UserDefaultsController::shared()->values();
    // Nothing is stored yet, so the 10 comes from the initial values.
    QCOMPARE(values->valueForKey("autoSaveTimeInterval"), Value(10));
    // A key with neither a stored nor an initial value reads as nothing.
    QVERIFY(values->valueForKey("debug").isNothing());

    values->setValueForKey(Value(3), "autoSaveTimeInterval");
    QCOMPARE(values->valueForKey("autoSaveTimeInterval"), Value(3));
    // Setting through the controller writes to the standard store, not just to the controller.
    QCOMPARE(UserDefaults::standard().objectForKey("autoSaveTimeInterval"), Value(3));
    // Initial values are never written to the store.
    QVERIFY(!UserDefaults::standard().contains("defaultTemplate"));

    // Afterwards the stored 3 no longer hides the initial 10.
    UserDefaultsController::shared()->revertToInitialValueForKey("autoSaveTimeInterval");
    QCOMPARE(values->valueForKey("autoSaveTimeInterval"), Value(10));
}

void TestQLRYdefaults::defaultStatusListEntries()
{
    const qlry::ListRef list = QLRYdefaults::defaultStatusList();
    // Guards the call to first() further down, which needs at least one entry.
    QVERIFY(list->count() >= 1);
    const QStringList colours = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    QStringList names;
    for (const Value &entry : *list) {
        const qlry::DictionaryRef d = entry.toDictionary();
        QVERIFY(d);
        QVERIFY(d->objectForKey("name").isString());
        // These are the seven names that the colour table knows; with any other, a status would be
        // shown without a visible colour.
        QVERIFY(colours.contains(d->objectForKey("color").toString()));
        names << d->objectForKey("name").toString();
    }
    // removeDuplicates returns how many names it removed, so 0 means that each name occurs once. A
    // lookup by name stops at the first match, so a second entry with the same name would never be
    // found.
    QCOMPARE(names.removeDuplicates(), 0);
    // Each call reads its own copy: changing one does not change the next.
    list->first().toDictionary()->setObjectForKey(Value("Changed"), "name");
    QVERIFY(QLRYdefaults::defaultStatusList()->first().toDictionary()->objectForKey("name") != Value("Changed"));
}

void TestQLRYdefaults::installsTransformersInOrder()
{
    const QStringList names = {"numberAsPercentTransformer",     "filteringKeysToDisplayNameTransformer",
                               "QLRYlocalizingValueTransformer", "httpTransformerName",
                               "mailtoTransformerName",          "lowercaseTransformerName",
                               "pointsToInchesTransformer"};
    QCOMPARE(QLRYdefaults::valueTransformerNames(), names);
    // Only the first seven registered names are compared, so transformers registered after these
    // don't disturb the test.
    QCOMPARE(qlry::ValueTransformer::valueTransformerNames().mid(0, 7), names);
    for (const QString &name : names)
        QVERIFY2(qlry::ValueTransformer::valueTransformerForName(name), qPrintable(name));
    QCOMPARE(qlry::ValueTransformer::valueTransformerForName("numberAsPercentTransformer")->transformedValue(0.5),
             Value("50%"));
    QCOMPARE(qlry::ValueTransformer::valueTransformerForName("filteringKeysToDisplayNameTransformer")
                     ->transformedValue("dateSubmitted"),
             Value("Date Submitted"));
    // The localisation table came with the install.
    QCOMPARE(qlry::localizedString("Insert"), QString("Insert"));
    // "Insert" translates to itself, so it can't show that a table was loaded. This key can: its
    // text must be neither empty nor the key handed back, and each of the two checks catches one
    // of those cases.
    QVERIFY(!qlry::localizedString("scene description", "").isEmpty());
    QVERIFY(qlry::localizedString("scene description", "") != "scene description");
}

void TestQLRYdefaults::installTwiceIsANoOp()
{
    QVERIFY(QLRYdefaults::isInitialized());
    auto controller = UserDefaultsController::shared();
    // Kept so that the real initial values can be put back at the end; they are shared by the
    // whole process and the later tests rely on them.
    const QMap<QString, Value> installed = controller->initialValues();
    // The 99 and the replacement transformer are markers. If the second initialize did its work
    // again, they would give way to 10 and the original transformer.
    controller->setInitialValues({{"autoSaveTimeInterval", Value(99)}});
    auto replacement = std::make_shared<qlry::ValueTransformer>();
    qlry::ValueTransformer::setValueTransformerForName(replacement, "httpTransformerName");

    QLRYdefaults::initialize();
    QCOMPARE(controller->values()->valueForKey("autoSaveTimeInterval"), Value(99));
    // Compares pointers, so it must be the very same object and not just an equal one.
    QCOMPARE(qlry::ValueTransformer::valueTransformerForName("httpTransformerName"), replacement);

    controller->setInitialValues(installed);
    // initialize does nothing the second time, so it can't restore the transformer.
    // registerValueTransformers has no such guard and registers anew, which replaces the marker.
    QLRYdefaults::registerValueTransformers();
    QVERIFY(qlry::ValueTransformer::valueTransformerForName("httpTransformerName") != replacement);
}

// The decoded font and paragraph style are kept between lookups; every change of the defaults
// (a new value, a value reverted, another store) shows at the next one.
void TestQLRYdefaults::textStorageReadsTheEditorFont()
{
    auto controller = UserDefaultsController::shared();
    QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (qlry::Font{"Courier", 12}));
    // The setting holds archived bytes, so the font is archived before it is stored.
    controller->values()->setValueForKey(archiveSettingValue(qlry::Font{"Palatino-Roman", 14}), "editorDefaultFont");
    QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (qlry::Font{"Palatino-Roman", 14}));
    QCOMPARE(QLRYdefaults::editorDefaultFont(), Value(qlry::Font{"Palatino-Roman", 14}));

    qlry::ParagraphStyle wide = QLRYdefaults::defaultParagraphStyle();
    // Read once before the change, so that a decoded style is already kept when the spacing goes
    // from 12 to 30. The next read has to notice the new value.
    QCOMPARE(QLRYdefaults::editorDefaultParagraphStyle(), Value(wide));
    wide.paragraphSpacing = 30;
    controller->values()->setValueForKey(archiveSettingValue(wide), "editorDefaultParagraphStyle");
    QCOMPARE(QLRYdefaults::editorDefaultParagraphStyle(), Value(wide));

    controller->revertToInitialValueForKey("editorDefaultFont");
    QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (qlry::Font{"Courier", 12}));

    // Stores a font other than the initial one just before the store is switched. Without it the
    // font would be Courier 12 before and after, and a stale value would go unnoticed.
    controller->values()->setValueForKey(archiveSettingValue(qlry::Font{"Optima", 11}), "editorDefaultFont");
    QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (qlry::Font{"Optima", 11}));
    UserDefaults::setStandardPath(m_dir.filePath("other.json"));
    QCOMPARE(ZWWordCountingTextStorage::defaultFont(), (qlry::Font{"Courier", 12}));
    // The style with spacing 30 was left in the previous store, so here the initial one with 12
    // must show again.
    QCOMPARE(QLRYdefaults::editorDefaultParagraphStyle(), Value(QLRYdefaults::defaultParagraphStyle()));
}

void TestQLRYdefaults::convertStatusList_data()
{
    QTest::addColumn<Value>("stored");
    QTest::addColumn<Value>("expected");
    const auto entry = [](const char *name, const char *color) {
        QMap<QString, Value> m{{"name", Value(name)}};
        // A null colour leaves the key out, and the converted entries must do the same.
        if (color)
            m.insert("color", Value(color));
        return Value(Dictionary::make(m));
    };
    // Each bare string becomes a dictionary with only a "name".
    QTest::newRow("plain names") << Value(List::make({Value("Idea"), Value("Draft"), Value("Done")}))
                                 << Value(List::make(
                                            {entry("Idea", nullptr), entry("Draft", nullptr), entry("Done", nullptr)}));
    // Entries already in the new form come through unchanged, so converting twice gives the same
    // list as converting once.
    QTest::newRow("entries") << Value(List::make({entry("Idea", "Red"), entry("Done", nullptr)}))
                             << Value(List::make({entry("Idea", "Red"), entry("Done", nullptr)}));
    QTest::newRow("empty") << Value(List::make()) << Value(List::make());
    // A value that isn't a list is replaced by an empty list; its text doesn't become an entry.
    QTest::newRow("not a list") << Value("Idea") << Value(List::make());
}

void TestQLRYdefaults::convertStatusList()
{
    QFETCH(Value, stored);
    QFETCH(Value, expected);
    auto values = UserDefaultsController::shared()->values();
    values->setValueForKey(stored, "statusList");
    QLRYdefaults::convertStatusList();
    QVERIFY(UserDefaults::standard().contains("statusList"));
    QCOMPARE(values->valueForKey("statusList"), expected);
}

void TestQLRYdefaults::convertWithoutStoredListCopiesTheInitialOne()
{
    auto controller = UserDefaultsController::shared();
    // Makes sure of the starting point: init has just switched to an empty store, so the
    // conversion finds only the initial list.
    QVERIFY(!UserDefaults::standard().contains("statusList"));
    QLRYdefaults::convertStatusList();
    QVERIFY(UserDefaults::standard().contains("statusList"));
    const Value initial = controller->initialValues().value("statusList");
    // The list now in the store must have the same content as the initial one.
    QCOMPARE(controller->values()->valueForKey("statusList"), initial);

    // Editing the stored copy leaves the initial list alone.
    controller->values()
            ->valueForKey("statusList")
            .toList()
            ->first()
            .toDictionary()
            ->setObjectForKey(Value("X"), "name");
    // The edit above changes a dictionary inside the stored list in place. If the conversion had
    // stored the initial entries themselves and not copies, "X" would show up in the initial list
    // too and differ from a freshly read default list.
    QCOMPARE(initial, Value(QLRYdefaults::defaultStatusList()));
}

QTEST_GUILESS_MAIN(TestQLRYdefaults)
#include "tst_qlrydefaults.moc"
