/*
 * Covers the text operators used for filtering, from the name a user sees to the yes or no for one
 * value. A display name is resolved to a Test, and perform applies that Test to a text and a
 * criteria value. Rich text has to be turned into plain characters before it can be compared,
 * which the last two tests check for single values and for a list. The expected results also fix
 * how empty criteria and unusual letters behave.
 */
#include "model/filtering/filteringoperators.h"
#include "model/filtering/listutilities.h"
#include "model/items/filteroperatornames.h"
#include "platform/list.h"
#include "platform/rtf/rtfd.h"

#include <QTest>

using FilteringOperators::Test;
using qlry::Value;

// Qt's meta-type system has to know the enum before it can be a column type in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(FilteringOperators::Test)

class TestFilteringOperators : public QObject
{
    Q_OBJECT
private slots:
    void operatorTable();
    void selectorByDisplayName_data();
    void selectorByDisplayName();
    void tests_data();
    void tests();
    void noTestMatchesNothing();
    void emptyRichTextHasNoText();
    void richTextGivesItsCharacters();
};

void TestFilteringOperators::operatorTable()
{
    const QStringList names = {QLRYcontainsOperator, QLRYdoesNotContainOperator, QLRYisOperator,
                               QLRYisNotOperator,    QLRYstartsWithOperator,     QLRYendsWithOperator};
    // Spells the texts out, because the comparison after it uses the same constants on both sides
    // of the table and would not notice a changed wording.
    QCOMPARE(names, (QStringList{"Contains", "Does Not Contain", "Is", "Is Not", "Starts With", "Ends With"}));
    QCOMPARE(FilteringOperators::operatorDisplayNames(), names);
    // Paired with the display names by index, so the two lists must keep the same order.
    const QStringList selectors = {"contains:", "doesNotContain:", "is:", "isNot:", "startsWith:", "endsWith:"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(FilteringOperators::selectorName(FilteringOperators::selector(names[i])), selectors[i]);
    QCOMPARE(FilteringOperators::selectorName(Test::None), QString());
}

// Matching ignores case but nothing else: "StartsWith" without its space finds no operator, and
// neither does "contains:", which is what selectorName returns and not a display name.
void TestFilteringOperators::selectorByDisplayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Test>("test");
    QTest::newRow("lower") << "contains" << Test::Contains;
    QTest::newRow("upper") << "CONTAINS" << Test::Contains;
    QTest::newRow("display") << "Contains" << Test::Contains;
    QTest::newRow("mixed two words") << "dOES nOT cONTAIN" << Test::DoesNotContain;
    QTest::newRow("is") << "IS" << Test::Is;
    QTest::newRow("is not") << "is not" << Test::IsNot;
    QTest::newRow("starts") << "starts with" << Test::StartsWith;
    QTest::newRow("ends") << "ENDS WITH" << Test::EndsWith;
    QTest::newRow("selector name is not a display name") << "contains:" << Test::None;
    QTest::newRow("no space") << "StartsWith" << Test::None;
    QTest::newRow("unknown") << "Matches" << Test::None;
    QTest::newRow("empty") << "" << Test::None;
    QTest::newRow("null") << QString() << Test::None;
}

void TestFilteringOperators::selectorByDisplayName()
{
    QFETCH(QString, name);
    QFETCH(Test, test);
    QCOMPARE(FilteringOperators::selector(name), test);
}

// Each row reads as "value op criteria": value is the text being filtered and criteria is what it
// is compared with.
void TestFilteringOperators::tests_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<Value>("criteria");
    QTest::addColumn<bool>("expected");

    // Three ways in which criteria can be empty: no value, the null placeholder and a string
    // without characters. The rows spread them over the operators, which are expected to treat
    // them alike.
    const Value nothing;
    const Value null = Value::null();
    const Value empty(QString(""));

    QTest::newRow("contains, case folded") << "Contains"
                                           << "Chapter One" << Value("ONE") << true;
    QTest::newRow("contains, absent") << "Contains"
                                      << "Chapter One" << Value("two") << false;
    // Empty criteria match under Contains, even when the text is empty too. Does Not Contain is
    // the exact opposite, so its rows with empty criteria expect false.
    QTest::newRow("contains, nothing") << "Contains"
                                       << "anything" << nothing << true;
    QTest::newRow("contains, null") << "Contains"
                                    << "anything" << null << true;
    QTest::newRow("contains, empty") << "Contains"
                                     << "" << empty << true;
    QTest::newRow("does not contain, absent") << "Does Not Contain"
                                              << "Chapter One" << Value("two") << true;
    QTest::newRow("does not contain, present") << "Does Not Contain"
                                               << "Chapter One" << Value("PTER") << false;
    QTest::newRow("does not contain, empty") << "Does Not Contain"
                                             << "anything" << empty << false;
    QTest::newRow("does not contain, nothing") << "Does Not Contain"
                                               << "anything" << nothing << false;
    QTest::newRow("is, case folded") << "Is"
                                     << "Final" << Value("final") << true;
    QTest::newRow("is, prefix only") << "Is"
                                     << "Final Draft" << Value("final") << false;
    // Is has no special case for empty criteria: they equal an empty text and differ from "Final".
    // Is Not gives the reverse.
    QTest::newRow("is, empty value and criteria") << "Is"
                                                  << "" << empty << true;
    QTest::newRow("is, empty criteria") << "Is"
                                        << "Final" << nothing << false;
    QTest::newRow("is not, equal") << "Is Not"
                                   << "FINAL" << Value("final") << false;
    QTest::newRow("is not, different") << "Is Not"
                                       << "Final" << Value("first") << true;
    QTest::newRow("is not, empty criteria") << "Is Not"
                                            << "Final" << empty << true;
    QTest::newRow("starts with") << "Starts With"
                                 << "Chapter One" << Value("ch") << true;
    QTest::newRow("starts with, middle") << "Starts With"
                                         << "Chapter One" << Value("One") << false;
    // QString::startsWith and endsWith return true for an empty argument, so passing the criteria
    // straight on would fail here. Both operators must reject empty criteria first.
    QTest::newRow("starts with, empty") << "Starts With"
                                        << "Chapter One" << empty << false;
    // Even an empty text does not start with empty criteria, although Is accepts that same pair.
    QTest::newRow("starts with, null") << "Starts With"
                                       << "" << null << false;
    QTest::newRow("ends with") << "Ends With"
                               << "Chapter One" << Value("ONE") << true;
    QTest::newRow("ends with, start") << "Ends With"
                                      << "Chapter One" << Value("chapter") << false;
    QTest::newRow("ends with, empty") << "Ends With"
                                      << "Chapter One" << nothing << false;
    QTest::newRow("longer criteria") << "Starts With"
                                     << "Ch" << Value("Chapter") << false;

    // Full lower-case mapping: the dotted capital I becomes "i" plus a combining dot, so it
    // starts with "i" but is not "i"; the sharp s has no lower-case change; Greek final sigma.
    QTest::newRow("dotted I starts with i") << "Starts With" << QString::fromUtf8("İstanbul") << Value("i") << true;
    QTest::newRow("dotted I is not i") << "Is" << QString::fromUtf8("İ") << Value("i") << false;
    // The criteria are two code points, "i" and the combining dot, which is just what the single
    // capital letter becomes in lower case.
    QTest::newRow("dotted I is i with dot") << "Is" << QString::fromUtf8("İ") << Value(QString::fromUtf8("i̇")) << true;
    // The mapping does not follow Turkish rules: "I" becomes a dotted "i", while the dotless
    // letter stays as it is.
    QTest::newRow("dotless i stays") << "Is" << QString::fromUtf8("ı") << Value("I") << false;
    // Full case folding would turn the sharp s into "ss" and match. Lower-casing leaves six
    // letters against seven.
    QTest::newRow("sharp s is not ss") << "Is" << QString::fromUtf8("Straße") << Value("STRASSE") << false;
    QTest::newRow("capital sharp s") << "Is" << QString::fromUtf8("STRAẞE") << Value(QString::fromUtf8("straße"))
                                     << true;
    // A capital sigma at the end of a word becomes the final form, so the mapping has to look at
    // neighbouring letters and cannot go character by character.
    QTest::newRow("final sigma") << "Ends With" << QString::fromUtf8("ΟΔΟΣ") << Value(QString::fromUtf8("ς")) << true;
    // Both words end in the final form, so the text holds "ς ο" and the ordinary sigma in the
    // criteria is not found.
    QTest::newRow("sigma inside") << "Contains" << QString::fromUtf8("ΟΔΟΣ ΟΔΟΣ") << Value(QString::fromUtf8("σ ο"))
                                  << false;
    // These letters take two UTF-16 units each, so mapping single QChars would leave the capitals
    // unchanged and miss the match.
    QTest::newRow("outside the BMP") << "Contains" << QString::fromUtf8("𐐀𐐁") << Value(QString::fromUtf8("𐐩")) << true;
    // One side is a single accented letter, the other an "e" with a combining accent. They look
    // the same but are compared as different strings.
    QTest::newRow("no normalisation") << "Is" << QString::fromUtf8("é") << Value(QString::fromUtf8("e\u0301")) << false;
}

// The operator is looked up by display name, so each row runs the lookup as well. A misspelt name
// resolves to None and gives false, which a row expecting false would not reveal.
void TestFilteringOperators::tests()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(Value, criteria);
    QFETCH(bool, expected);
    QCOMPARE(FilteringOperators::perform(FilteringOperators::selector(op), value, criteria), expected);
}

// An unknown operator filters everything out instead of letting it through. The first check uses
// empty criteria, which Contains would accept, and the second uses a text equal to its criteria.
void TestFilteringOperators::noTestMatchesNothing()
{
    QVERIFY(!FilteringOperators::perform(Test::None, "Chapter", Value()));
    QVERIFY(!FilteringOperators::perform(FilteringOperators::selector("Matches"), "Chapter", Value("Chapter")));
}

void TestFilteringOperators::emptyRichTextHasNoText()
{
    QCOMPARE(FilteringOperators::stringRepresentation(QByteArray()), QString());
    // Bytes that are not rich text give an empty string, not their raw characters.
    QCOMPARE(FilteringOperators::stringRepresentation(QByteArray("not rich text at all")), QString());
}

void TestFilteringOperators::richTextGivesItsCharacters()
{
    // Curly quotes, accented letters and a line break are characters that RTF cannot store as
    // plain ASCII text, so they show whether encoding and decoding agree.
    const QString notes = QString::fromUtf8("Plot twist in “Chapter Ünë”\nSecond line");
    const QByteArray rtfd = qlry::rtfdFromPlainString(notes);
    QCOMPARE(FilteringOperators::stringRepresentation(rtfd), notes);
    QVERIFY(FilteringOperators::contains(FilteringOperators::stringRepresentation(rtfd),
                                         Value(QString::fromUtf8("ÜNË"))));

    // Notes of a list of items, leaving out those without notes.
    const qlry::List notesOfItems({Value(rtfd), Value::null(), Value(qlry::rtfdFromPlainString("Two"))});
    // Items that give no answer are skipped, so three entries yield two strings and positions in
    // the result do not match those in the input. The result is dereferenced to compare contents,
    // not pointers.
    QCOMPARE(*ListUtilities::transformUsingSelector(notesOfItems, "stringRepresentation"),
             qlry::List({Value(notes), Value("Two")}));
}

QTEST_GUILESS_MAIN(TestFilteringOperators)
#include "tst_filteringoperators.moc"
