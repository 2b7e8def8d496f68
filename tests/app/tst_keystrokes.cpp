// Every keystroke reaches the project: what a writer types into a list's notes or name, an item
// editor's notes or a tag's cell is in the file after Save, auto-save, Close and Quit, and
// Revert throws it away. The typing goes to the focused widget of the shown window, and the
// file is read back with the project's own reader.

#include "apptestsupport.h"

#include "mainwindowcontroller.h"
#include "projectwindow/qlryedititemwc.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/commandnames.h"
#include "controls/qlrydocumentpanels.h"

#include "document/qlryprojectarchive.h"

#include "model/items/notesdata.h"
#include "model/items/qlryactor.h"

#include "platform/rtf/rtfd.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTableView>
#include <QTextEdit>

using qlry::Value;

namespace {

// The notes in every book written here. An edit that is kept is added at the end, so after typing
// "! More" the file is expected to hold "Old notes.! More".
const QString oldNotes = QStringLiteral("Old notes.");

// What the file holds about the first character.
struct Stored
{
    QString name;
    QString notes;
    QStringList tags;
};

// Reads the file from disk without touching the open document, so only what was really written
// counts. A file that cannot be opened or parsed gives a Stored with every field empty, which the
// caller notices by the empty name.
Stored readCharacter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qlry::Result<QLRYprojectContents> contents = QLRYprojectArchive::read(file.readAll(), QLRYprojectDocument::projectType);
    if (!contents)
        return {};
    // The view is found by its display name. Entries that are no container and an empty Characters
    // container are skipped, so index 0 exists when it is read below.
    for (const Value &entry : *contents->customObjects) {
        auto view = entry.as<QLRYcustomObjectContainer>();
        if (!view || view->displayName().toString() != QLatin1String("Characters") || view->countOfObjects() == 0)
            continue;
        auto anna = view->objectInObjectsAtIndex(0).as<QLRYactor>();
        Stored stored;
        stored.name = anna->name().toString();
        // The notes are kept as data, not as a string. Decoding them and taking the plain string
        // leaves formatting out of the comparison.
        stored.notes = QLRYnotesAttributedString(anna->valueForKey(QStringLiteral("notes")))->string();
        for (const Value &tag : *anna->tags())
            stored.tags.append(tag.toDictionary()->objectForKey(QStringLiteral("name")).toString());
        return stored;
    }
    return {};
}

// A saved project whose Characters view holds Anna, with notes and the tag "old".
QString writeBook(const AppTestEnvironment &env)
{
    // The project is built in memory and saved, so that the test opens it from disk as it would
    // any other file.
    auto document = std::make_shared<QLRYprojectDocument>();
    auto anna = std::make_shared<QLRYactor>();
    anna->setValueForKey(QStringLiteral("Anna"), QStringLiteral("name"));
    anna->setValueForKey(Value(QLRYnotesDataFromPlainString(oldNotes)), QStringLiteral("notes"));
    // A tag is a dictionary with its text under "name", the shape readCharacter() takes apart
    // again.
    anna->mutableArrayValueForKey(QStringLiteral("tags"))
            .append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(QStringLiteral("old"))}})));
    auto characters = document->containerWithDisplayName(QStringLiteral("Characters"));
    characters->insertObjectInObjectsAtIndex(Value(anna), 0);
    const QString path = env.path(QStringLiteral("Book.quilloryproj"));
    // The result is kept until the document is closed, so it is closed whether or not the save
    // worked. An empty path tells the caller that there is no book.
    const bool saved = document->saveTo(path, QLRYprojectDocument::projectType);
    document->close();
    return saved ? path : QString();
}


} // namespace

// Both tests write a fresh book, open it through the application delegate and type into the
// focused widget. The first judges by the file after a command has run, the second by the
// character object in memory after the undo keys.
class TestKeystrokes : public QObject
{
    Q_OBJECT

private slots:
    void typingIsSavedOrReverted_data();
    void typingIsSavedOrReverted();
    void undoKeysUndoTheTyping_data();
    void undoKeysUndoTheTyping();
};

void TestKeystrokes::typingIsSavedOrReverted_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("action");
    // Four fields times five actions give twenty rows, named like "notes, save" or "tag, quit".
    for (const char *field : {"notes", "name", "item editor notes", "tag"})
        for (const char *action : {"save", "auto-save", "close", "revert", "quit"})
            QTest::addRow("%s, %s", field, action) << QString::fromLatin1(field) << QString::fromLatin1(action);
}

void TestKeystrokes::typingIsSavedOrReverted()
{
    QFETCH(QString, field);
    QFETCH(QString, action);
    AppTestEnvironment env;
    // The defaults are set before the delegate launches. The checks after Close and Quit expect an
    // empty document list, so the book has to be the only document open.
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    const QString path = writeBook(env);
    QVERIFY(!path.isEmpty());
    // The prepared answers take the place of a user at the close and revert questions. The "close"
    // rows expect the typing in the file because the answer here is Save.
    QLRYdocumentPanels::setCloseAnswerForTesting(QLRYdocumentPanels::CloseAnswer::Save);
    QLRYdocumentPanels::setRevertAnswerForTesting(true);
    {
        // The delegate lives in a block of its own, so it and the document pointer are gone before
        // the prepared answers are taken back at the end.
        QLRYappDelegate delegate;
        delegate.applicationDidFinishLaunching({path});
        auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(delegate.documentController()->documentForFile(path));
        QVERIFY(document);
        auto *wc = dynamic_cast<QLRYprojectWC *>(document->wc().get());
        wc->switchToView(QStringLiteral("Characters"));
        QLRYgenericViewController *list = wc->activeViewController();
        // The list opens on its first row.
        QCOMPARE(list->arrayController()->selectionIndexes(), QVector<int>{0});

        // What the writer types, and what the file then holds in that place.
        QString typed;
        // Each branch only finds the widget; focusing and typing are shared below, since the keys
        // go to whatever has the focus.
        QWidget *target = nullptr;
        if (field == QLatin1String("notes")) {
            target = list->notesTextView();
        } else if (field == QLatin1String("name")) {
            target = list->nameTextField();
        } else if (field == QLatin1String("item editor notes")) {
            // The command opens the item editor as a further window of the document, so its
            // controller is the last in the list. The cast gives null if something else was
            // opened.
            wc->performCommand(QLRYprojectCommands::editItems);
            auto *editor = dynamic_cast<QLRYeditItemWC *>(document->windowControllers().last().get());
            QVERIFY(editor);
            target = editor->notesTextView();
        } else {
            target = list->tagsTable();
        }
        QVERIFY(focusInShownWindow(target));
        if (field == QLatin1String("tag")) {
            // Renaming the tag in its cell; the cell is still open when the command comes.
            QTest::keyClick(target, Qt::Key_Home);
            // F2 opens an editor in the current cell. That editor is a widget of its own and takes
            // the focus, which the next check confirms before anything is typed.
            QTest::keyClick(target, Qt::Key_F2);
            QVERIFY(QApplication::focusWidget() != target);
            typeIntoFocus(QStringLiteral("plot"));
            // The new text replaces the old tag instead of following it, so the file is expected
            // to hold "plot" alone.
            typed = QStringLiteral("plot");
            // Text in an open cell has not reached the project yet. The command that follows has
            // to commit the cell first, or the typed name would be missing from the file.
            QVERIFY(!document->isDocumentEdited());
        } else {
            // End puts the cursor behind the existing text, so a kept name reads "Anna! More".
            pressOnFocus(Qt::Key_End);
            // One character goes in alone, so the check below sees the state after a single
            // keystroke and not after the whole text.
            typeIntoFocus(QStringLiteral("!"));
            waitForEvents();
            // Edited from the first keystroke on.
            QVERIFY(document->isDocumentEdited());
            typeIntoFocus(QStringLiteral(" More"));
            typed = QStringLiteral("! More");
        }

        // In the tag rows this is the open cell editor and not the table, so the shortcuts arrive
        // where a writer's keys would.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (action == QLatin1String("save")) {
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        } else if (action == QLatin1String("auto-save")) {
            // The edited flag is polled instead of read once, so the write may finish after
            // autoSave() has returned.
            document->autoSave();
            QTRY_VERIFY(!document->isDocumentEdited());
        } else if (action == QLatin1String("close")) {
            // The window's close box.
            wc->window()->close();
            // An empty list shows that the close went through and was not held up by the question
            // about unsaved changes.
            QVERIFY(delegate.documentController()->documents().isEmpty());
        } else if (action == QLatin1String("revert")) {
            delegate.mainWindowController()->actionForCommand(qlry::Commands::RevertDocumentToSaved)->trigger();
        } else {
            // Quit closes the documents but leaves the test process running, so the file can still
            // be read afterwards.
            QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(delegate.documentController()->documents().isEmpty());
        }
        waitForEvents();

        const Stored stored = readCharacter(path);
        // Revert is the one action that throws the typing away. For the name field that means
        // "Anna" after revert and "Anna! More" after the other four.
        const bool kept = action != QLatin1String("revert");
        if (field == QLatin1String("tag")) {
            QCOMPARE(stored.tags, QStringList{kept ? typed : QStringLiteral("old")});
        } else if (field == QLatin1String("name")) {
            QCOMPARE(stored.name, kept ? QStringLiteral("Anna") + typed : QStringLiteral("Anna"));
        } else {
            QCOMPARE(stored.notes, kept ? oldNotes + typed : oldNotes);
        }
        // Checked in the rows for notes and tags too: a name is there after every action, so an
        // empty one means that readCharacter() found no character.
        QCOMPARE(stored.name.isEmpty(), false);

        if (!kept) {
            // The window shows the project as saved, on the same view, with no list of the old
            // views left and no editor of an old item.
            QVERIFY(!document->isDocumentEdited());
            QCOMPARE(wc->activeViewName(), QStringLiteral("Characters"));
            QCOMPARE(wc->loadedViewCount(), 1);
            // The list is fetched again, since the checks are about what the window shows after
            // the revert and not about the list that was typed into.
            list = wc->activeViewController();
            // Comparing with the document's present container catches a list that still shows one
            // from before the revert.
            QCOMPARE(list->representedContainer(), document->containerWithDisplayName(QStringLiteral("Characters")));
            QCOMPARE(list->arrayController()->selectionIndexes(), QVector<int>{0});
            QCOMPARE(list->nameTextField()->text(), QStringLiteral("Anna"));
            QCOMPARE(list->notesTextView()->toPlainText(), oldNotes);
            // Only the project window may remain. In the "item editor notes" row the editor was
            // open as well and has to be gone.
            QCOMPARE(document->windowControllers().size(), 1);
        }
    }
    // The answers are static and outlive this function, so they are cleared for whatever runs
    // next.
    QLRYdocumentPanels::setCloseAnswerForTesting(std::nullopt);
    QLRYdocumentPanels::setRevertAnswerForTesting(std::nullopt);
}

void TestKeystrokes::undoKeysUndoTheTyping_data()
{
    QTest::addColumn<QString>("field");
    for (const char *field : {"notes", "name", "item editor notes"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

// The undo keys in a field undo what was typed there, in the item too.
void TestKeystrokes::undoKeysUndoTheTyping()
{
    QFETCH(QString, field);
    AppTestEnvironment env;
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    const QString path = writeBook(env);
    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching({path});
    auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(delegate.documentController()->documentForFile(path));
    auto *wc = dynamic_cast<QLRYprojectWC *>(document->wc().get());
    wc->switchToView(QStringLiteral("Characters"));
    QLRYgenericViewController *list = wc->activeViewController();
    // This is the object the list shows, so the test follows the typing in the model without
    // saving.
    auto anna = list->arrayController()->arrangedObjectAt(0).as<QLRYactor>();
    // Reads the character anew at each call. Both notes fields, the list's and the item editor's,
    // edit the same notes and share the second branch.
    auto value = [&] {
        return field == QLatin1String("name") ? anna->name().toString()
                                              : QLRYnotesAttributedString(anna->valueForKey(QStringLiteral("notes")))->string();
    };
    // The casts give both branches one type, which the conditional operator needs for two
    // different widget classes.
    QWidget *target = field == QLatin1String("name") ? static_cast<QWidget *>(list->nameTextField())
                                                      : static_cast<QWidget *>(list->notesTextView());
    if (field == QLatin1String("item editor notes")) {
        wc->performCommand(QLRYprojectCommands::editItems);
        target = dynamic_cast<QLRYeditItemWC *>(document->windowControllers().last().get())->notesTextView();
    }
    const QString before = value();
    QVERIFY(focusInShownWindow(target));
    pressOnFocus(Qt::Key_End);
    typeIntoFocus(QStringLiteral(" Brave."));
    waitForEvents();
    // The text is in the item before any save; without this check the comparison after undo would
    // also pass if the typing had never arrived.
    QCOMPARE(value(), before + QStringLiteral(" Brave."));
    pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
    waitForEvents();
    // A single undo takes back all seven characters of " Brave.", so they form one step and not
    // seven.
    QCOMPARE(value(), before);
    // The writer can go on typing after an undo: the focus has to be in the same widget as before.
    QCOMPARE(QApplication::focusWidget(), target);
}

// The class is declared in a .cpp file, so the moc output has to be included below it for Q_OBJECT
// to link.
QTEST_MAIN(TestKeystrokes)
#include "tst_keystrokes.moc"
