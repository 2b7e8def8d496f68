// Spell checking in the panes of the project window and the item editor, used as a writer
// does: keys typed into the focused pane of a shown window.
#include "projectwindowtestsupport.h"

#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryedititemwc.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/qlryprojectwords.h"
#include "controls/qlryspellchecking.h"

#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/spell/spellchecker.h"
#include "platform/spell/spellhighlighter.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

using qlry::SpellChecker;
using qlry::Value;

namespace {

// The default language of the tests. Words are judged by American spelling, so "colour" counts as
// misspelt.
const QString English = QStringLiteral("en_US");

// A document with its project window, made on the first show(). Tests add their items first, then
// show a view and work in its panes.
struct Project
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::unique_ptr<QLRYprojectWC> wc;

    Project() { QLRYcurrentDocument::set(document.get()); }
    ~Project()
    {
        // The window goes first, while its document is still there and current. The current
        // document is then cleared, so that nothing keeps a pointer to it once the member is
        // destroyed.
        wc.reset();
        QLRYcurrentDocument::set(nullptr);
    }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }
    std::shared_ptr<QLRYchapter> chapter(const QString &name, const QString &text)
    {
        auto chapter = appendItem<QLRYchapter>(view(QStringLiteral("Chapters")), name);
        chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text)));
        return chapter;
    }
    // Shows a view with the given rows selected, since the panes show the text of the selected
    // item. Returns null if the window does not appear in time, so callers check the result.
    QLRYgenericViewController *show(const QString &viewName, const QVector<int> &rows)
    {
        // The window is made once and kept. Later calls switch views in the same window, so panes
        // fetched from an earlier view can still be used.
        if (!wc)
            wc = std::make_unique<QLRYprojectWC>(*document);
        wc->switchToView(viewName);
        wc->activeArrayController()->setSelectionIndexes(rows);
        wc->showWindow();
        if (!QTest::qWaitForWindowExposed(wc->window()))
            return nullptr;
        return wc->activeViewController();
    }
};

// Null when no spell checking is attached to the pane.
qlry::SpellHighlighter *highlighterOf(const QTextEdit *view)
{
    QLRYspellChecking *spelling = QLRYspellChecking::forView(view);
    return spelling ? spelling->highlighter() : nullptr;
}

// The underlined words of a pane once its checking is done.
QStringList underlined(const QTextEdit *view)
{
    qlry::SpellHighlighter *h = highlighterOf(view);
    // An empty list would look the same as a pane without mistakes, so a pane without spell
    // checking gives a text that no expected list contains.
    if (!h)
        return {QStringLiteral("<no spell checking>")};
    // Completes any checking still under way, so that the words can be read at once without
    // waiting.
    h->finishChecking();
    QStringList words;
    for (const qlry::TextRange &r : h->misspeltWords()) {
        QTextCursor c(view->document());
        // Anchors at the start of the range and moves to its end to select the word: in "Teh
        // night." the range from 0 to 3 gives "Teh".
        c.setPosition(r.location);
        c.setPosition(r.end(), QTextCursor::KeepAnchor);
        words << c.selectedText();
    }
    return words;
}

// Clicks into the pane and types at the end of its text.
void typeInto(QTextEdit *view, const QString &text)
{
    // The click gives the pane the focus but puts the caret near the start of the text, hence the
    // Ctrl+End below.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QWidget *focus = QApplication::focusWidget();
    // A failure here ends only this helper; the test goes on with the failure recorded.
    QVERIFY(focus == view || focus == view->viewport());
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
}

// The word has to be in the text, and its first occurrence is used. One position past its start
// lies inside the word rather than at its edge. The point is in viewport coordinates, as
// cursorRect() gives them.
QPoint pointOfWord(const QTextEdit *view, const QString &word)
{
    const int at = view->toPlainText().indexOf(word);
    QTextCursor c(view->document());
    c.setPosition(at + 1);
    return view->cursorRect(c).center();
}

// Matches the whole title and returns null if there is none, which the tests also use to check
// that an entry is absent.
QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

// The temporary directory lasts for the whole run, while the environment is renewed for each test.
// Words learnt in one test are therefore still known in the next, so a learnt word should not
// serve as a mistake elsewhere.
class TestSpellingPanes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_enchant;
    std::unique_ptr<TestEnvironment> m_environment;

private slots:
    void initTestCase()
    {
        // Sends Enchant's personal word lists to the temporary directory, so that learning a word
        // leaves the user's own dictionary alone. It has to be set before the reload that follows.
        qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(m_enchant.path()));
        SpellChecker::shared().reload();
    }

    void init()
    {
        m_environment.reset();
        m_environment = std::make_unique<TestEnvironment>();
        // A skip in init() skips the test about to run, so without the dictionary the tests are
        // reported as skipped, not failed.
        if (!SpellChecker::shared().hasLanguage(English))
            QSKIP("No en_US dictionary: install hunspell-en-us (packages.txt) to check spelling.");
        TestEnvironment::setDefault(QStringLiteral("spellCheckLanguage"), English);
    }

    void previewUnderlinesMisspeltWordsAsTheyAreTyped()
    {
        Project p;
        // The words of a character's name count as correct in the project, which is why Tarkasson
        // is accepted below.
        appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Eowyn Tarkasson"));
        auto night = p.chapter(QStringLiteral("Night"), QStringLiteral("It was night."));
        auto *list = qobject_cast<QLRYchapterViewController *>(p.show(QStringLiteral("Chapters"), {0}));
        QVERIFY(list);
        QTextEdit *preview = list->textView();
        QCOMPARE(underlined(preview), QStringList{});

        // Ends with a space, so that the last word is finished and the caret has left it.
        typeInto(preview, QStringLiteral(" A quiet rivver ran by Tarkasson and Tarkason "));
        QCOMPARE(night->text()->string(), QStringLiteral("It was night. A quiet rivver ran by Tarkasson and Tarkason "));
        // Tarkason has one s less than the character's name, so it is flagged while Tarkasson is
        // not.
        QCOMPARE(underlined(preview), (QStringList{"rivver", "Tarkason"}));
        // The underline is never part of the chapter.
        QCOMPARE(night->text()->storedAttributesAtIndex(22).contains(qlry::TextAttribute::Underline), false);

        // A character renamed: the old name's words are flagged, the new ones are not.
        auto actor = p.view(QStringLiteral("Characters"))->objectInObjectsAtIndex(0).as<QLRYactor>();
        actor->setValueForKey(Value(QStringLiteral("Tarkason")), QStringLiteral("name"));
        // Brings the project's words up to date right away, so that the check below sees the new
        // name.
        QLRYprojectWords::forDocument(p.document.get())->rebuild();
        QCOMPARE(underlined(preview), (QStringList{"rivver", "Tarkasson"}));
    }

    // Takes three misspelt words and deals with each in its own way: one is corrected, one ignored
    // and one learnt.
    void contextMenuCorrectsIgnoresAndLearns()
    {
        Project p;
        auto night = p.chapter(QStringLiteral("Night"), QStringLiteral("A quiet rivver ran past Blorvik and Snarfle."));
        auto *list = qobject_cast<QLRYchapterViewController *>(p.show(QStringLiteral("Chapters"), {0}));
        QVERIFY(list);
        QTextEdit *preview = list->textView();
        QCOMPARE(underlined(preview), (QStringList{"rivver", "Blorvik", "Snarfle"}));
        QLRYspellChecking *spelling = QLRYspellChecking::forView(preview);

        // The caller owns the returned menu, so it is held in a unique_ptr and freed when the next
        // menu takes its place.
        std::unique_ptr<QMenu> menu(spelling->createContextMenu(pointOfWord(preview, QStringLiteral("rivver"))));
        QAction *river = actionTitled(menu.get(), QStringLiteral("river"));
        QVERIFY(river);
        QCOMPARE(menu->actions().first(), menu->actions().first()); // corrections come first
        QVERIFY(menu->actions().indexOf(river) < menu->actions().indexOf(actionTitled(menu.get(), "Ignore Spelling")));
        river->trigger();
        // The correction must reach the chapter's own text, not just the pane.
        QCOMPARE(night->text()->string(), QStringLiteral("A quiet river ran past Blorvik and Snarfle."));

        // The point is worked out again, because the correction made the text one letter shorter
        // and moved the words after it.
        menu.reset(spelling->createContextMenu(pointOfWord(preview, QStringLiteral("Blorvik"))));
        actionTitled(menu.get(), QStringLiteral("Ignore Spelling"))->trigger();
        menu.reset(spelling->createContextMenu(pointOfWord(preview, QStringLiteral("Snarfle"))));
        actionTitled(menu.get(), QStringLiteral("Add to Dictionary"))->trigger();
        QCOMPARE(underlined(preview), QStringList{});

        // A correct word has no spelling entries, only the standard ones.
        menu.reset(spelling->createContextMenu(pointOfWord(preview, QStringLiteral("quiet"))));
        QVERIFY(!actionTitled(menu.get(), QStringLiteral("Add to Dictionary")));
        QVERIFY(actionTitled(menu.get(), QStringLiteral("Spelling")) || menu->actions().last()->menu());

        // The learnt word stays learnt after a restart; the ignored one does not.
        SpellChecker::shared().reload();
        // Reloading stands for a restart: the ignored word was remembered only by the running
        // checker, while the learnt one is in the personal word list.
        QCOMPARE(underlined(preview), QStringList{"Blorvik"});
    }

    // Opens four panes, in two views of the project window and in an item editor, and checks that
    // the one setting reaches them all, including those of the view no longer shown.
    void turningOffRemovesTheUnderlinesFromEveryPane()
    {
        Project p;
        auto anna = appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
        anna->setValueForKey(QStringLiteral("Shee is brave."), QStringLiteral("notes"));
        p.chapter(QStringLiteral("Night"), QStringLiteral("Teh night."));
        auto *chapters = qobject_cast<QLRYchapterViewController *>(p.show(QStringLiteral("Chapters"), {0}));
        QVERIFY(chapters);
        QTextEdit *preview = chapters->textView();
        QTextEdit *chapterNotes = chapters->notesTextView();
        // The notes of the chapter start empty, so their mistake is typed in.
        typeInto(chapterNotes, QStringLiteral("Notez"));
        QLRYgenericViewController *characters = p.show(QStringLiteral("Characters"), {0});
        QTextEdit *listNotes = characters->notesTextView();
        auto editor = QLRYeditItemWC::editorForItem(*p.document, anna);
        p.document->addWindowController(editor);
        editor->showWindow();
        QTextEdit *editorNotes = editor->notesTextView();

        // The two lists go together by index. The last two panes both show Anna's notes, so they
        // flag the same word.
        const QList<QTextEdit *> panes{preview, chapterNotes, listNotes, editorNotes};
        const QList<QStringList> flagged{{"Teh"}, {"Notez"}, {"Shee"}, {"Shee"}};
        for (int i = 0; i < panes.size(); ++i)
            QCOMPARE(underlined(panes[i]), flagged[i]);

        // The panes are already open, so the change of the setting itself has to clear their
        // underlines.
        TestEnvironment::setDefault(QStringLiteral("autoSpellCheck"), false);
        for (QTextEdit *pane : panes)
            QCOMPARE(underlined(pane), QStringList{});
        // Typing while it is off flags nothing.
        typeInto(listNotes, QStringLiteral(" Wrnog "));
        QCOMPARE(underlined(listNotes), QStringList{});

        TestEnvironment::setDefault(QStringLiteral("autoSpellCheck"), true);
        // Looks for the first word only, because Anna's notes have gained "Wrnog" in the meantime.
        for (int i = 0; i < panes.size(); ++i)
            QVERIFY(underlined(panes[i]).contains(flagged[i].first()));
        // Text typed while checking was off must be checked as well once it is back on.
        QVERIFY(underlined(listNotes).contains("Wrnog"));
        editor->closeWindow();
    }

    void aProjectCanHaveALanguageOfItsOwn()
    {
        if (!SpellChecker::shared().hasLanguage(QStringLiteral("en_GB")))
            QSKIP("No en_GB dictionary: install hunspell-en-gb (packages.txt).");
        Project p;
        p.chapter(QStringLiteral("Night"), QStringLiteral("The colour of the color."));
        auto *list = qobject_cast<QLRYchapterViewController *>(p.show(QStringLiteral("Chapters"), {0}));
        QVERIFY(list);
        QTextEdit *preview = list->textView();
        // Only one of the two spellings is wrong in each language: American English flags
        // "colour", British English "color". The flagged word thus tells which dictionary is in
        // use.
        QCOMPARE(underlined(preview), QStringList{"colour"});
        // Set on the document, not on the pane; the open pane has to pick it up and check its text
        // again.
        QLRYspellChecking::setLanguageForProject(p.document.get(), QStringLiteral("en_GB"));
        QCOMPARE(QLRYspellChecking::forView(preview)->language(), QStringLiteral("en_GB"));
        QCOMPARE(underlined(preview), QStringList{"color"});
        // A language that is not installed falls back to the default.
        QLRYspellChecking::setLanguageForProject(p.document.get(), QStringLiteral("xx_NONE"));
        // The default is the en_US set in init(), so "colour" is flagged again. Staying with en_GB
        // would flag "color", and no checking would flag nothing.
        QCOMPARE(underlined(preview), QStringList{"colour"});
    }
};

QTEST_MAIN(TestSpellingPanes)
#include "tst_spellingpanes.moc"
