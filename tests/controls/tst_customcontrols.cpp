// The smaller custom controls: drawing helpers, the colour pop-up, the gradient selection,
// the see-through list and the menu button.
#include "controls/qlrycolorpickerpopupbutton.h"
#include "controls/qlrydrawing.h"
#include "controls/qlrygradientselectiondelegate.h"
#include "controls/qlrylistview.h"
#include "controls/qlrymenubutton.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/userdefaults.h"

#include <QListView>
#include <QMenu>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

class TestCustomControls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The path has to be set before initialize(), so that the defaults are set up in a file of
        // the temporary directory and not in the settings of the person running the test.
        qlry::UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults.json")));
        QLRYdefaults::initialize();
    }

    void roundedRectCutsItsRadius()
    {
        // A radius of 50 doesn't fit a height of 20 and is cut to 10. The point (1, 1) is then
        // about 12.7 away from the centre of the end's arc at (10, 10), which puts it outside the
        // band.
        const QPainterPath band = QLRYdrawing::roundedRect(QRectF(0, 0, 100, 20), 50);
        QCOMPARE(band.boundingRect(), QRectF(0, 0, 100, 20));
        QVERIFY(!band.contains(QPointF(1, 1)));   // a fully rounded end
        QVERIFY(band.contains(QPointF(10, 10)));  // its middle
        QVERIFY(band.contains(QPointF(50, 1)));   // the straight edge
        const QPainterPath square = QLRYdrawing::roundedRect(QRectF(0, 0, 100, 20), 0);
        QVERIFY(square.contains(QPointF(0.5, 0.5)));
    }

    void colourComparison_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QColor(255, 0, 0) << QColor(255, 0, 0) << true;
        // QColor's own == also compares the colour space, so it would call these two different.
        // The helper has to bring both to one space first.
        QTest::newRow("other space, same colour") << QColor::fromHsv(0, 255, 255) << QColor(255, 0, 0) << true;
        QTest::newRow("different") << QColor(255, 0, 0) << QColor(254, 0, 0) << false;
        QTest::newRow("alpha counts") << QColor(255, 0, 0, 128) << QColor(255, 0, 0) << false;
        // Two default-made QColors are equal under ==, so this row holds only if validity is
        // tested separately.
        QTest::newRow("invalid equals nothing") << QColor() << QColor() << false;
    }
    void colourComparison()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(bool, equal);
        QCOMPARE(QLRYdrawing::isEqualToColor(a, b), equal);
    }

    void colourPopUpOffersTheStatusColours()
    {
        QLRYcolorpickerPopupButton popup;
        QStringList names;
        for (int i = 0; i < popup.count(); ++i)
            names << popup.itemData(i).toString();
        // The order matters as well as the names, because the checks below pick entries by index:
        // 6 is Gray.
        QCOMPARE(names, (QStringList{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
        QCOMPARE(popup.iconSize(), QSize(24, 14));
        QVERIFY(!popup.itemIcon(0).isNull());
        popup.setCurrentIndex(6);
        QCOMPARE(popup.representedColor(), QColor::fromRgbF(0.71f, 0.71f, 0.71f));
        // Names are matched with their case. "gray" is not in the table, and an unknown name gives
        // transparent, not an invalid colour.
        QCOMPARE(popup.colorForColorName(QStringLiteral("gray")), QColor(Qt::transparent));

        // A delegate's colour comes first; where it has none, the table's.
        popup.setColorForName([](const QString &name) {
            // An invalid QColor means "no colour of my own" and lets the table answer, as it does
            // for Blue below.
            return name == QLatin1String("Red") ? QColor(Qt::black) : QColor();
        });
        QCOMPARE(popup.colorForColorName(QStringLiteral("Red")), QColor(Qt::black));
        QCOMPARE(popup.colorForColorName(QStringLiteral("Blue")), QColor::fromRgbF(0.365f, 0.616f, 1.0f));
        int asked = 0;
        popup.setImageForName([&](const QString &, const QSize &size) {
            ++asked;
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::black);
            return image;
        });
        // Setting the function redraws the entries at once, with one request for each of the seven
        // names. The count is read before setInTable() changes the icon size, so it covers that
        // one pass only.
        QCOMPARE(asked, 7);
        popup.setInTable(true);
        QCOMPARE(popup.iconSize(), QSize(16, 8));
    }

    void gradientSelection()
    {
        const QImage active = QLRYgradientSelectionDelegate::selectionGradient(true);
        // The strip is one pixel wide because the colour changes only from top to bottom; rows 0
        // and 17 are its two ends.
        QCOMPARE(active.size(), QSize(1, 18));
        QCOMPARE(active.pixelColor(0, 0), QColor(0x3D, 0x7B, 0xDA));
        QCOMPARE(active.pixelColor(0, 17), QColor(0x1F, 0x5C, 0xCF));
        const QImage other = QLRYgradientSelectionDelegate::selectionGradient(false);
        QCOMPARE(other.size(), QSize(1, 25));
        QCOMPARE(other.pixelColor(0, 0), QColor(0x80, 0x80, 0x80, 0xE5));

        QWidget window;
        QStringListModel model({QStringLiteral("Characters"), QStringLiteral("Chapters")});
        auto *list = new QListView(&window);
        list->setModel(&model);
        list->setItemDelegate(new QLRYgradientSelectionDelegate(list));
        list->resize(200, 100);
        window.resize(200, 100);
        window.show();
        // The selection has one gradient for the active state and a grey one otherwise, and the
        // check below expects the blue one.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setCurrentIndex(model.index(1, 0));
        // The pixel is taken two in from the right end of the row, clear of the text at its left.
        const QRect row = list->visualRect(model.index(1, 0));
        const QColor pixel = list->viewport()->grab().toImage().pixelColor(row.right() - 2, row.center().y());
        // At 70 % over white the top colour comes to a red of about 119 and a blue of about 229,
        // the bottom one to about 98 and 221. The margin of 60 is well inside both, while a grey
        // selection, with equal red and blue, would fail.
        QVERIFY2(pixel.blue() > pixel.red() + 60, qPrintable(pixel.name())); // blue, at 70 % over white
    }

    void seeThroughListHasNoNewRowsNorTints()
    {
        QLRYlistView list;
        QVERIFY(!list.allowsNewRows());
        QVERIFY(!list.drawsStatusTint());
        // Both ways of getting a solid background are ruled out: the viewport filling itself, and
        // an opaque Base colour.
        QVERIFY(!list.viewport()->autoFillBackground());
        QCOMPARE(list.palette().color(QPalette::Base).alpha(), 0);
    }

    void menuButtonOpensItsMenuOnAPress()
    {
        QWidget window;
        auto *button = new QLRYmenuButton(QStringLiteral("Actions"), &window);
        QMenu menu;
        menu.addAction(QStringLiteral("Rename"));
        button->setMenu(&menu);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only a press is sent, with no release, so a button that waited for the full click would
        // fail here.
        QTest::mousePress(button, Qt::LeftButton);
        QTRY_VERIFY(menu.isVisible());
        // The menu's top left corner belongs on the button's bottom left corner, in screen
        // coordinates.
        QCOMPARE(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));
        menu.hide();
    }
};

QTEST_MAIN(TestCustomControls)
#include "tst_customcontrols.moc"
