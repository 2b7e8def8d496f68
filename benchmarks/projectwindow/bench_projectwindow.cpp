// The project window with 10,000 items with notes in one view: a keystroke in the search field
// (filter and table update), a keystroke in an item's notes (written to the item at once), and
// switching between views.
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/qlrykeynavtableview.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrytask.h"
#include "model/smartviews/smartviewevaluator.h"

#include "platform/userdefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int itemCount = 10000;

const QStringList &vocabulary()
{
    static const QStringList words = {
            QStringLiteral("the"),     QStringLiteral("storm"),  QStringLiteral("letter"),  QStringLiteral("harbour"),
            QStringLiteral("Kathleen"), QStringLiteral("orchard"), QStringLiteral("silver"),  QStringLiteral("candle"),
            QStringLiteral("promise"), QStringLiteral("winter"), QStringLiteral("ledger"),  QStringLiteral("bridge"),
            QStringLiteral("quiet"),   QStringLiteral("garden"), QStringLiteral("stranger"), QStringLiteral("window"),
            QStringLiteral("morning"), QStringLiteral("secret"), QStringLiteral("railway"), QStringLiteral("meadow")};
    return words;
}

QString sentence(QRandomGenerator &random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts.append(vocabulary().at(int(random.bounded(vocabulary().size()))));
    return parts.join(QLatin1Char(' ')) + QLatin1Char('.');
}

struct Project
{
    QTemporaryDir dir;
    std::shared_ptr<QLRYprojectDocument> document;
    std::unique_ptr<QLRYprojectWC> wc;

    Project()
    {
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        qlry::UserDefaultsController::shared()->values()->setValueForKey(0, QStringLiteral("autoSaveTimeInterval"));
        document = std::make_shared<QLRYprojectDocument>();
        QRandomGenerator random(42);
        for (const QString &name : {QStringLiteral("Tasks"), QStringLiteral("Research")}) {
            auto view = document->containerWithDisplayName(name);
            qlry::ValueList items;
            for (int i = 0; i < itemCount; ++i) {
                auto item = std::make_shared<QLRYtask>();
                item->setValueForKey(QStringLiteral("%1 %2").arg(sentence(random, 2)).arg(i), QStringLiteral("name"));
                item->setValueForKey(sentence(random, 40), QStringLiteral("notes"));
                items.append(qlry::Value(item));
            }
            view->setObjects(qlry::List::make(items));
        }
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->window()->resize(1100, 700);
        wc->window()->show();
        wc->switchToView(QStringLiteral("Tasks"));
        // Let the notes be read ahead, as they are once the search field has the focus.
        wc->activeArrayController()->readAheadForSearch();
        for (int i = 0; i < 400; ++i)
            QApplication::processEvents();
    }

    QLRYkeyNavTableView *table() const { return wc->activeViewController()->mainTable(); }
};

Project &project()
{
    static Project p;
    return p;
}

// The first keystroke right after the view is bound, before the notes were read ahead: it reads
// every item's notes; the ones after it reuse that.
void BM_FirstSearchKeystroke(benchmark::State &state)
{
    Project &p = project();
    for (auto _ : state) {
        state.PauseTiming();
        p.wc->searchField()->clear();
        p.wc->activeViewController()->arrayController()->bindToView(p.document->containerWithDisplayName(QStringLiteral("Tasks")));
        state.ResumeTiming();
        p.wc->searchField()->setText(QStringLiteral("k"));
        p.table()->viewport()->repaint();
    }
    p.wc->searchField()->clear();
}
BENCHMARK(BM_FirstSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing "kathleen" letter by letter and deleting it again: one keystroke per iteration,
// with the table's repaint.
void BM_SearchKeystroke(benchmark::State &state)
{
    Project &p = project();
    const QString word = QStringLiteral("kathleen");
    p.wc->searchField()->setText(QStringLiteral("k"));
    int length = 1;
    int step = 1;
    for (auto _ : state) {
        if (length + step > word.size() || length + step < 1)
            step = -step;
        length += step;
        p.wc->searchField()->setText(word.left(length));
        p.table()->viewport()->repaint();
    }
    state.counters["rows"] = double(p.wc->activeArrayController()->rowCount());
    p.wc->searchField()->clear();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// A search that keeps a scattered few percent of the rows ("stranger 1" in the names).
void BM_SearchKeystrokeScattered(benchmark::State &state)
{
    Project &p = project();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        p.wc->searchField()->setText(longer ? QStringLiteral("window 12") : QStringLiteral("window 1"));
        p.table()->viewport()->repaint();
    }
    p.wc->searchField()->clear();
}
BENCHMARK(BM_SearchKeystrokeScattered)->Unit(benchmark::kMillisecond);

// A keystroke in the notes of the selected item, with notes of 40 or 4,000 words: the mirror
// hands it to the notes' storage, which writes the notes to the item (and the list tests the
// item again), then a turn of the event loop and the table's repaint. Typing and deleting one
// letter in turn keeps the notes as long.
void BM_NotesKeystroke(benchmark::State &state)
{
    Project &p = project();
    p.wc->switchToView(QStringLiteral("Tasks"));
    QLRYgenericViewController *list = p.wc->activeViewController();
    list->arrayController()->setSelectionIndexes({});
    QRandomGenerator random(7);
    list->arrayController()->arrangedObjectAt(0).toObject()->setValueForKey(sentence(random, int(state.range(0))),
                                                                           QStringLiteral("notes"));
    list->arrayController()->setSelectionIndexes({0});
    QTextEdit *notes = list->notesTextView();
    QTextCursor cursor(notes->document());
    cursor.movePosition(QTextCursor::End);
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        if (typed)
            cursor.insertText(QStringLiteral("x"));
        else
            cursor.deletePreviousChar();
        QCoreApplication::processEvents();
        p.table()->viewport()->repaint();
    }
    state.counters["characters"] = double(notes->document()->characterCount());
}
BENCHMARK(BM_NotesKeystroke)->Unit(benchmark::kMillisecond)->Arg(40)->Arg(4000);

// Switching between two views of 10,000 items whose lists were made before.
void BM_SwitchViews(benchmark::State &state)
{
    Project &p = project();
    p.wc->switchToView(QStringLiteral("Research"));
    bool tasks = false;
    for (auto _ : state) {
        tasks = !tasks;
        p.wc->switchToView(tasks ? QStringLiteral("Tasks") : QStringLiteral("Research"));
        p.table()->viewport()->repaint();
    }
}
BENCHMARK(BM_SwitchViews)->Unit(benchmark::kMillisecond);

// The first switch to a view: its list controller, table and conditions are made.
void BM_FirstSwitchToView(benchmark::State &state)
{
    Project &p = project();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("Smart %1").arg(round++);
        auto smart = QLRYcustomObjectContainer::initWithDocument(p.document.get());
        smart->setDisplayName(name);
        smart->setIsFilterSet(true);
        smart->setSourceContainer(p.document->containerWithDisplayName(QStringLiteral("Tasks")));
        auto filter = std::make_shared<QLRYfilter>();
        filter->setPropertyName(QStringLiteral("name"));
        filter->setOp(QStringLiteral("Contains"));
        filter->setCriteria(QStringLiteral("s"));
        smart->setFilters(qlry::List::make({qlry::Value(filter)}));
        p.document->insertObjectInCustomObjectsAtIndex(qlry::Value(smart), p.document->countOfCustomObjects());
        state.ResumeTiming();
        p.wc->switchToView(name);
        p.table()->viewport()->repaint();
    }
}
BENCHMARK(BM_FirstSwitchToView)->Unit(benchmark::kMillisecond)->Iterations(5);

// The part of a first switch that is the evaluator's: observing 10,000 items and testing them.
void BM_EvaluatorForSmartView(benchmark::State &state)
{
    Project &p = project();
    auto smart = QLRYcustomObjectContainer::initWithDocument(p.document.get());
    smart->setIsFilterSet(true);
    smart->setSourceContainer(p.document->containerWithDisplayName(QStringLiteral("Tasks")));
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(QStringLiteral("name"));
    filter->setOp(QStringLiteral("Contains"));
    filter->setCriteria(QStringLiteral("s"));
    smart->setFilters(qlry::List::make({qlry::Value(filter)}));
    const auto mode = state.range(0) ? SmartViewEvaluator::Mode::Live : SmartViewEvaluator::Mode::Snapshot;
    for (auto _ : state) {
        SmartViewEvaluator evaluator(smart, mode,
                                     {QStringLiteral("name"), QStringLiteral("status"), QStringLiteral("tags"),
                                      QStringLiteral("notes")});
        benchmark::DoNotOptimize(evaluator.arrangedItems().size());
    }
}
BENCHMARK(BM_EvaluatorForSmartView)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    project().wc.reset();
    return 0;
}
