/*
 * Exercises the string and list helpers behind filtering: the emptiness test, the search for an
 * unused file path, case mappings, list union and removal, and running a named operation over a
 * list. A temporary folder is filled once before the tests, and the file path rows depend on
 * exactly what is in it. Operations are registered outside the test object, so the test that adds
 * one also takes it away again.
 */
#include "model/filtering/listutilities.h"
#include "model/filtering/stringutilities.h"
#include "platform/dictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qlry::List;
using qlry::Value;

namespace {

// A minimal object with one readable property, used to show that an operation name can also be
// answered through key-value access.
class Note : public qlry::Object
{
    QLRY_OBJECT(Note)
public:
    QString title() const { return m_title; }
    QString m_title = QStringLiteral("Plot");
};

// The description is built on the first call and then shared, being a local static. It names the
// base class's description as its parent and exposes title through the getter, without a setter.
const qlry::ClassInfo &Note::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<Note>(
            QStringLiteral("Note"), &qlry::Object::staticClassInfo(),
            [](qlry::PropertyBuilder<Note> &b) { b.readOnly(QStringLiteral("title"), &Note::title); });
    return info;
}

} // namespace

class TestFilteringUtilities : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void isEmptyString_data();
    void isEmptyString();
    void safeFilePath_data();
    void safeFilePath();
    void caseMappings_data();
    void caseMappings();
    void unionOfArrays();
    void removingObjectsKeepsOrder();
    void spaceDelimitedList();
    void transformUsingSelector_data();
    void transformUsingSelector();
    void transformWithRegisteredOperation();

private:
    // Declared outside the slots section because Qt Test runs private slots as tests, and this is
    // a helper that takes an argument.
    void touch(const QString &relative);
    QTemporaryDir m_dir;
};

// Qt Test calls this once before the other tests. The names are chosen for the rows of
// safeFilePath_data: "Taken" has its first numbered name in use, "Both.txt" its first two, and
// "Free.txt" is left out on purpose.
void TestFilteringUtilities::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("Templates"));
    QVERIFY(QDir(m_dir.path()).mkpath("Taken"));
    QVERIFY(QDir(m_dir.path()).mkpath("Taken 1"));
    QVERIFY(QDir(m_dir.path()).mkpath("dir.d"));
    touch("Notes.txt");
    touch("Both.txt");
    touch("Both 1.txt");
    touch("Both 2.txt");
    touch("Project.quilloryproj");
    touch(".hidden");
    touch("archive.tar.gz");
    // The target does not exist, so QFile::exists would report the link as missing although its
    // name is in use.
    QVERIFY(QFile::link(m_dir.filePath("nowhere"), m_dir.filePath("Dangling")));
}

// Opening for writing is enough to create an empty file. A failure here returns from the helper
// alone but marks initTestCase as failed, and Qt Test then runs none of the tests.
void TestFilteringUtilities::touch(const QString &relative)
{
    QFile f(m_dir.filePath(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Just three things count as empty: no value, the null placeholder and a string of length zero. A
// space is not trimmed away, and zero or an empty list is not taken for an empty string.
void TestFilteringUtilities::isEmptyString_data()
{
    QTest::addColumn<Value>("object");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << Value() << true;
    QTest::newRow("null placeholder") << Value::null() << true;
    QTest::newRow("empty string") << Value(QString("")) << true;
    QTest::newRow("space") << Value(" ") << false;
    QTest::newRow("text") << Value("a") << false;
    QTest::newRow("zero") << Value(0) << false;
    QTest::newRow("empty list") << Value(List::make()) << false;
}

void TestFilteringUtilities::isEmptyString()
{
    QFETCH(Value, object);
    QFETCH(bool, empty);
    QCOMPARE(StringUtilities::isEmptyString(object), empty);
}

// A free path comes back unchanged. Otherwise a space and a number go in before the last
// extension, counting up from 1 until a name is free: "Both.txt", "Both 1.txt" and "Both 2.txt"
// exist, so the result is "Both 3.txt".
void TestFilteringUtilities::safeFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free path") << "Free.txt"
                               << "Free.txt";
    QTest::newRow("folder, 1 free") << "Templates"
                                    << "Templates 1";
    QTest::newRow("folder, 1 taken") << "Taken"
                                     << "Taken 2";
    // The slash has to go before the number is added, or the number would name something inside
    // the folder.
    QTest::newRow("folder with trailing slash") << "Templates/"
                                                << "Templates 1";
    QTest::newRow("file with extension") << "Notes.txt"
                                         << "Notes 1.txt";
    QTest::newRow("file, 1 and 2 taken") << "Both.txt"
                                         << "Both 3.txt";
    QTest::newRow("project file") << "Project.quilloryproj"
                                  << "Project 1.quilloryproj";
    // Folders are split at the dot in the same way as files.
    QTest::newRow("folder with a dot") << "dir.d"
                                       << "dir 1.d";
    // A dot at the start does not begin an extension; treating it as one would give " 1.hidden".
    QTest::newRow("leading dot is the name") << ".hidden"
                                             << ".hidden 1";
    QTest::newRow("last extension only") << "archive.tar.gz"
                                         << "archive.tar 1.gz";
    // The link's own name counts, whether or not its target exists.
    QTest::newRow("dangling link is taken") << "Dangling"
                                            << "Dangling 1";
}

void TestFilteringUtilities::safeFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(StringUtilities::safeFilePath(m_dir.filePath(path)), m_dir.filePath(expected));
}

// Capitalising raises the first letter of each word and lowers the rest, so inner capitals are
// lost: "scenesForActor" becomes "Scenesforactor".
void TestFilteringUtilities::caseMappings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("capitalized");
    QTest::newRow("camel case key") << "scenesForActor"
                                    << "scenesforactor"
                                    << "SCENESFORACTOR"
                                    << "Scenesforactor";
    // The double space and the tab must survive, which rules out splitting into words and joining
    // them with single spaces.
    QTest::newRow("words") << "date  SUBMITTED\tnow"
                           << "date  submitted\tnow"
                           << "DATE  SUBMITTED\tNOW"
                           << "Date  Submitted\tNow";
    // Upper-casing can lengthen a string: the sharp s becomes "SS", so six letters turn into
    // seven.
    QTest::newRow("sharp s") << QString::fromUtf8("straße") << QString::fromUtf8("straße") << "STRASSE"
                             << QString::fromUtf8("Straße");
    QTest::newRow("dotted I") << QString::fromUtf8("İ") << QString::fromUtf8("i̇") << QString::fromUtf8("İ")
                              << QString::fromUtf8("İ");
    // This letter has a title-case form that differs from its upper-case one, so capitalising
    // cannot simply upper-case the first character.
    QTest::newRow("digraph titlecase") << QString::fromUtf8("ǆemal") << QString::fromUtf8("ǆemal")
                                       << QString::fromUtf8("ǄEMAL") << QString::fromUtf8("ǅemal");
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void TestFilteringUtilities::caseMappings()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QString, capitalized);
    QCOMPARE(StringUtilities::lowercaseString(text), lower);
    QCOMPARE(StringUtilities::uppercaseString(text), upper);
    QCOMPARE(StringUtilities::capitalizedString(text), capitalized);
}

void TestFilteringUtilities::unionOfArrays()
{
    // Builds a new dictionary on each call, so two "red" tags are equal by content but are
    // separate objects.
    const auto tag = [](const char *name) { return Value(qlry::Dictionary::make({{"name", Value(name)}})); };
    const List lists({Value(List::make({Value("a"), Value(1), tag("red")})),
                      Value(List::make({Value("a"), Value(1.0), tag("red"), tag("Red")})), Value(List::make()),
                      Value("not a list")});
    const qlry::ListRef u = ListUtilities::unionOfArrays(lists);
    // Seven elements shrink to four: "a" and the red tag repeat, and 1.0 equals 1, while "Red"
    // differs from "red". The entry that is not a list is skipped.
    QCOMPARE(u->count(), 4);
    // Membership is checked without order, so the position of elements in the union is left open.
    for (const Value &v : {Value("a"), Value(1), tag("red"), tag("Red")})
        QVERIFY2(u->contains(v), qPrintable(v.description()));
    QVERIFY(ListUtilities::unionOfArrays(List())->isEmpty());
}

void TestFilteringUtilities::removingObjectsKeepsOrder()
{
    const List receiver({Value("d"), Value("a"), Value("c"), Value("a"), Value("b"), Value(2)});
    const List lists({Value(List::make({Value("a")})), Value(List::make({Value("b"), Value(2.0)}))});
    const qlry::ListRef rest = ListUtilities::arrayByRemovingObjectsFromArrays(receiver, lists);
    // Both occurrences of "a" go, not just the first, and 2.0 removes the integer 2. What remains
    // keeps its order.
    QCOMPARE(*rest, List({Value("d"), Value("c")}));
    // The result is a separate list; the receiver still has its six elements.
    QCOMPARE(receiver.count(), 6);
    QCOMPARE(*ListUtilities::arrayByRemovingObjectsFromArrays(receiver, List()), receiver);
}

void TestFilteringUtilities::spaceDelimitedList()
{
    // Elements are not quoted, so "two words" cannot be told apart from two elements once joined.
    // Numbers appear as their text.
    QCOMPARE(ListUtilities::spaceDelimitedList(List({Value("red"), Value(3), Value("two words")})),
             QString("red 3 two words"));
    QCOMPARE(ListUtilities::spaceDelimitedList(List({Value("one")})), QString("one"));
    QCOMPARE(ListUtilities::spaceDelimitedList(List()), QString());
}

// The operations run on the string "Chapter", the number 42 and a list holding "a". A value that
// does not know an operation is left out, so the results have between zero and three elements.
void TestFilteringUtilities::transformUsingSelector_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<List>("expected");
    QTest::newRow("only strings answer") << "lowercaseString" << List({Value("chapter")});
    QTest::newRow("every value answers") << "description" << List({Value("Chapter"), Value("42"), Value("(a)")});
    // A string without digits still answers with 0, whereas the list does not answer and is
    // dropped.
    QTest::newRow("strings and numbers") << "intValue" << List({Value(0), Value(42)});
    QTest::newRow("lists answer count") << "count" << List({Value(1)});
    QTest::newRow("unknown operation") << "frobnicate" << List();
}

void TestFilteringUtilities::transformUsingSelector()
{
    QFETCH(QString, operation);
    QFETCH(List, expected);
    const List list({Value("Chapter"), Value(42), Value(List::make({Value("a")}))});
    QCOMPARE(*ListUtilities::transformUsingSelector(list, operation), expected);
}

void TestFilteringUtilities::transformWithRegisteredOperation()
{
    // Returning nullopt means the value does not answer the operation, which drops it from the
    // result; here that applies to the number 1.
    ListUtilities::registerOperation("reversed", [](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        QString s = v.toString();
        std::reverse(s.begin(), s.end());
        return Value(s);
    });
    QCOMPARE(*ListUtilities::transformUsingSelector(List({Value("abc"), Value(1), Value("xy")}), "reversed"),
             List({Value("cba"), Value("yx")}));

    // Without a registered operation, objects that have the key answer through key-value
    // access; other values are left out.
    QCOMPARE(*ListUtilities::transformUsingSelector(List({Value(std::make_shared<Note>()), Value("title")}), "title"),
             List({Value("Plot")}));
    // Registering an empty function removes the operation. A string has no such key to fall back
    // on either, so the result is empty.
    ListUtilities::registerOperation("reversed", {});
    QVERIFY(ListUtilities::transformUsingSelector(List({Value("abc")}), "reversed")->isEmpty());
}

QTEST_GUILESS_MAIN(TestFilteringUtilities)
#include "tst_filteringutilities.moc"
