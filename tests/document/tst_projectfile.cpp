/*
 * Checks how project documents are written to bytes and read back, in current, older, damaged and
 * packaged forms. A typical test builds a project, turns it into bytes with dataOfType or
 * writeTopLevel, sometimes edits the keyed archive inside, and hands it to readBack, which gives a
 * fresh document or null. Results are compared by object identity as well as by value, since a
 * scene, chapter or view that is referred to from several places must come back as one object. A
 * LogCapture has to exist before the read whose messages it checks.
 */
#include "documenttestsupport.h"
#include "hostileprojects.h"

#include "document/qlryprojectarchive.h"

#include "model/filtering/filteringoperators.h"
#include "model/filtering/stringutilities.h"

#include "platform/archive/attributedstringobject.h"

#include "platform/log.h"
#include "platform/plist/binaryplist.h"

#include <algorithm>

using namespace qlry;

namespace {
// Reads the bytes into a new document, so nothing in the result can be left over from the writer.
// A failed read gives null and puts the reason in the test output, so callers check for null
// before they use the result.
std::shared_ptr<QLRYprojectDocument> readBack(const QByteArray &bytes, const QString &type = QLRYprojectDocument::projectType)
{
    auto document = std::make_shared<QLRYprojectDocument>();
    Result<void> read = document->readFromDataOfType(bytes, type);
    if (!read) {
        qWarning() << read.errorString();
        return nullptr;
    }
    return document;
}

// Makes a view without a document, for archives that a test puts together by hand with
// writeTopLevel instead of saving a whole project.
std::shared_ptr<QLRYcustomObjectContainer> namedView(const QString &name, const QString &className)
{
    auto v = std::make_shared<QLRYcustomObjectContainer>();
    v->setDisplayName(name);
    v->setObjectClassName(className);
    return v;
}

QStringList viewNames(QLRYprojectDocument &document)
{
    QStringList names;
    for (const auto &v : document.customObjectsList())
        names.append(v->displayName().toString());
    return names;
}

// Counts the entries that are this very object, not merely equal ones. A result of 1 therefore
// shows two things: the link leads to the shared object, and restoring it from both ends did not
// enter it twice.
int countIdentical(const ListRef &list, const ObjectRef &object)
{
    int n = 0;
    for (const Value &v : *list)
        if (v.toObject() == object)
            ++n;
    return n;
}

// Rewrites the archive's object entries of one class (tests of what older or damaged files hold).
QByteArray editEntriesOfClass(const QByteArray &bytes, const QString &className,
                              const std::function<void(PlistDict &)> &edit)
{
    // A keyed archive keeps its objects in one table, where an entry names its class by an index
    // into the same table. Unreadable input or a failed write gives empty bytes, which a caller
    // can check for.
    Result<PlistValue> root = BinaryPlist::parse(bytes);
    if (!root)
        return {};
    PlistValue top = *root;
    PlistValue::Array objects = top.find(QStringLiteral("$objects"))->toArray();
    // Two passes are needed because a class record can stand after the entries that use it. For
    // example, if the record named QLRYscene is at index 12, the second pass edits the entries
    // whose $class is 12.
    QSet<quint64> classIndexes;
    for (size_t i = 0; i < objects.size(); ++i) {
        const PlistValue *name = objects[i].find(QStringLiteral("$classname"));
        if (name && name->toString() == className)
            classIndexes.insert(i);
    }
    for (PlistValue &entry : objects) {
        const PlistValue *cls = entry.find(QStringLiteral("$class"));
        if (cls && classIndexes.contains(cls->toUid())) {
            // The edit works on a copy of the entry, which then replaces it in place. The number
            // and order of entries stay the same, so references by index from other entries remain
            // valid.
            PlistDict edited = entry.toDict();
            edit(edited);
            entry = PlistValue(edited);
        }
    }
    // The table was copied out of the root, so it has to be put back before writing.
    top.dict().insert(QStringLiteral("$objects"), PlistValue(objects));
    Result<QByteArray> out = BinaryPlist::serialize(top);
    return out ? *out : QByteArray();
}
} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanupTestCase() { m_env.reset(); }

    void newProjectReadsBackWithTheBlankViews()
    {
        QLRYprojectDocument document;
        Result<QByteArray> bytes = document.dataOfType(QLRYprojectDocument::projectType);
        QVERIFY(bytes);
        auto back = readBack(*bytes);
        QVERIFY(back);
        QCOMPARE(back->docVersion(), 6);
        QCOMPARE(viewNames(*back), (QStringList{"Chapters", "Scenes", "Characters", "Locations", "Research", "Tasks",
                                                "Submissions"}));
        QCOMPARE(back->usedContainers(), (QStringList{"QLRYchapter", "QLRYscene", "QLRYactor", "QLRYlocation",
                                                      "QLRYresearch", "QLRYtask", "QLRYsubmission"}));
        for (const auto &v : back->customObjectsList()) {
            QVERIFY(v->isEmpty());
            // The views must belong to the document that read them, not to the one that wrote
            // them, which is still alive here.
            QCOMPARE(v->owningDoc(), back.get());
        }
    }

    void roundTripKeepsContentAndSharing()
    {
        RichProject project;
        Result<QByteArray> bytes = project.document->dataOfType(QLRYprojectDocument::projectType);
        QVERIFY(bytes);
        auto back = readBack(*bytes);
        QVERIFY(back);

        QCOMPARE(viewNames(*back), viewNames(*project.document));
        QCOMPARE(back->headerString().toData(), QByteArray("header"));
        QVERIFY(back->printTitlePage());
        QCOMPARE(back->progressMeterProjectGoal(), 50000u);
        QCOMPARE(back->templateImage().toImage().pixelColor(1, 1), QColor(Qt::red));

        auto scenes = view(*back, "Scenes");
        auto scene = scenes->objectInObjectsAtIndex(0).as<QLRYscene>();
        QVERIFY(scene);
        QCOMPARE(scene->name().toString(), QString("The Ball"));
        auto chapter = scene->chapterForScene();
        auto manor = scene->locationForScene();
        QVERIFY(chapter && manor);
        // The chapter reached through the scene and the one in the Chapters view must be one
        // object; two equal copies would drift apart at the first edit.
        QCOMPARE(chapter, view(*back, "Chapters")->objectInObjectsAtIndex(0).as<QLRYchapter>());
        QCOMPARE(manor, view(*back, "Locations")->objectInObjectsAtIndex(0).as<QLRYlocation>());
        QCOMPARE(countIdentical(chapter->scenesInChapter(), scene), 1);
        QCOMPARE(countIdentical(manor->scenesForLocation(), scene), 1);
        auto characters = view(*back, "Characters");
        QCOMPARE(scene->actorsInScene()->count(), 2);
        for (int i = 0; i < 2; ++i) {
            auto actor = characters->objectInObjectsAtIndex(i).as<QLRYactor>();
            QCOMPARE(scene->actorsInScene()->at(i).as<QLRYactor>(), actor);
            QCOMPARE(actor->scenesForActor()->count(), 1);
            QCOMPARE(countIdentical(actor->scenesForActor(), scene), 1);
        }

        auto smart = view(*back, "Red scenes");
        QVERIFY(smart->isFilterSet());
        // The source is compared with the Scenes view that was read, so the reference must lead to
        // that object and not to a second view of the same name.
        QCOMPARE(smart->sourceContainer(), scenes);
        QCOMPARE(smart->objects(), scenes->objects());
        QCOMPARE(smart->smartViewType(), anySmartViewType);
        auto filter = smart->filters()->at(0).as<QLRYfilter>();
        QCOMPARE(filter->propertyName().toString(), QString("tags"));
        QCOMPARE(filter->op().toString(), QString("Contains"));
        QCOMPARE(filter->criteria().toString(), QString("red"));

        // Text with its runs and the annotation object, counted.
        auto text = chapter->text();
        QCOMPARE(text->string(), project.chapter->text()->string());
        QCOMPARE(text->storedAttributeAtIndex(QLRYtextStatusAttribute, 2).toString(), QString("First Draft"));
        // The link attribute carries a whole annotation object inside the text, so it must come
        // back as that class, with its own name and notes.
        auto annotation = text->storedAttributeAtIndex(TextAttribute::Link, 10).as<QLRYannotation>();
        QVERIFY(annotation);
        QCOMPARE(annotation->name().toString(), QString("Note A"));
        QCOMPARE(FilteringOperators::stringRepresentation(annotation->notes().toData()), QString("Check the date"));
        QCOMPARE(text->wordCount(), project.chapter->text()->wordCount());
        QVERIFY(text->wordCount() > 0);

        QCOMPARE(FilteringOperators::stringRepresentation(chapter->notes().toData()), QString("Chapter notes"));
        QCOMPARE(chapter->status().toString(), QString("Revised"));
        // Restoring names, links and texts must not count as an edit: the dates stay a week old
        // instead of moving to the time of reading.
        QCOMPARE(chapter->lastModifiedDate().toDate(), project.weekAgo);
        QCOMPARE(scene->lastModifiedDate().toDate(), project.weekAgo);
        QVERIFY(StringUtilities::isEmptyString(scene->uid()));
        auto submission = view(*back, "Submissions")->objectInObjectsAtIndex(0).as<QLRYsubmission>();
        QCOMPARE(submission->valueForKey("city").toString(), QString("Leeds"));
        QCOMPARE(submission->valueForKey("dateSubmitted").toDate(), QDateTime(QDate(2021, 2, 3), QTime(9, 30), Qt::UTC));

        // Tags rebuilt: red twice, blue once.
        QCOMPARE(back->countOfAllTags(), 2);
        QCOMPARE(back->countForTag(Value(RichProject::tag("red"))), 3); // chapter, scene, scene again through the smart view
        QCOMPARE(back->countForTag(Value(RichProject::tag("blue"))), 2);

        // Writing what was read gives the same file: nothing was lost or duplicated.
        Result<QByteArray> again = back->dataOfType(QLRYprojectDocument::projectType);
        QVERIFY(again);
        // Equal bytes need more than equal content: the entries also have to be written in the
        // same order each time, so a writer whose order varied would fail here.
        QCOMPARE(*again, *bytes);
    }

    // Chapter texts are kept as read until something needs their text document: a project
    // opened and saved without touching its chapters writes every text and run as it was, and
    // a chapter edited after opening builds its document from exactly that text.
    void chapterTextsAreKeptAsReadUntilUsed()
    {
        RichProject project;
        const Font serif{QStringLiteral("Georgia-Italic"), 14.0};
        // The text mixes CR LF, U+2029 and a lone CR, so a detour through a text document that
        // unifies line ends would show in the string comparison.
        AttributedString rich(QStringLiteral("First line.\r\nSecond"));
        rich.append(QStringLiteral(" paragraph") + QChar(0x2029) + QStringLiteral("Third, "),
                    {{TextAttribute::Font, Value(serif)}, {TextAttribute::Underline, Value(1)}});
        rich.append(QStringLiteral("marked\rlast"), {{QLRYtextStatusAttribute, Value(QStringLiteral("Revised"))},
                                                      {TextAttribute::ForegroundColor, Value(QColor(Qt::darkGreen))}});
        rich.append(QStringLiteral(" words."), {{TextAttribute::Link, Value(project.annotation)}});
        auto second = std::make_shared<QLRYchapter>();
        second->setValueForKey(QStringLiteral("Two"), QStringLiteral("name"));
        second->setValueForKey(Value(ZWWordCountingTextStorage::make(rich)), QStringLiteral("text"));
        appendItem(*project.document, QStringLiteral("Chapters"), second);

        Result<QByteArray> bytes = project.document->dataOfType(QLRYprojectDocument::projectType);
        QVERIFY(bytes);
        auto back = readBack(*bytes);
        QVERIFY(back);
        const QVector<std::shared_ptr<QLRYchapter>> chapters = back->allChapters();
        QCOMPARE(chapters.size(), 2);
        // True as soon as one chapter has built its text document. It is asked right after reading
        // and again after string, attributedString, wordCount and saving, so none of those four
        // may build one.
        const auto isBuilt = [&] {
            return std::any_of(chapters.cbegin(), chapters.cend(), [](const auto &c) { return c->text()->isDocumentBuilt(); });
        };
        QVERIFY(!isBuilt());
        QCOMPARE(chapters[0]->text()->string(), project.chapter->text()->string());
        const AttributedString asRead = chapters[1]->text()->attributedString();
        QCOMPARE(asRead.string(), rich.string());
        QCOMPARE(asRead.runs().size(), rich.runs().size());
        QCOMPARE(chapters[1]->text()->wordCount(), ZWWordCountingTextStorage(rich).wordCount());
        Result<QByteArray> again = back->dataOfType(QLRYprojectDocument::projectType);
        QVERIFY(again);
        QCOMPARE(*again, *bytes);
        QVERIFY(!isBuilt());

        // The first edit builds the document from the text as read: the characters, the runs
        // (the inserted word takes those of the character before it) and the count follow.
        const auto text = chapters[1]->text();
        // Lands inside the word marked, between mar and ked, so the result reads mar new ked. The
        // spot lies within the run that has the status and colour, which the inserted characters
        // have to join.
        const int at = int(rich.string().indexOf(QStringLiteral("marked"))) + 3;
        text->replaceCharactersInRange(TextRange{at, 0}, QStringLiteral(" new "));
        QVERIFY(text->isDocumentBuilt());
        // The same replacement on a plain attributed string gives the expected text and runs
        // without the chapter's text document, as an independent result to compare with.
        AttributedString expected = asRead;
        expected.replaceCharacters(TextRange{at, 0}, QStringLiteral(" new "));
        QCOMPARE(text->attributedString(), expected);
        QCOMPARE(text->wordCount(), ZWWordCountingTextStorage(expected).wordCount());
        // The inserted space is at position at, and the n of new at at + 1, so the status checked
        // here belongs to a character that was not in the file.
        QCOMPARE(text->storedAttributeAtIndex(QLRYtextStatusAttribute, at + 1).toString(), QStringLiteral("Revised"));
        auto edited = readBack(*back->dataOfType(QLRYprojectDocument::projectType));
        QVERIFY(edited);
        const auto editedText = edited->allChapters().at(1)->text();
        QCOMPARE(editedText->string(), expected.string());
        QVERIFY(editedText->storedAttributeAtIndex(TextAttribute::Font, int(expected.string().indexOf(QStringLiteral("Third"))))
                == Value(serif));
        // Two before the end is the s of words, inside the link run. The insertion moved that run
        // by five characters, so the position is counted from the edited length.
        const auto link = editedText->storedAttributeAtIndex(TextAttribute::Link, expected.length() - 2).as<QLRYannotation>();
        QVERIFY(link);
        QCOMPARE(link->name().toString(), QStringLiteral("Note A"));
        QCOMPARE(edited->allChapters().at(0)->text()->string(), project.chapter->text()->string());
    }

    void versionRules_data()
    {
        QTest::addColumn<QVariant>("version"); // invalid: no "docVersion"
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("legacyLayout");
        QTest::addColumn<int>("expectedVersion");
        // Versions 6 and 7 store the views as a list. Version 1 depends on the type: in a project
        // it is read as that list layout, in an outline as the legacy one. Version 1 and the
        // legacy rows come out as 6, while 7 is kept.
        QTest::newRow("6 list") << QVariant(6) << QLRYprojectDocument::projectType << false << 6;
        QTest::newRow("7 list kept") << QVariant(7) << QLRYprojectDocument::projectType << false << 7;
        QTest::newRow("1 project is 6") << QVariant(1) << QLRYprojectDocument::projectType << false << 6;
        QTest::newRow("1 outline is legacy") << QVariant(1) << QLRYprojectDocument::outlineDocType << true << 6;
        QTest::newRow("5 legacy") << QVariant(5) << QLRYprojectDocument::projectType << true << 6;
        QTest::newRow("absent legacy") << QVariant() << QLRYprojectDocument::projectType << true << 6;
    }

    void versionRules()
    {
        QFETCH(QVariant, version);
        QFETCH(QString, type);
        QFETCH(bool, legacyLayout);
        QFETCH(int, expectedVersion);
        auto scenes = namedView("Scenes", "QLRYscene");
        auto actors = namedView("Actors", "QLRYactor");
        QVector<QPair<QString, Value>> top;
        if (version.isValid())
            top.append({"docVersion", Value(version.toInt())});
        // The legacy layout keeps the views in a dictionary by name, so a separate tabOrder gives
        // their order; in the list layout the position is the order.
        if (legacyLayout) {
            top.append({"customObjects", Value(Dictionary::make({{"Scenes", Value(scenes)}, {"Actors", Value(actors)}}))});
            top.append({"tabOrder", Value(List::make({Value("Scenes"), Value("Actors")}))});
        } else {
            top.append({"customObjects", Value(List::make({Value(scenes), Value(actors)}))});
        }
        Result<QByteArray> bytes = QLRYprojectArchive::writeTopLevel(top);
        QVERIFY(bytes);
        auto back = readBack(*bytes, type);
        QVERIFY(back);
        QCOMPARE(back->docVersion(), expectedVersion);
        // Scenes before Actors is not alphabetical, so the legacy rows pass only if tabOrder was
        // followed.
        QCOMPARE(viewNames(*back), (QStringList{"Scenes", "Actors"}));
        QCOMPARE(back->progressMeterProjectGoal(), QLRYprojectDocument::defaultProjectGoal); // none stored
        QVERIFY(!back->printTitlePage());
    }

    void legacyOrder_data()
    {
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<QStringList>("displayNameEntry");
        QTest::addColumn<bool>("oldestLists");
        QTest::addColumn<QStringList>("expected");
        // The views named come first in the order given, and those left over follow by name: Zeta
        // and Alpha are named, so Mid ends up last.
        QTest::newRow("tabOrder, the rest by name")
            << QStringList{"Zeta", "Alpha"} << QStringList{} << false << QStringList{"Zeta", "Alpha", "Mid"};
        // A name without a view is passed over and does not create one: Gone vanishes, Mid leads,
        // and the other two follow by name.
        QTest::newRow("tabOrder naming a missing view")
            << QStringList{"Gone", "Mid"} << QStringList{} << false << QStringList{"Mid", "Alpha", "Zeta"};
        QTest::newRow("displayName entry")
            << QStringList{} << QStringList{"Mid", "Zeta"} << false << QStringList{"Mid", "Zeta", "Alpha"};
        // Each of the four top-level item lists becomes a view of its own, ahead of the named
        // ones. The chapters and tasks lists are empty and still give a view.
        QTest::newRow("oldest item lists")
            << QStringList{} << QStringList{} << true
            << QStringList{"Actors", "Chapters", "Scenes", "Tasks", "Alpha", "Mid", "Zeta"};
        QTest::newRow("no order at all") << QStringList{} << QStringList{} << false << QStringList{"Alpha", "Mid", "Zeta"};
    }

    void legacyOrder()
    {
        QFETCH(QStringList, tabOrder);
        QFETCH(QStringList, displayNameEntry);
        QFETCH(bool, oldestLists);
        QFETCH(QStringList, expected);
        auto dictionary = Dictionary::make();
        for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Mid"), QStringLiteral("Zeta")})
            dictionary->setObjectForKey(Value(namedView(name, "QLRYtask")), name);
        auto toList = [](const QStringList &names) {
            ListRef list = List::make();
            for (const QString &n : names)
                list->append(n);
            return list;
        };
        // Here the order sits inside the view dictionary, under the key displayName. Its value is
        // a list and not a view, so it must not turn up among the view names.
        if (!displayNameEntry.isEmpty())
            dictionary->setObjectForKey(Value(toList(displayNameEntry)), "displayName");
        // Version 3 is below 6 and not the special case 1, so the file is read by the legacy
        // rules.
        QVector<QPair<QString, Value>> top{{"docVersion", Value(3)}, {"customObjects", Value(dictionary)}};
        if (!tabOrder.isEmpty())
            top.append({"tabOrder", Value(toList(tabOrder))});
        auto oldScene = std::make_shared<QLRYscene>();
        oldScene->setValueForKey("Opening", "name");
        if (oldestLists) {
            top.append({"actors", Value(List::make({Value(std::make_shared<QLRYactor>())}))});
            top.append({"chapters", Value(List::make())});
            top.append({"scenes", Value(List::make({Value(oldScene)}))});
            top.append({"tasks", Value(List::make())});
        }
        Result<QByteArray> bytes = QLRYprojectArchive::writeTopLevel(top);
        QVERIFY(bytes);
        auto back = readBack(*bytes);
        QVERIFY(back);
        QCOMPARE(viewNames(*back), expected);
        QCOMPARE(back->docVersion(), 6);
        if (oldestLists) {
            QCOMPARE(view(*back, "Scenes")->objectClassName().toString(), QString("QLRYscene"));
            QCOMPARE(view(*back, "Scenes")->objectInObjectsAtIndex(0).as<QLRYscene>()->name().toString(),
                     QString("Opening"));
            QCOMPARE(view(*back, "Actors")->countOfObjects(), 1);
        }
    }

    void filterWithoutObjectVersionIsLoggedAndKept()
    {
        RichProject project;
        QByteArray bytes = *project.document->dataOfType(QLRYprojectDocument::projectType);
        bytes = editEntriesOfClass(bytes, "QLRYfilter", [](PlistDict &entry) {
            // Builds the entry anew without the one key; the other keys keep their order.
            PlistDict kept;
            for (const auto &[key, value] : entry.entries())
                if (key != QLatin1String("objectVersion"))
                    kept.append(key, value);
            entry = kept;
        });
        QVERIFY(!bytes.isEmpty());
        LogCapture log;
        auto back = readBack(bytes);
        QVERIFY(back);
        QVERIFY(log.lines().contains("An exception occurred decoding objectVersion in a QLRYfilter\n"));
        auto filter = view(*back, "Red scenes")->filters()->at(0).as<QLRYfilter>();
        QCOMPARE(filter->criteria().toString(), QString("red"));
        // The missing key costs only itself: the criteria are still decoded, and the version falls
        // back to 0.
        QCOMPARE(filter->objectVersion(), 0);
    }

    void damagedItemKeyIsSkipped()
    {
        // A scene whose chapter reference points past the object table.
        RichProject project;
        QByteArray bytes = *project.document->dataOfType(QLRYprojectDocument::projectType);
        bytes = editEntriesOfClass(bytes, "QLRYscene", [](PlistDict &entry) {
            entry.insert("chapterForScene", PlistValue::uid(999999));
            entry.insert("name", PlistValue(qint64(5)));
        });
        LogCapture log;
        auto back = readBack(bytes);
        QVERIFY(back);
        QVERIFY(log.lines().contains("An exception occurred decoding chapterForScene in a QLRYscene\n"));
        auto scene = view(*back, "Scenes")->objectInObjectsAtIndex(0).as<QLRYscene>();
        // Both actors are still linked, so decoding went on after the bad key instead of dropping
        // the scene.
        QCOMPARE(scene->actorsInScene()->count(), 2);
    }

    void hostileInputsFailWithAReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        RichProject project;
        const QByteArray good = *project.document->dataOfType(QLRYprojectDocument::projectType);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("this is not a project at all");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("plain property list") << *BinaryPlist::serialize(PlistValue(QStringLiteral("hello")));
        // A well-formed archive whose root is a text: the property list itself is sound, so the
        // failure has to come from looking for a project in it.
        QTest::newRow("archive of something else") << QLRYprojectArchive::archivedDataWithRootObject(Value("text"));
        QByteArray flipped = good;
        // The ninth byte from the end lies in the trailer, which fills the last 32 bytes of a
        // binary property list, so the objects are intact but can no longer be reached properly.
        flipped[flipped.size() - 9] = char(0x7f);
        QTest::newRow("damaged trailer") << flipped;
    }

    void hostileInputsFailWithAReason()
    {
        QFETCH(QByteArray, bytes);
        QLRYprojectDocument document;
        Result<void> read = document.readFromDataOfType(bytes, QLRYprojectDocument::projectType);
        QVERIFY(!read);
        QVERIFY(!read.errorString().isEmpty());
        QVERIFY(!read.errorString().contains('\n'));
        // The blank views are untouched by a failed read.
        QCOMPARE(document.countOfCustomObjects(), 7);
    }

    void smartViewSourceCycleIsBroken()
    {
        // Two smart views made each other's source in the file.
        auto document = std::make_shared<QLRYprojectDocument>();
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            auto smart = QLRYcustomObjectContainer::initWithDocument(document.get());
            smart->setDisplayName(name);
            smart->setIsFilterSet(true);
            smart->setSourceContainer(view(*document, "Scenes"));
            document->insertObjectInCustomObjectsAtIndex(Value(smart), document->countOfCustomObjects());
        }
        Result<PlistValue> root = BinaryPlist::parse(*document->dataOfType(QLRYprojectDocument::projectType));
        QVERIFY(root);
        PlistValue top = *root;
        PlistValue::Array objects = top.find("$objects")->toArray();
        // Maps a view's name to its index in the object table. The name is stored as a reference,
        // so finding it takes two steps: displayName gives an index, and the text stands at that
        // index. Entries whose displayName is not a reference are passed over.
        QHash<QString, quint64> viewIndex;
        for (size_t i = 0; i < objects.size(); ++i)
            if (const PlistValue *name = objects[i].find("displayName"); name && name->isUid())
                viewIndex.insert(objects[name->toUid()].toString(), i);
        QVERIFY(viewIndex.contains("A") && viewIndex.contains("B"));
        // A now points at B and B at A, by table index, so following the sources from either would
        // never reach a plain view.
        objects[viewIndex["A"]].dict().insert("sourceContainer", PlistValue::uid(viewIndex["B"]));
        objects[viewIndex["B"]].dict().insert("sourceContainer", PlistValue::uid(viewIndex["A"]));
        top.dict().insert("$objects", PlistValue(objects));
        LogCapture log;
        auto back = readBack(*BinaryPlist::serialize(top));
        QVERIFY(back);
        // Seven blank views plus A and B: breaking the cycle must not cost a view.
        QCOMPARE(back->countOfCustomObjects(), 9);
        for (const auto &v : back->customObjectsList())
            QVERIFY(v->objects()); // answers instead of recursing
        QVERIFY(back->dataOfType(QLRYprojectDocument::projectType));
        // Both lose their source: one refused the other, which then led nowhere.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(!back->containerWithDisplayName("A")->sourceContainer());
        QVERIFY(!back->containerWithDisplayName("B")->sourceContainer());
    }

    void outlinePackageReadsChapterFiles()
    {
        RichProject project;
        const QString package = m_env->path("Old.qlryoutline");
        QDir().mkpath(package);
        // The package is a folder with the project archive in Outline and the chapter texts in
        // files found by the chapter's name: One.qlrydoc belongs to the chapter One.
        QVERIFY(writeFile(package + "/Outline", *project.document->dataOfType(QLRYprojectDocument::projectType)));
        AttributedString chapterText(QStringLiteral("From the chapter file, five words."));
        QVERIFY(writeFile(package + "/One.qlrydoc",
                          *QLRYprojectArchive::writeTopLevel(
                              {{QStringLiteral("chapter"), Value(AttributedStringObject::make(chapterText, true))}})));

        QLRYprojectDocument document;
        QVERIFY(document.readFromFileOfType(package, QLRYprojectDocument::outlinePackageType));
        auto chapter = view(document, "Chapters")->objectInObjectsAtIndex(0).as<QLRYchapter>();
        // The archive in Outline has a text for this chapter too, so the comparison shows that the
        // chapter file wins.
        QCOMPARE(chapter->text()->string(), chapterText.string());
        QCOMPARE(chapter->text()->wordCount(), ZWWordCountingTextStorage::make(chapterText)->wordCount());

        // A chapter kept as RTF is read as RTF.
        QFile::remove(package + "/One.qlrydoc");
        QVERIFY(writeFile(package + "/One.rtf", "{\\rtf1\\ansi {\\fonttbl\\f0 Helvetica;}\\f0 Kept in RTF.}"));
        auto fromRtf = std::make_shared<QLRYprojectDocument>();
        QVERIFY(fromRtf->readFromFileOfType(package, QLRYprojectDocument::outlinePackageType));
        QCOMPARE(view(*fromRtf, "Chapters")->objectInObjectsAtIndex(0).as<QLRYchapter>()->text()->string(),
                 QString("Kept in RTF."));

        // Without a chapter file the text is empty; without "Outline" the package does not open.
        QFile::remove(package + "/One.rtf");
        QLRYprojectDocument second;
        QVERIFY(second.readFromFileOfType(package, QLRYprojectDocument::outlinePackageType));
        // The length is 0 although Outline itself holds a text for the chapter: in a package, the
        // text comes from the chapter file or not at all.
        QCOMPARE(view(second, "Chapters")->objectInObjectsAtIndex(0).as<QLRYchapter>()->text()->length(), 0);
        QFile::remove(package + "/Outline");
        QLRYprojectDocument third;
        QVERIFY(!third.readFromFileOfType(package, QLRYprojectDocument::outlinePackageType));
    }

    void chapterFileNamesStayInsideThePackage()
    {
        const QString package = m_env->path("Names.qlryoutline");
        QDir().mkpath(package + "/sub");
        QVERIFY(writeFile(package + "/a.qlrydoc", "x"));
        QVERIFY(writeFile(package + "/b.rtf", "x"));
        // This file does exist beside the package, so the empty answer for ../outside below comes
        // from refusing the name and not from a missing file.
        QVERIFY(writeFile(m_env->path("outside.qlrydoc"), "x"));
        QCOMPARE(QLRYprojectDocument::chapterFileIn(package, "a"), package + "/a.qlrydoc");
        QCOMPARE(QLRYprojectDocument::chapterFileIn(package, "b"), package + "/b.rtf");
        QCOMPARE(QLRYprojectDocument::chapterFileIn(package, "c"), QString());
        QCOMPARE(QLRYprojectDocument::chapterFileIn(package, "../outside"), QString());
        QCOMPARE(QLRYprojectDocument::chapterFileIn(package, ".."), QString());
    }

private:
    // Shared by the tests of the class, so folders written under its path need names of their own,
    // as Old and Names have.
    std::unique_ptr<TestEnvironment> m_env;

    // Hostile shapes read in this process, so that the sanitizers see every one: a file that
    // opens leaves nothing behind once its document closes, and one that fails halfway frees
    // what it had decoded.
    void hostileFilesReadOrFailCleanly()
    {
        for (const hostile::Project &shape : hostile::projects(2000)) {
            LogCapture log;
            Result<QLRYprojectContents> read = QLRYprojectArchive::read(shape.bytes, "quilloryproj");
            QVERIFY2(bool(read) == shape.readable, shape.name);
            for (const QString &line : log.lines())
                QVERIFY2(line.size() < 2000, qPrintable(QString::fromUtf8(shape.name) + ": " + line.left(200)));
            if (!read)
                continue;
            auto document = std::make_shared<QLRYprojectDocument>();
            document->takeContents(std::move(*read));
            document->buildAllTags();
            QVERIFY2(document->dataOfType("quilloryproj"), shape.name);
            document->close();
        }
    }
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
