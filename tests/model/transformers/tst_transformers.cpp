/*
 * Checks six value transformers in both directions without needing a display. Each table row
 * carries a factory function, an input and the expected Value; the matching test calls the factory
 * for a fresh transformer, so rows share no transformer state. Forward rows go through
 * transformedValue and reverse rows through reverseTransformedValue, while the three transformers
 * that declare no reverse are expected to throw instead. Across the tables, a list is converted
 * element by element with elements of an unsuitable kind dropped, and a single value of an
 * unsuitable kind gives an empty Value.
 */
#include "model/defaults/modelresources.h"
#include "model/transformers/nsnumberaspercentagevaluetransformer.h"
#include "model/transformers/qlryhttpvaluetransformer.h"
#include "model/transformers/qlryinchestopointstransformer.h"
#include "model/transformers/qlrylocalizingvaluetransformer.h"
#include "model/transformers/qlrylowercasetransformer.h"
#include "model/transformers/qlrymailtovaluetransformer.h"
#include "platform/list.h"
#include "platform/programmingerror.h"

#include <QTest>

#include <memory>

using qlry::List;
using qlry::Value;

namespace {
// Lets a row write nested lists as braces. Empty braces give a list with no elements, which the
// rows treat as different from an empty Value.
Value list(std::initializer_list<Value> items)
{
    return List::make(qlry::ValueList(items));
}
} // namespace

class TestTransformers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void declarations();
    // Qt Test runs a slot whose name ends in _data first, to fill the table for its partner, and
    // then calls the partner once for each row.
    void forward_data();
    void forward();
    void reverse_data();
    void reverse();
    void oneWayTransformersRefuseReverse();
};

void TestTransformers::initTestCase()
{
    // A failure here makes Qt Test skip the test functions altogether, so missing resources show
    // up as one clear failure and not as many odd ones.
    QVERIFY(loadModelResources());
}

void TestTransformers::declarations()
{
    // The bool is the expected answer of allowsReverseTransformation. The pairs hold base class
    // pointers, so the calls below go through the common interface.
    const std::vector<std::pair<std::shared_ptr<qlry::ValueTransformer>, bool>> all = {
            {std::make_shared<NSNumberAsPercentageValueTransformer>(), true},
            {std::make_shared<QLRYhttpValueTransformer>(), false},
            {std::make_shared<QLRYmailtoValueTransformer>(), false},
            {std::make_shared<QLRYlowercaseTransformer>(), false},
            {std::make_shared<QLRYInchesToPointsTransformer>(), true},
            {std::make_shared<QLRYlocalizingValueTransformer>(), true},
    };
    for (const auto &[t, reverse] : all) {
        QCOMPARE(t->transformedValueClass(), Value::Kind::String);
        QCOMPARE(t->allowsReverseTransformation(), reverse);
    }
}

using Factory = std::shared_ptr<qlry::ValueTransformer> (*)();
// The test table stores its cells as meta-type values, so a function pointer type has to be
// declared before it can be a column.
Q_DECLARE_METATYPE(Factory)

template<typename T>
std::shared_ptr<qlry::ValueTransformer> make()
{
    // Every instantiation has the same signature whatever T is, which is why the address of each
    // one fits Factory.
    return std::make_shared<T>();
}

void TestTransformers::forward_data()
{
    // Column names and types have to match the QFETCH lines in forward(), which look the cells up
    // by name.
    QTest::addColumn<Factory>("transformer");
    QTest::addColumn<Value>("input");
    QTest::addColumn<Value>("output");

    // The number is scaled by 100 and keeps its fraction: 0.125 becomes 12.5%, and the integer 2
    // becomes 200%.
    const Factory percent = &make<NSNumberAsPercentageValueTransformer>;
    QTest::newRow("percent 0.25") << percent << Value(0.25) << Value("25%");
    QTest::newRow("percent 0.5") << percent << Value(0.5) << Value("50%");
    QTest::newRow("percent integer") << percent << Value(2) << Value("200%");
    QTest::newRow("percent fraction") << percent << Value(0.125) << Value("12.5%");
    QTest::newRow("percent zero") << percent << Value(0.0) << Value("0%");
    QTest::newRow("percent negative") << percent << Value(-0.1) << Value("-10%");
    // The text in the middle is dropped without leaving a gap, so three inputs give two outputs.
    QTest::newRow("percent list") << percent << list({Value(0.1), Value("x"), Value(1)})
                                  << list({Value("10%"), Value("100%")});
    // Text is not parsed as a number on the way forward, even when it looks like one.
    QTest::newRow("percent text") << percent << Value("0.5") << Value();
    QTest::newRow("percent nothing") << percent << Value() << Value();

    const Factory http = &make<QLRYhttpValueTransformer>;
    QTest::newRow("http added") << http << Value("example.org") << Value("http://example.org");
    QTest::newRow("http kept") << http << Value("http://example.org") << Value("http://example.org");
    // The prefix test respects case, so an upper-case scheme counts as missing and a second one is
    // put in front.
    QTest::newRow("http case-sensitive") << http << Value("HTTP://example.org") << Value("http://HTTP://example.org");
    QTest::newRow("https kept") << http << Value("https://example.org") << Value("https://example.org");
    QTest::newRow("http other scheme") << http << Value("ftp://example.org") << Value("http://ftp://example.org");
    // An empty string is still text, so it gets the prefix; only values that are not text give
    // nothing.
    QTest::newRow("http empty") << http << Value(QString("")) << Value("http://");
    QTest::newRow("http list") << http << list({Value("a.org"), Value(3), Value("http://b.org")})
                               << list({Value("http://a.org"), Value("http://b.org")});
    QTest::newRow("http number") << http << Value(3) << Value();

    const Factory mailto = &make<QLRYmailtoValueTransformer>;
    QTest::newRow("mailto added") << mailto << Value("ed@agency.test") << Value("mailto:ed@agency.test");
    QTest::newRow("mailto kept") << mailto << Value("mailto:ed@agency.test") << Value("mailto:ed@agency.test");
    QTest::newRow("mailto case-sensitive") << mailto << Value("MAILTO:ed") << Value("mailto:MAILTO:ed");
    QTest::newRow("mailto nothing") << mailto << Value() << Value();

    const Factory lower = &make<QLRYlowercaseTransformer>;
    QTest::newRow("lower") << lower << Value("Chapter ONE") << Value("chapter one");
    QTest::newRow("lower full mapping") << lower << Value(QString::fromUtf8("İSTANBUL"))
                                        << Value(QString::fromUtf8("i̇stanbul"));
    QTest::newRow("lower list drops others")
            << lower << list({Value("A"), Value(5), Value("B")}) << list({Value("a"), Value("b")});
    // An empty list stays a list and does not collapse to an empty Value.
    QTest::newRow("lower empty list") << lower << list({}) << list({});
    QTest::newRow("lower number") << lower << Value(5) << Value();

    const Factory inches = &make<QLRYInchesToPointsTransformer>;
    // Despite the name, the forward direction divides by 72: 612 gives 8.5.
    QTest::newRow("inches 72") << inches << Value(72) << Value("1");
    QTest::newRow("inches 36") << inches << Value(36.0) << Value("0.5");
    // 10 / 72 is 0.13888..., and the expected text is rounded to seven significant digits, as for
    // a float.
    QTest::newRow("inches single precision") << inches << Value(10) << Value("0.1388889");
    QTest::newRow("inches page width") << inches << Value(612) << Value("8.5");
    // Here a missing or null input counts as zero, unlike the percentage and mailto rows, where
    // nothing stays nothing.
    QTest::newRow("inches nothing") << inches << Value() << Value("0");
    QTest::newRow("inches null") << inches << Value::null() << Value("0");
    QTest::newRow("inches list") << inches << list({Value(144), Value("x")}) << list({Value("2")});
    QTest::newRow("inches text") << inches << Value("72") << Value();

    const Factory localizing = &make<QLRYlocalizingValueTransformer>;
    QTest::newRow("localized") << localizing << Value("Insert") << Value("Insert");
    // A key without a translation comes back as it went in.
    QTest::newRow("untranslated key unchanged") << localizing << Value("no such key 1234") << Value("no such key 1234");
    QTest::newRow("localized list") << localizing << list({Value("Edit"), Value(1)}) << list({Value("Edit")});
    QTest::newRow("localized number") << localizing << Value(1) << Value();
}

void TestTransformers::forward()
{
    QFETCH(Factory, transformer);
    QFETCH(Value, input);
    QFETCH(Value, output);
    const Value result = transformer()->transformedValue(input);
    QVERIFY2(result == output, qPrintable(result.description()));
    // The kind is compared separately, so the result does not depend on how Value equality treats
    // different kinds.
    QCOMPARE(result.kind(), output.kind());
}

void TestTransformers::reverse_data()
{
    QTest::addColumn<Factory>("transformer");
    QTest::addColumn<Value>("input");
    QTest::addColumn<Value>("output");

    const Factory percent = &make<NSNumberAsPercentageValueTransformer>;
    // The percent sign is optional in typed text, and the number is divided by 100.
    QTest::newRow("percent typed 25") << percent << Value("25") << Value(0.25);
    QTest::newRow("percent with sign") << percent << Value("12.5%") << Value(0.125);
    QTest::newRow("percent leading space") << percent << Value("  50 %") << Value(0.5);
    // Text without a number reads as 0.0, whereas a value that is not text, as in the last percent
    // row, gives nothing.
    QTest::newRow("percent no number") << percent << Value("abc") << Value(0.0);
    // In reverse only text is suitable, so the 3 is dropped and "10" becomes 0.1.
    QTest::newRow("percent list") << percent << list({Value("10"), Value(3)}) << list({Value(0.1)});
    QTest::newRow("percent number") << percent << Value(25) << Value();

    const Factory inches = &make<QLRYInchesToPointsTransformer>;
    QTest::newRow("inches 1") << inches << Value("1") << Value(72.0);
    // Text after the number is ignored: 0.5 * 72 = 36.
    QTest::newRow("inches 0.5 with unit") << inches << Value("0.5 in") << Value(36.0);
    // Mirrors the forward direction, where nothing gives "0".
    QTest::newRow("inches nothing") << inches << Value() << Value(0.0);
    QTest::newRow("inches list") << inches << list({Value("2"), Value(2)}) << list({Value(144.0)});
    QTest::newRow("inches number") << inches << Value(2) << Value();

    const Factory localizing = &make<QLRYlocalizingValueTransformer>;
    QTest::newRow("localizing reverse") << localizing << Value("Remove") << Value("Remove");
}

void TestTransformers::reverse()
{
    QFETCH(Factory, transformer);
    QFETCH(Value, input);
    QFETCH(Value, output);
    const Value result = transformer()->reverseTransformedValue(input);
    QVERIFY2(result == output, qPrintable(result.description()));
    QCOMPARE(result.kind(), output.kind());
}

void TestTransformers::oneWayTransformersRefuseReverse()
{
    // The input already carries the prefix, yet reversing is refused and no prefix is stripped.
    // Another exception type would fail the check too.
    QVERIFY_THROWS_EXCEPTION(qlry::ProgrammingError, QLRYhttpValueTransformer().reverseTransformedValue("http://a"));
    QVERIFY_THROWS_EXCEPTION(qlry::ProgrammingError, QLRYmailtoValueTransformer().reverseTransformedValue("a"));
    QVERIFY_THROWS_EXCEPTION(qlry::ProgrammingError, QLRYlowercaseTransformer().reverseTransformedValue("a"));
}

QTEST_GUILESS_MAIN(TestTransformers)
#include "tst_transformers.moc"
