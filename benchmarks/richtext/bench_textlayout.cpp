// A chapter shown as a writer has it: two editor panes over two mirrors and a third mirror
// standing for the chapter list's preview. Keys typed into the first pane (each one painted
// in both panes), showing the chapter in a pane, and scrolling it with the scroll bar, on a
// 1k-word and a 1M-word chapter, each with our document layout and with Qt's own.
#include "benchmarkchapter.h"

#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace qlry;

namespace {

enum Layout { QtLayout = 0, OurLayout = 1 };

AttributedString chapter(int words)
{
    ParagraphStyle style;
    style.firstLineHeadIndent = 28;
    style.paragraphSpacing = 12;
    return benchmarkchapter::chapter(words, 100, {{TextAttribute::ParagraphStyle, Value(style)}});
}

void useLayout(TextStorageMirror &mirror, Layout layout)
{
    if (layout == QtLayout) {
        // Dropping the installed layout makes the document build Qt's standard one.
        mirror.document()->setDocumentLayout(nullptr);
        mirror.document()->documentLayout();
    }
}

// Two panes side by side in a shown window, and the preview's mirror at its own width.
struct Editor
{
    Editor(int words, Layout layout) : storage(chapter(words))
    {
        window.resize(1200, 800);
        auto *row = new QHBoxLayout(&window);
        for (int i = 0; i < 2; ++i) {
            panes[i] = new QTextEdit(&window);
            row->addWidget(panes[i]);
        }
        show(layout);
    }
    ~Editor()
    {
        // Panes let go of the mirrors' documents before the mirrors go.
        for (QTextEdit *pane : panes)
            delete pane;
    }

    void show(Layout layout)
    {
        for (int i = 0; i < 3; ++i)
            showIn(i, layout);
        window.show();
        QApplication::processEvents();
    }

    // A new mirror for a pane (or the preview, 2), showing the chapter from its start.
    void showIn(int i, Layout layout)
    {
        if (i < 2)
            panes[i]->setDocument(nullptr);
        mirrors[i] = std::make_unique<TextStorageMirror>();
        useLayout(*mirrors[i], layout);
        mirrors[i]->attach(&storage);
        if (i == 2) {
            mirrors[i]->document()->setTextWidth(420);
            return;
        }
        panes[i]->setDocument(mirrors[i]->document());
        panes[i]->setTextCursor(QTextCursor(panes[i]->document()));
    }

    ZWWordCountingTextStorage storage;
    QWidget window;
    QTextEdit *panes[2] = {};
    std::unique_ptr<TextStorageMirror> mirrors[3];
};

void paint()
{
    QApplication::processEvents();
}

// A letter typed and taken back in turn, at the start, the middle or the end of the chapter.
void BM_Key(benchmark::State &state)
{
    Editor editor(int(state.range(0)), Layout(state.range(2)));
    QTextEdit *pane = editor.panes[0];
    QTextDocument *doc = pane->document();
    const int where = int(state.range(1));
    const int block = where == 0 ? 0 : where == 1 ? doc->blockCount() / 2 : doc->blockCount() - 1;
    QTextCursor c(doc->findBlockByNumber(block));
    c.movePosition(QTextCursor::NextWord);
    pane->setTextCursor(c);
    pane->setFocus();
    paint();
    // A few keys first: what a layout does once (a first full pass) is not a key's cost.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(pane, Qt::Key_X);
        paint();
        QTest::keyClick(pane, Qt::Key_Backspace);
        paint();
    }
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            QTest::keyClick(pane, Qt::Key_Backspace);
        else
            QTest::keyClick(pane, Qt::Key_X);
        typed = !typed;
        paint();
    }
    state.counters["words"] = double(editor.storage.wordCount());
}

// The chapter shown in a pane, the other pane and the preview showing it already: a mirror
// loaded, the pane painted with the caret at the start.
void BM_ShowChapter(benchmark::State &state)
{
    Editor editor(int(state.range(0)), Layout(state.range(1)));
    for (auto _ : state) {
        editor.showIn(0, Layout(state.range(1)));
        editor.panes[0]->viewport()->repaint();
    }
}

// One frame of dragging the scroll bar from the top to the bottom in 100 steps.
void BM_ScrollFrame(benchmark::State &state)
{
    Editor editor(int(state.range(0)), Layout(state.range(1)));
    QTextEdit *pane = editor.panes[0];
    QScrollBar *bar = pane->verticalScrollBar();
    int step = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(int(qint64(bar->maximum()) * step / 100));
        pane->viewport()->repaint();
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        step = (step + 1) % 101;
    }
    state.counters["slowest_ms"] = slowest;
}

} // namespace

BENCHMARK(BM_Key)
        ->ArgNames({"words", "where", "ours"})
        ->ArgsProduct({{1000, 1000000}, {0, 1, 2}, {QtLayout, OurLayout}})
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowChapter)
        ->ArgNames({"words", "ours"})
        ->ArgsProduct({{1000, 1000000}, {QtLayout, OurLayout}})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)
        ->ArgNames({"words", "ours"})
        ->ArgsProduct({{1000000}, {QtLayout, OurLayout}})
        ->Iterations(202)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
