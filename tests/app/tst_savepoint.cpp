// The edited state follows the undo steps, as a writer sees it in the application: typed into a
// chapter editor, the chapter list's preview or a name field, saved with Ctrl+S, undone and
// redone with Ctrl+Z and Ctrl+Shift+Z, the project is unedited exactly when it holds what was
// saved. Each step checks the document and the windows' modified markers; a project shown
// unedited closes without asking.

#include "apptestsupport.h"

#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/qlrydocumentpanels.h"

#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/undomanager.h"

#include <QLineEdit>
#include <QTextEdit>

using qlry::Value;

namespace {

// Plays sequences of typing, saving, undoing and redoing in three different fields and compares
// the edited state after each step with an expected letter. The data function combines the
// sequences with the fields, and the test starts a new application on a newly written project for
// every row. Keys go to whichever widget has the focus, as they would for a writer. The text ends
// in a space so that what is typed after it begins a new word.
const QString chapterText = QStringLiteral("Begin. ");

// Besides the chapter, the project gets one character, whose name is what the name field rows
// edit. An empty path is returned when saving fails.
QString writeBook(const AppTestEnvironment &env)
{
    auto document = std::make_shared<QLRYprojectDocument>();
    auto chapter = std::make_shared<QLRYchapter>();
    chapter->setValueForKey(QStringLiteral("One"), QStringLiteral("name"));
    chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(chapterText)));
    document->containerWithDisplayName(QStringLiteral("Chapters"))->insertObjectInObjectsAtIndex(Value(chapter), 0);
    auto anna = std::make_shared<QLRYactor>();
    anna->setValueForKey(QStringLiteral("Anna"), QStringLiteral("name"));
    document->containerWithDisplayName(QStringLiteral("Characters"))->insertObjectInObjectsAtIndex(Value(anna), 0);
    const QString path = env.path(QStringLiteral("Book.quilloryproj"));
    const bool saved = document->saveTo(path, QLRYprojectDocument::projectType);
    document->close();
    return saved ? path : QString();
}


} // namespace

class TestSavePoint : public QObject
{
    Q_OBJECT

private slots:
    void editedFollowsUndoSteps_data();
    void editedFollowsUndoSteps();
};

void TestSavePoint::editedFollowsUndoSteps_data()
{
    QTest::addColumn<QString>("field");
    // Steps: "type TEXT", "backspace N", "save", "undo", "redo"; after each, 'e' (edited) or
    // 'c' (as saved).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    struct Sequence
    {
        const char *name;
        QStringList steps;
        const char *expected;
        // Marks a sequence that holds for text views alone; the loop below leaves it out for the
        // name field.
        bool textOnly;
    };
    // In the third sequence, typing "Other" after the undo discards the redo step that led to the
    // saved text, so no later step can reach it and every letter from there on is 'e'. In the
    // fifth, the second undo and the second redo find nothing left to do and must leave the state
    // alone. In the last, three words need three undos to return to the save.
    const QList<Sequence> sequences{
            {"undo back to the save", {"type More", "save", "type Words", "undo", "redo", "undo"}, "ececec", false},
            {"undo past the save", {"type More", "save", "undo", "redo", "undo"}, "ecece", false},
            {"undo past the save, then a new change", {"type More", "save", "undo", "type Other", "undo", "redo"}, "eceeee", false},
            {"backspace after the save", {"type More", "save", "backspace 2", "undo", "redo"}, "ecece", false},
            {"no change, saved twice", {"save", "type A", "save", "undo", "undo", "redo", "redo"}, "ceceecc", false},
            // Words typed one after another are a step each.
            {"words undone one by one", {"save", "type more words here", "undo", "undo", "undo", "redo"}, "ceeece", true},
    };
    // Six sequences in three fields, less the one that is for text only, make 17 rows.
    for (const char *field : {"chapter editor", "chapter preview", "name field"})
        for (const Sequence &sequence : sequences)
            if (!sequence.textOnly || QLatin1String(field) != QLatin1String("name field"))
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(field), QLatin1String(sequence.name))))
                        << QString::fromLatin1(field) << sequence.steps
                        << QString::fromLatin1(sequence.expected);
}

void TestSavePoint::editedFollowsUndoSteps()
{
    QFETCH(QString, field);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    // There must be one letter for each step, since the loop reads both by the same index.
    QCOMPARE(expected.size(), steps.size());
    AppTestEnvironment env;
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    const QString path = writeBook(env);
    QVERIFY(!path.isEmpty());
    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching({path});
    auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(delegate.documentController()->documentForFile(path));
    QVERIFY(document);
    auto *wc = dynamic_cast<QLRYprojectWC *>(document->wc().get());
    QVERIFY(wc);

    QWidget *target = nullptr;
    // Typing happens in the project window, except for the chapter editor, which has a window of
    // its own and replaces this below.
    QWidget *window = wc->window();
    if (field == QLatin1String("name field")) {
        wc->switchToView(QStringLiteral("Characters"));
        target = wc->activeViewController()->nameTextField();
    } else {
        wc->switchToView(QStringLiteral("Chapters"));
        auto *list = qobject_cast<QLRYchapterViewController *>(wc->activeViewController());
        QVERIFY(list);
        target = list->textView();
        if (field == QLatin1String("chapter editor")) {
            wc->performCommand(QLRYprojectCommands::editChapters);
            // The editor is a further window controller of the same document, and the one just
            // opened is last in the list.
            auto *editor = dynamic_cast<QLRYeditChapterWC *>(document->windowControllers().last().get());
            QVERIFY(editor);
            target = editor->mainTextView();
            window = editor->window();
        }
    }
    QVERIFY(focusInShownWindow(target));
    // Puts the caret at the end, so typing appends and backspace removes what was typed: after
    // "More", two backspaces leave "Begin. Mo" in the chapter.
    pressOnFocus(Qt::Key_End, Qt::ControlModifier);
    waitForEvents();
    // Opening the project, changing views and taking the focus must not count as changes, or the
    // first letters would mean nothing.
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!window->isWindowModified());

    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (step.startsWith(QLatin1String("type "))) {
            // Skips the five characters of "type "; the ten skipped below are those of "backspace
            // ".
            typeIntoFocus(step.mid(5));
        } else if (step.startsWith(QLatin1String("backspace "))) {
            for (int n = step.mid(10).toInt(); n > 0; --n)
                pressOnFocus(Qt::Key_Backspace);
        } else if (step == QLatin1String("save")) {
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        } else if (step == QLatin1String("undo")) {
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        } else {
            // Whatever is left has to be "redo", so a misspelt step fails instead of passing as
            // one.
            QVERIFY(step == QLatin1String("redo"));
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        // Lets pending events run first, so that the document and the window markers have settled
        // when they are read.
        waitForEvents();
        const bool edited = expected.at(i) == u'e';
        const QString where = QStringLiteral("after step %1, %2").arg(i + 1).arg(step);
        QVERIFY2(document->isDocumentEdited() == edited, qPrintable(where));
        QVERIFY2(window->isWindowModified() == edited, qPrintable(where));
        // An edit made in the chapter editor has to mark the project window as well; for the other
        // two fields this is the same window as above.
        QVERIFY2(wc->window()->isWindowModified() == edited, qPrintable(where));
        // No step may move the focus, saving included, or the next keys would go elsewhere.
        QCOMPARE(QApplication::focusWidget(), target);
    }

    // Closing asks about unsaved changes only when there are some; asked, the writer cancels.
    QLRYdocumentPanels::setCloseAnswerForTesting(QLRYdocumentPanels::CloseAnswer::Cancel);
    // The last letter decides. After 'c' the window closes and no project is left; after 'e' the
    // question is cancelled and the project stays. A question asked without need would be
    // cancelled too, leave the project open and so fail the check.
    const bool edited = expected.back() == u'e';
    wc->window()->close();
    waitForEvents();
    // Cleared before the comparison, because a failing check returns at once and the answer would
    // stay set for the next row.
    QLRYdocumentPanels::setCloseAnswerForTesting(std::nullopt);
    QCOMPARE(delegate.documentController()->documents().isEmpty(), !edited);
}

QTEST_MAIN(TestSavePoint)
#include "tst_savepoint.moc"
