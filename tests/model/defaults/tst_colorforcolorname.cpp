/*
 * Checks the path from a status to a colour name to a colour, and the swatch images drawn from
 * colour names. Statuses are looked up in the "statusList" value of the shared defaults
 * controller, which the tests replace as they go. One temporary store serves the whole run, so a
 * list set by one test is still there in the next, and each test that looks up a status sets its
 * own list first. Two kinds of "no colour" are kept apart: an unknown colour name gives a
 * transparent colour, while a status without a colour name gives an invalid one.
 */
#include "model/defaults/colorforcolorname.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QTemporaryDir>
#include <QTest>

using qlry::Dictionary;
using qlry::List;
using qlry::Value;

class TestColorForColorName : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void colorTable_data();
    void colorTable();
    void colorNameForStatus_data();
    void colorNameForStatus();
    void colorNameWithoutAList();
    void changedListShowsAtTheNextLookup();
    void swatchOfEmptyNameIsClear();
    void swatchIsFilledAndOutlined();
    void swatchTakesTheRectangleSize();

private:
    QTemporaryDir m_dir;
};

void TestColorForColorName::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Must come before the first use of the shared defaults, so that the lists set below go to the
    // temporary folder and not to the user's own settings.
    qlry::UserDefaults::setStandardPath(m_dir.filePath("defaults.json"));
}

void TestColorForColorName::colorTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::newRow("Red") << "Red" << QColor::fromRgbF(1.0f, 0.439f, 0.38f);
    QTest::newRow("Orange") << "Orange" << QColor::fromRgbF(1.0f, 0.765f, 0.259f);
    QTest::newRow("Yellow") << "Yellow" << QColor::fromRgbF(0.91f, 0.957f, 0.278f);
    QTest::newRow("Green") << "Green" << QColor::fromRgbF(0.612f, 0.949f, 0.302f);
    QTest::newRow("Blue") << "Blue" << QColor::fromRgbF(0.365f, 0.616f, 1.0f);
    QTest::newRow("Purple") << "Purple" << QColor::fromRgbF(0.89f, 0.537f, 0.882f);
    QTest::newRow("Gray") << "Gray" << QColor::fromRgbF(0.71f, 0.71f, 0.71f);
    // Names match exactly, case and spelling included. A miss gives transparent, which is still a
    // valid QColor, with alpha 0.
    QTest::newRow("lower case") << "purple" << QColor(Qt::transparent);
    QTest::newRow("British spelling") << "Grey" << QColor(Qt::transparent);
    QTest::newRow("empty") << "" << QColor(Qt::transparent);
    QTest::newRow("null") << QString() << QColor(Qt::transparent);
}

void TestColorForColorName::colorTable()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    const QColor c = ColorForColorName::colorForColorName(name);
    QCOMPARE(c, color);
    QCOMPARE(c.alphaF(), color.alphaF());
    // The table builds its expected colours with fromRgbF too, so this row also checks plain
    // numbers. QColor keeps 16-bit channels: 0.89 is held as 58326 of 65535 and reads back as
    // about 0.889998, hence the rounding to thousandths, which gives 890.
    if (name == "Purple") {
        QCOMPARE(qRound(c.redF() * 1000), 890);
        QCOMPARE(qRound(c.greenF() * 1000), 537);
        QCOMPARE(qRound(c.blueF() * 1000), 882);
        QCOMPARE(c.alphaF(), 1.0f);
    }
}

void TestColorForColorName::colorNameForStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colorName");
    // The list below holds "Draft" twice, first with Red and then with Blue; the first entry wins.
    QTest::newRow("first of two") << "Draft"
                                  << "Red";
    QTest::newRow("single") << "Done"
                            << "Green";
    // A null name is expected both for a status that is listed without a colour and for one that
    // isn't listed.
    QTest::newRow("entry without colour") << "Idea" << QString();
    QTest::newRow("case differs") << "draft" << QString();
    QTest::newRow("missing") << "Published" << QString();
    QTest::newRow("no status") << QString() << QString();
}

void TestColorForColorName::colorNameForStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, colorName);
    const auto entry = [](const char *name, const char *color) {
        // With a null colour the "color" key is left out altogether, instead of being stored with
        // an empty value.
        QMap<QString, Value> m{{"name", Value(name)}};
        if (color)
            m.insert("color", Value(color));
        return Value(Dictionary::make(m));
    };
    qlry::UserDefaultsController::shared()->values()->setValueForKey(
            List::make({entry("Idea", nullptr), entry("Draft", "Red"), entry("Done", "Green"), entry("Draft", "Blue")}),
            "statusList");
    QCOMPARE(ColorForColorName::colorNameForStatus(status), colorName);
    const QColor shown = ColorForColorName::statusColorLookup(status);
    // Without a colour name the lookup must give an invalid colour. Passing the null name on to
    // colorForColorName would give a valid, transparent one.
    if (colorName.isNull())
        QVERIFY(!shown.isValid());
    else
        QCOMPARE(shown, ColorForColorName::colorForColorName(colorName));
}

void TestColorForColorName::colorNameWithoutAList()
{
    auto values = qlry::UserDefaultsController::shared()->values();
    values->setValueForKey(List::make(), "statusList");
    QVERIFY(ColorForColorName::colorNameForStatus("Draft").isNull());
    // A value of the wrong type has to behave like an empty list.
    values->setValueForKey(Value("not a list"), "statusList");
    QVERIFY(ColorForColorName::colorNameForStatus("Draft").isNull());
    QVERIFY(!ColorForColorName::statusColorLookup("Draft").isValid());
}

// The list is read once and kept; a new list, or a status recoloured in the preferences, shows
// at the next lookup.
void TestColorForColorName::changedListShowsAtTheNextLookup()
{
    auto values = qlry::UserDefaultsController::shared()->values();
    const auto list = [](const char *draftColor) {
        return Value(List::make({Value(Dictionary::make({{"name", Value("Draft")}, {"color", Value(draftColor)}}))}));
    };
    values->setValueForKey(list("Red"), "statusList");
    QCOMPARE(ColorForColorName::colorNameForStatus("Draft"), QStringLiteral("Red"));
    // Asked a second time with the list unchanged, so the kept list is used before it is replaced
    // below.
    QCOMPARE(ColorForColorName::colorNameForStatus("Draft"), QStringLiteral("Red"));
    values->setValueForKey(list("Blue"), "statusList");
    QCOMPARE(ColorForColorName::colorNameForStatus("Draft"), QStringLiteral("Blue"));
    QCOMPARE(ColorForColorName::statusColorLookup("Draft"), ColorForColorName::colorForColorName("Blue"));
    // Emptying the list must also drop the Blue found just before.
    values->setValueForKey(List::make(), "statusList");
    QVERIFY(!ColorForColorName::statusColorLookup("Draft").isValid());
}

void TestColorForColorName::swatchOfEmptyNameIsClear()
{
    const QImage image = ColorForColorName::imageForColorName("");
    // 20 by 14 is the size when no rectangle is passed.
    QCOMPARE(image.size(), QSize(20, 14));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
}

void TestColorForColorName::swatchIsFilledAndOutlined()
{
    const QImage image = ColorForColorName::imageForColorName("Blue");
    QCOMPARE(image.size(), QSize(20, 14));
    const QColor fill = ColorForColorName::colorForColorName("Blue");
    const QColor centre = image.pixelColor(10, 7);
    // One step of 255 is allowed for rounding to 8-bit pixels.
    QVERIFY(qAbs(centre.red() - fill.red()) <= 1 && qAbs(centre.blue() - fill.blue()) <= 1);
    // The ends are fully rounded: the corners stay clear.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The opposite corner: the last pixel of a 20 by 14 image is (19, 13).
    QCOMPARE(qAlpha(image.pixel(19, 13)), 0);
    // The outline on the long edge is the fill darkened by a quarter.
    const QColor shadow = ColorForColorName::shadowWithLevel(fill, 0.25);
    // The middle of the top row, well away from the rounded ends.
    const QColor edge = image.pixelColor(10, 0);
    // Blue's blue channel is 1.0, or 255 in the pixel. A quarter darker is 0.75, about 191, so a
    // full outline lies some 64 steps below the fill; asking for more than 20 leaves room for an
    // outline that covers the pixel only in part.
    QVERIFY2(edge.blue() < centre.blue() - 20, qPrintable(edge.name()));
    QVERIFY(qAbs(shadow.blueF() - 0.75f) < 0.01f);
    QCOMPARE(shadow.alphaF(), 1.0f);
}

void TestColorForColorName::swatchTakesTheRectangleSize()
{
    // Only the rectangle's size counts: its origin at (5, 5) adds nothing to the 40 by 10 image.
    QCOMPARE(ColorForColorName::imageForColorName("Red", QRectF(5, 5, 40, 10)).size(), QSize(40, 10));
    // A rectangle without width gives a null image, not an empty swatch.
    QVERIFY(ColorForColorName::imageForColorName("Red", QRectF(0, 0, 0, 10)).isNull());
    // An unknown name draws nothing visible either.
    const QImage unknown = ColorForColorName::imageForColorName("Teal");
    QCOMPARE(qAlpha(unknown.pixel(10, 7)), 0);
}

QTEST_GUILESS_MAIN(TestColorForColorName)
#include "tst_colorforcolorname.moc"
