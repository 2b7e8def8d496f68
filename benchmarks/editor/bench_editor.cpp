// A key typed into a chapter editor as the writer types it: a key event to the focused pane of a
// shown, split editor (two panes) with the chapter list's preview of the same chapter attached,
// then the event loop's turn (the undo step closed, the panes repainted). Chapters of 1,000,
// 100,000 and 1,000,000 words, the caret at the top or at the end; a letter and Backspace in
// turn keep the chapter as long. With "spelling" 0 the same with spell checking off (the
// setting followed live by every view), to tell the checking's share. The panes' first
// checking of the whole chapter (slices on the event loop after opening) is done before the
// keys: it is the cost of opening, not of a key.

#include "controls/qlryspellchecking.h"

#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString chapterText(int words)
{
    static const QStringList vocabulary = {
            QStringLiteral("the"),     QStringLiteral("storm"),  QStringLiteral("letter"),   QStringLiteral("harbour"),
            QStringLiteral("Kathleen"), QStringLiteral("orchard"), QStringLiteral("silver"),  QStringLiteral("candle"),
            QStringLiteral("promise"), QStringLiteral("winter"), QStringLiteral("ledger"),   QStringLiteral("bridge"),
            QStringLiteral("quiet"),   QStringLiteral("garden"), QStringLiteral("stranger"), QStringLiteral("window")};
    QRandomGenerator random(42);
    QString text;
    text.reserve(words * 7);
    for (int i = 1; i <= words; ++i) {
        text += vocabulary.at(int(random.bounded(vocabulary.size())));
        // Paragraphs of about 120 words.
        text += i % 120 == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text;
}

struct Editor
{
    QTemporaryDir dir;
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::shared_ptr<QLRYchapter> chapter = std::make_shared<QLRYchapter>();
    std::shared_ptr<QLRYeditChapterWC> editor;
    qlry::TextStorageMirror previewMirror;
    QTextEdit preview;

    explicit Editor(int words)
    {
        // A name of its own: an editor keeps a chapter's selection by name, and the next
        // size must not open where the last one was left.
        chapter->setValueForKey(qlry::Value(QStringLiteral("Chapter of %1 words").arg(words)), QStringLiteral("name"));
        chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(chapterText(words))));
        auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
        chapters->insertObjectInObjectsAtIndex(qlry::Value(chapter), chapters->countOfObjects());
        editor = QLRYeditChapterWC::editorForChapter(*document, chapter);
        document->addWindowController(editor);
        editor->window()->resize(1200, 800);
        editor->showWindow();
        editor->split(true);
        previewMirror.attach(chapter->text().get());
        preview.setDocument(previewMirror.document());
        preview.resize(500, 300);
        preview.show();
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
    }
    ~Editor()
    {
        preview.setDocument(nullptr);
        previewMirror.detach();
        editor->window()->close();
        document->close();
    }
};

std::unique_ptr<Editor> &current()
{
    static std::unique_ptr<Editor> editor;
    return editor;
}

Editor &editorOf(int words)
{
    static int shown = -1;
    if (shown != words) {
        current().reset();
        current() = std::make_unique<Editor>(words);
        shown = words;
    }
    return *current();
}

void BM_EditorKeystroke(benchmark::State &state)
{
    const int words = int(state.range(0));
    const bool atEnd = state.range(1) != 0;
    const bool spelling = state.range(2) != 0;
    Editor &e = editorOf(words);
    const auto values = qlry::UserDefaultsController::shared()->values();
    values->setValueForKey(spelling, QStringLiteral("autoSpellCheck"));
    QLRYchapterTextView *pane = e.editor->mainTextView();
    pane->setFocus();
    QTextCursor cursor(pane->document());
    cursor.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
    QApplication::processEvents();
    for (QLRYchapterTextView *view : e.editor->textViews()) {
        const QLRYspellChecking *checking = QLRYspellChecking::forView(view);
        if (checking && checking->highlighter())
            checking->highlighter()->finishChecking();
    }
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        if (typed)
            QTest::keyClick(pane, Qt::Key_X);
        else
            QTest::keyClick(pane, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.counters["words"] = double(e.chapter->text()->wordCount());
    // Typing leaves undo steps behind; they go with the benchmark.
    e.document->undoManager()->removeAllActions();
    values->setValueForKey(true, QStringLiteral("autoSpellCheck"));
}
BENCHMARK(BM_EditorKeystroke)
        ->ArgNames({"words", "atEnd", "spelling"})
        ->Args({1000, 0, 1})
        ->Args({1000, 1, 1})
        ->Args({1000, 0, 0})
        ->Args({100000, 0, 1})
        ->Args({100000, 1, 1})
        ->Args({100000, 0, 0})
        ->Args({1000000, 0, 1})
        ->Args({1000000, 1, 1})
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
    qlry::UserDefaultsController::shared()->values()->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current().reset();
    return 0;
}
