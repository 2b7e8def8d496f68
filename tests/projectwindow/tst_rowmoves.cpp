/*
 * Checks that moving a set of rows to a target row yields the expected order and selection start.
 * Each data row feeds one run of the test, which applies the computed moves to a list of
 * characters, then derives the selection start separately.
 */
#include "projectwindow/qlryrowmoves.h"

#include <QTest>

class TestRowMoves : public QObject
{
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void indexSetFromRows();
};

void TestRowMoves::moves_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QVector<int>>("indexes");
    // Target is an insertion point in the original numbering, so 5 means after the last of five
    // rows.
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("selectionStart");

    QTest::newRow("two rows up to the top") << "ABCDE" << QVector<int>{1, 3} << 0 << "BDACE" << 0;
    QTest::newRow("two rows down") << "ABCDE" << QVector<int>{0, 1} << 4 << "CDABE" << 2;
    QTest::newRow("below the last row") << "ABCDE" << QVector<int>{0, 2} << 5 << "BDEAC" << 3;
    QTest::newRow("onto itself") << "ABCDE" << QVector<int>{2} << 2 << "ABCDE" << 2;
    QTest::newRow("just below itself") << "ABCDE" << QVector<int>{2} << 3 << "ABCDE" << 2;
    // A leaves from above row 2, so the block starts at 2 - 1 = 1, giving B, AE, CD.
    QTest::newRow("around the target") << "ABCDE" << QVector<int>{0, 4} << 2 << "BAECD" << 1;
    QTest::newRow("unsorted with a duplicate") << "ABCDE" << QVector<int>{3, 1, 3} << 0 << "BDACE" << 0;
    QTest::newRow("last to first") << "ABCDE" << QVector<int>{4} << 0 << "EABCD" << 0;
}

void TestRowMoves::moves()
{
    QFETCH(QString, list);
    QFETCH(QVector<int>, indexes);
    QFETCH(int, target);
    QFETCH(QString, expected);
    QFETCH(int, selectionStart);

    QList<QChar> items(list.cbegin(), list.cend());
    QLRYapplyRowMoves(items, QLRYmovesForIndexesToIndex(indexes, target));
    QCOMPARE(QString(items.constData(), items.size()), expected);
    const QVector<int> rows = QLRYindexSetFromRows(QVariantList(indexes.cbegin(), indexes.cend()));
    // Moved rows above the target vacate their places, shifting the block up by that many.
    QCOMPARE(target - QLRYrowsAboveRowInIndexSet(target, rows), selectionStart);
}

void TestRowMoves::indexSetFromRows()
{
    // Text and doubles convert to ints, and the repeated 3 collapses.
    QCOMPARE(QLRYindexSetFromRows({QVariant(3), QVariant(QStringLiteral("1")), QVariant(3.0)}), (QVector<int>{1, 3}));
    // Strictly above: row 2 itself is not counted.
    QCOMPARE(QLRYrowsAboveRowInIndexSet(2, {0, 1, 2, 5}), 2);
}

QTEST_GUILESS_MAIN(TestRowMoves)
#include "tst_rowmoves.moc"
