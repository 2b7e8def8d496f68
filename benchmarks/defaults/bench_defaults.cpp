// The lookups behind every attribute a chapter's text reports: a run without a font gets the
// user's default font ("editorDefaultFont"), a run with a status mark the status's colour from
// the "statusList" default. Layout and drawing ask for them run by run.

#include "model/defaults/colorforcolorname.h"
#include "model/defaults/qlrydefaults.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::shared_ptr<ZWWordCountingTextStorage> text;

    Fixture()
    {
        qlry::UserDefaults::setStandardPath(dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        // The list as the preferences store it: seven statuses, each with a colour.
        qlry::ValueList statuses;
        const QStringList colors = ColorForColorName::colorNames();
        for (int i = 0; i < colors.size(); ++i)
            statuses.append(qlry::Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Status %1").arg(i)},
                                                               {QStringLiteral("color"), colors.at(i)}})));
        qlry::UserDefaultsController::shared()->values()->setValueForKey(qlry::Value(qlry::List::make(statuses)),
                                                                       QStringLiteral("statusList"));
        qlry::AttributedString string(QStringLiteral("A plain run, then a marked one."));
        string.addAttribute(QLRYtextStatusAttribute, QStringLiteral("Status 6"), qlry::TextRange{13, 17});
        text = ZWWordCountingTextStorage::make(string);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_DefaultFontLookup(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZWWordCountingTextStorage::defaultFont());
}
BENCHMARK(BM_DefaultFontLookup)->Unit(benchmark::kMicrosecond);

void BM_StatusColorLookup(benchmark::State &state)
{
    fixture();
    const QString status = QStringLiteral("Status 6");
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorForColorName::statusColorLookup(status));
}
BENCHMARK(BM_StatusColorLookup)->Unit(benchmark::kMicrosecond);

// The attributes of a run without a font (default font) and of a marked run (default font and
// status colour), as layout asks for them.
void BM_RunAttributes(benchmark::State &state)
{
    Fixture &f = fixture();
    const int index = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.text->attributesAtIndex(index));
}
BENCHMARK(BM_RunAttributes)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(15);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
