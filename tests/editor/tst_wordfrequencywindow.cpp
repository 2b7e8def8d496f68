// The word frequency window as a writer uses it: the table of a small text counted by hand,
// the filter typed into its field, a word found by Return and by a double click.

#include "editor/textutilities/qlrywordfrequencycontroller.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

namespace {

// Reads the model that the table shows, so the rows come in the current sort order and with the
// filter applied, each as a word and its count, such as "cat 2".
QStringList rows(const QTableView *table)
{
    QStringList out;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, 0).data().toString() + QLatin1Char(' ') + model->index(row, 1).data().toString());
    return out;
}

// Gives -1 when no row is selected, as in an empty table.
int selectedRow(const QTableView *table)
{
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// The window over two chapter texts, shown, with the words asked for recorded.
struct Window
{
    QWidget owner;
    QStringList found;
    // A QPointer, because the controller can be deleted while this struct is still there; it then
    // reads as null instead of dangling.
    QPointer<QLRYwordFrequencyController> controller;

    explicit Window(const QStringList &texts = {QStringLiteral("The cat sat on the mat. THE END."), QStringLiteral("“The cat.”")})
    {
        owner.show();
        // The callback holds on to this struct, so a Window has to stay where it was made.
        controller = QLRYwordFrequencyController::showForWindow(&owner, texts, QStringLiteral("Two Chapters"),
                                                                [this](const QString &word) { found.append(word); });
    }
    QTableView *table() const { return controller->table(); }
};

} // namespace

// Every test opens the window on its own owner, works on it with keys or the mouse, and reads the
// table back through rows() and selectedRow(), or the words that the callback put into found.
class TestWordFrequencyWindow : public QObject
{
    Q_OBJECT

private slots:
    void tableOfASmallTextByHand();
    void filterTypedIntoTheField();
    void wordsFoundByReturnAndDoubleClick();
    void columnsSortByTheirHeader();
    void textWithoutWords();
    void oneWindowAtATime();
};

void TestWordFrequencyWindow::tableOfASmallTextByHand()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.controller->window()));
    // the: 4, cat: 2, and end, mat, on, sat once each, in the order of their letters.
    QCOMPARE(rows(w.table()), (QStringList{"the 4", "cat 2", "end 1", "mat 1", "on 1", "sat 1"}));
    // The first row is selected from the start, so Return has a word to look for right away.
    QCOMPARE(selectedRow(w.table()), 0);
    // The first text has 8 words and the second 2. Capitals and punctuation make no difference, so
    // "The", "the" and "THE" are one word, counted 3 times there and once here.
    QCOMPARE(w.controller->summaryLabel()->text(), QStringLiteral("10 words, 6 different"));
    QCOMPARE(w.controller->window()->windowTitle(), QStringLiteral("Word Frequency — Two Chapters"));
    QVERIFY(w.table()->hasFocus());
}

void TestWordFrequencyWindow::filterTypedIntoTheField()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.controller->window()));
    // The field comes just before the table in the tab order.
    QTest::keyClick(w.table(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.controller->filterField()->hasFocus());
    // Matches anywhere in a word and in either case: "AT" keeps "cat", "mat" and "sat".
    QTest::keyClicks(w.controller->filterField(), QStringLiteral("AT"));
    QCOMPARE(rows(w.table()), (QStringList{"cat 2", "mat 1", "sat 1"}));
    QCOMPARE(selectedRow(w.table()), 0);
    QTest::keyClicks(w.controller->filterField(), QStringLiteral("x"));
    QVERIFY(rows(w.table()).isEmpty());
    // With no row left the selection must be gone too, and not stay on a hidden row.
    QCOMPARE(selectedRow(w.table()), -1);
    // Three times, for "A", "T" and "x"; the empty field then shows all six words again.
    QTest::keyClick(w.controller->filterField(), Qt::Key_Backspace);
    QTest::keyClick(w.controller->filterField(), Qt::Key_Backspace);
    QTest::keyClick(w.controller->filterField(), Qt::Key_Backspace);
    QCOMPARE(rows(w.table()).size(), 6);
}

void TestWordFrequencyWindow::wordsFoundByReturnAndDoubleClick()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.controller->window()));
    // From the first row down to the second, which is "cat".
    QTest::keyClick(w.table(), Qt::Key_Down);
    QTest::keyClick(w.table(), Qt::Key_Return);
    QCOMPARE(w.found, QStringList{"cat"});
    // The rectangle is in the coordinates of the table's viewport, so the clicks go there and not
    // to the table itself.
    const QRect third = w.table()->visualRect(w.table()->model()->index(2, 0));
    QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    QTest::mouseDClick(w.table()->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    // "end" is there once, so the single click before the double click selects the row without
    // looking for the word.
    QCOMPARE(w.found, (QStringList{"cat", "end"}));
    // Return on the row the click selected finds it again (the next occurrence, for the finder).
    QTest::keyClick(w.table(), Qt::Key_Enter);
    QCOMPARE(w.found, (QStringList{"cat", "end", "end"}));
}

void TestWordFrequencyWindow::columnsSortByTheirHeader()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.controller->window()));
    QHeaderView *header = w.table()->horizontalHeader();
    const auto clickSection = [&](int section) {
        // The middle of the section, away from its edges, where a press could resize the column
        // instead of sorting it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
    };
    clickSection(0);
    const QStringList byWord = rows(w.table());
    QStringList sorted = byWord;
    std::sort(sorted.begin(), sorted.end());
    // The header tells which way the click sorted, so the test holds for either direction.
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(byWord, sorted);
    // Back to the most frequent first.
    clickSection(1);
    // Clicking the column that is already sorted turns its order round, so a second click is
    // needed only if the first gave the smallest counts first.
    if (header->sortIndicatorOrder() == Qt::AscendingOrder)
        clickSection(1);
    QCOMPARE(rows(w.table()).first(), QStringLiteral("the 4"));
}

void TestWordFrequencyWindow::textWithoutWords()
{
    // Only spaces and punctuation, none of which may be counted as a word.
    Window w({QStringLiteral(" — … !? * “ ” ")});
    QVERIFY(QTest::qWaitForWindowActive(w.controller->window()));
    QVERIFY(rows(w.table()).isEmpty());
    QCOMPARE(selectedRow(w.table()), -1);
    QTest::keyClick(w.table(), Qt::Key_Return);
    QVERIFY(w.found.isEmpty());
    QCOMPARE(w.controller->summaryLabel()->text(), QStringLiteral("0 words, 0 different"));
}

void TestWordFrequencyWindow::oneWindowAtATime()
{
    Window w;
    QPointer<QWidget> first = w.controller->window();
    auto *second = QLRYwordFrequencyController::showForWindow(&w.owner, {QStringLiteral("Once more")}, QStringLiteral("Once"), {});
    // The earlier window is deleted by the time the call returns, without waiting for the event
    // loop.
    QVERIFY(!first);
    QCOMPARE(QLRYwordFrequencyController::shownForWindow(&w.owner), second);
    // Both words occur once, so they come in the order of their letters and not of the text.
    QCOMPARE(rows(second->table()), (QStringList{"more 1", "once 1"}));
    // Escape closes it, and that ends it.
    QPointer<QLRYwordFrequencyController> closed = second;
    QVERIFY(QTest::qWaitForWindowActive(second->window()));
    QTest::keyClick(second->table(), Qt::Key_Escape);
    // A deferred deletion waits for the event loop, which a test does not run by itself, so it is
    // delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    QCOMPARE(QLRYwordFrequencyController::shownForWindow(&w.owner), nullptr);
}

QTEST_MAIN(TestWordFrequencyWindow)
#include "tst_wordfrequencywindow.moc"
