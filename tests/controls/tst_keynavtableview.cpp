// The keyboard-navigating table, used as a writer does: keys to the focused table of a shown
// window; and the status tints it draws under its rows.
#include "controls/qlrykeynavtableview.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/modelconstants.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/notificationcenter.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using qlry::Value;

namespace {

// Stores the statuses as dictionaries with "name" and "color" under the key "statusList". The test
// that changes a colour while a table is shown also posts QLRYstatusListChangedNotification
// afterwards.
void setStatusList(const QList<QPair<QString, QString>> &entries)
{
    qlry::ValueList list;
    for (const auto &[name, color] : entries)
        list.append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(name)},
                                                  {QStringLiteral("color"), Value(color)}})));
    qlry::UserDefaultsController::shared()->values()->setValueForKey(qlry::List::make(list),
                                                                    QStringLiteral("statusList"));
}

// A shown table with one row for each given status. Column 0 holds the text "Item n" and the
// status under StatusRole. Column 1 is left empty on purpose, so that a pixel from it shows the
// tint or the selection and never a letter.
struct Window
{
    QWidget window;
    QStandardItemModel model;
    // The layout makes the table a child of the window, which deletes it. The model is declared
    // after the window and so is destroyed before the table; Qt's views cope with losing their
    // model.
    QLRYkeyNavTableView *table = new QLRYkeyNavTableView;

    explicit Window(const QStringList &statuses)
    {
        for (int i = 0; i < statuses.size(); ++i) {
            auto *item = new QStandardItem(QStringLiteral("Item %1").arg(i));
            item->setData(statuses[i], QLRYkeyNavTableView::StatusRole);
            model.appendRow({item, new QStandardItem(QString())});
        }
        table->setModel(&model);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(table);
        window.resize(400, 300);
        window.show();
        table->setFocus();
    }
    bool shown() { return QTest::qWaitForWindowExposed(&window); }
    // Gives the row when exactly one is selected and a negative number otherwise: -1 for none, -3
    // for two. A wrong number of selected rows can therefore never pass for a row, and the failure
    // message tells how many there were.
    int selected() const
    {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -rows.size() - 1;
    }
    QColor pixelInRow(int row)
    {
        // Near the middle of the row and to the right of its text.
        const QImage image = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(model.index(row, 1));
        return image.pixelColor(cell.center());
    }
};

} // namespace

class TestKeyNavTableView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // setStatusList() writes to the user defaults too, so these have to be in the temporary
        // directory before a test runs.
        qlry::UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults.json")));
        QLRYdefaults::initialize();
    }

    // Each row reads as a small story. "down" has four rows with row 1 selected; the Down key
    // without modifiers, in a table that allows new rows, leaves row 2 selected and sends no
    // signal. keys() counts both signals every time, so a row that names one also checks that the
    // other stays silent.
    void keys_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("start"); // -1: nothing selected
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("newRows");
        QTest::addColumn<int>("selected"); // afterwards
        QTest::addColumn<QString>("signal"); // "delete", "add" or ""

        const int none = Qt::NoModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("down") << 4 << 1 << int(Qt::Key_Down) << none << true << 2 << "";
        QTest::newRow("up") << 4 << 2 << int(Qt::Key_Up) << none << true << 1 << "";
        QTest::newRow("down on the last row keeps it") << 4 << 3 << int(Qt::Key_Down) << none << true << 3 << "";
        QTest::newRow("up on the first row keeps it") << 4 << 0 << int(Qt::Key_Up) << none << true << 0 << "";
        QTest::newRow("home") << 4 << 2 << int(Qt::Key_Home) << none << true << 0 << "";
        QTest::newRow("end") << 4 << 1 << int(Qt::Key_End) << none << true << 3 << "";
        // The table only asks for the deletion. Row 2 is still there and still selected
        // afterwards, and taking it out of the model is up to whoever receives the signal.
        QTest::newRow("delete") << 4 << 2 << int(Qt::Key_Delete) << none << true << 2 << "delete";
        QTest::newRow("backspace") << 4 << 1 << int(Qt::Key_Backspace) << none << true << 1 << "delete";
        QTest::newRow("other keys ignored") << 4 << 1 << int(Qt::Key_A) << none << true << 1 << "";
        QTest::newRow("option-return adds a row") << 4 << 1 << int(Qt::Key_Return) << alt << true << 1 << "add";
        QTest::newRow("option-enter adds a row") << 4 << 1 << int(Qt::Key_Enter) << alt << true << 1 << "add";
        // Without any rows there is nothing to select, so the request for a new row must not
        // depend on a selection.
        QTest::newRow("option-return in an empty table") << 0 << -1 << int(Qt::Key_Return) << alt << true << -1 << "add";
        // With Option held, Down must not move the selection either: row 1 stays.
        QTest::newRow("option with another key ignored") << 4 << 1 << int(Qt::Key_Down) << alt << true << 1 << "";
        QTest::newRow("list view: option-return does nothing") << 4 << 1 << int(Qt::Key_Return) << alt << false << 1 << "";
        QTest::newRow("nothing selected: delete does nothing") << 4 << -1 << int(Qt::Key_Delete) << none << true << -1 << "";
    }
    void keys()
    {
        QFETCH(int, rows);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, newRows);
        QFETCH(int, selected);
        QFETCH(QString, signal);
        QStringList statuses;
        for (int i = 0; i < rows; ++i)
            statuses << QString();
        Window w(statuses);
        QVERIFY(w.shown());
        w.table->setAllowsNewRows(newRows);
        // Row -1 stands for no selection. It is cleared explicitly so that the outcome doesn't
        // depend on what the table selects when it is shown or gets the focus.
        if (start >= 0)
            w.table->selectRowAlone(start);
        else
            w.table->clearSelection();
        // The spies are made after the selection is set up, so they count only what the key
        // causes.
        QSignalSpy deleted(w.table, &QLRYkeyNavTableView::deleteRowRequested);
        QSignalSpy added(w.table, &QLRYkeyNavTableView::addNewRowRequested);

        // The key goes to the widget that has the focus, as a real one would, so the test also
        // depends on the table having taken it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.selected(), selected);
        QCOMPARE(deleted.count(), signal == "delete" ? 1 : 0);
        // The first argument of the first signal is the row to delete. It is read only in the rows
        // that expect a signal, since the spy is empty in the others.
        if (signal == "delete")
            QCOMPARE(deleted.first().first().toInt(), start);
        QCOMPARE(added.count(), signal == "add" ? 1 : 0);
    }

    void returnEditsTheFirstColumnAndReturnEndsOnTheSameRow()
    {
        Window w({QString(), QString(), QString()});
        QVERIFY(w.shown());
        w.table->selectRowAlone(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Opening an editor moves the focus into it, which is how the test gets hold of it.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(w.table->currentIndex(), w.model.index(1, 0));
        // Nothing may be selected in the editor, or the first typed character would replace "Item
        // 1" instead of adding to it.
        QVERIFY(!editor->hasSelectedText());
        QTest::keyClicks(editor, QStringLiteral(" renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegates commit on Return through a queued call, so the new text arrives only
        // after the event loop has run. The checks of focus and selection have to come after this
        // wait.
        QTRY_COMPARE(w.model.index(1, 0).data().toString(), QStringLiteral("Item 1 renamed"));
        QCOMPARE(QApplication::focusWidget(), w.table);
        QCOMPARE(w.selected(), 1);
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    }

    void aMoveScrollsTheRowIntoView()
    {
        // Sixty rows are far more than a window 300 pixels high can show, so End can't reach the
        // last one without scrolling. The check asks for the whole cell to be inside the viewport,
        // not just a part of it.
        Window w(QStringList(60, QString()));
        QVERIFY(w.shown());
        w.table->selectRowAlone(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QVERIFY(w.table->viewport()->rect().contains(w.table->visualRect(w.model.index(59, 0))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QVERIFY(w.table->viewport()->rect().contains(w.table->visualRect(w.model.index(0, 0))));
    }

    void rowsAreTintedWithTheirStatusColour()
    {
        setStatusList({{"Draft", "Red"}, {"Revised", "Blue"}, {"Plain", ""}, {"Odd", "Mauve"}});
        Window w({"Draft", "Revised", "Plain", "Odd", "Unknown", "", "Draft"});
        QVERIFY(w.shown());
        w.table->selectRowAlone(6);
        const QColor base = w.table->palette().color(QPalette::Base);
        // Only the first two rows get a tint. "Plain" has an empty colour, "Odd" a colour name
        // that is not among the known ones, "Unknown" is not in the list and the next row has no
        // status; these four keep the plain background. Row 6 is selected and is checked
        // separately below.
        const QList<QColor> expected{QColor::fromRgbF(1.0f, 0.439f, 0.38f), QColor::fromRgbF(0.365f, 0.616f, 1.0f),
                                     base, base, base, base};
        for (int row = 0; row < expected.size(); ++row) {
            // Each channel may be off by 2, which allows for rounding when the colour is painted
            // and read back.
            const QColor pixel = w.pixelInRow(row);
            QVERIFY2(qAbs(pixel.red() - expected[row].red()) <= 2 && qAbs(pixel.green() - expected[row].green()) <= 2
                             && qAbs(pixel.blue() - expected[row].blue()) <= 2,
                     qPrintable(QStringLiteral("row %1: %2, expected %3")
                                        .arg(row)
                                        .arg(pixel.name(), expected[row].name())));
        }
        // A selected row shows the selection, not its tint.
        QVERIFY(w.pixelInRow(6) != expected[0]);
        // The band has fully rounded ends: the row's first pixel is not tinted.
        const QImage image = w.table->viewport()->grab().toImage();
        const QRect first = w.table->visualRect(w.model.index(0, 0));
        QCOMPARE(image.pixelColor(first.left(), first.top()), base);

        // The writer gives "Revised" another colour: the table draws it at once.
        setStatusList({{"Draft", "Red"}, {"Revised", "Green"}});
        qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYstatusListChangedNotification);
        // The green channel is enough to tell the two colours apart: it goes from about 157 for
        // Blue to about 242 for Green. A new picture is taken on each try, so a repaint that comes
        // a little later still counts.
        QTRY_COMPARE(w.pixelInRow(1).green(), QColor::fromRgbF(0.612f, 0.949f, 0.302f).green());
        QCOMPARE(w.table->tintForRow(1), QColor::fromRgbF(0.612f, 0.949f, 0.302f));
    }

    void rightClickSelectsTheRowUnderIt()
    {
        Window w({QString(), QString(), QString()});
        QVERIFY(w.shown());
        w.table->selectRowAlone(0);
        QSignalSpy menu(w.table, &QLRYkeyNavTableView::contextMenuRequested);
        const QPoint onRow2 = w.table->visualRect(w.model.index(2, 0)).center();
        // The event goes straight to the viewport, with its position in viewport coordinates, the
        // same ones visualRect() uses.
        QContextMenuEvent event(QContextMenuEvent::Mouse, onRow2, w.table->viewport()->mapToGlobal(onRow2));
        QApplication::sendEvent(w.table->viewport(), &event);
        QCOMPARE(w.selected(), 2);
        // Below the last row nothing is selected anew, and the menu still comes.
        const QPoint below3(5, w.table->viewport()->height() - 2);
        // Three rows end far above the bottom edge of the viewport, so a point two pixels from it
        // lies on no row.
        QContextMenuEvent below(QContextMenuEvent::Mouse, below3, w.table->viewport()->mapToGlobal(below3));
        QApplication::sendEvent(w.table->viewport(), &below);
        QCOMPARE(w.selected(), 2);
        // One signal for each of the two events, whether or not a row was hit.
        QCOMPARE(menu.count(), 2);
    }
};

QTEST_MAIN(TestKeyNavTableView)
#include "tst_keynavtableview.moc"
