// Keyed archives of a big project: 300 chapters of about 3,333 words in a few attribute runs,
// 5,000 items with strings, dates, tags, notes and shared references. Measured against libplist's
// bare binary reading and writing of the same bytes.
#include "platform/archive/archiveclasstable.h"
#include "platform/archive/attributedstringcoding.h"
#include "platform/archive/coding.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/plist/binaryplist.h"
#include "platform/richtext/attributes.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QRandomGenerator>

#include <cstdlib>

using namespace qlry;

namespace {

// Both coder methods of BenchItem walk this list, so a key is archived and read back only if it
// stands here. A value stored under another name stays in the map and never reaches the archive.
const QStringList ItemKeys{QStringLiteral("name"), QStringLiteral("notes"), QStringLiteral("status"), QStringLiteral("tags"),
                           QStringLiteral("creationDate"), QStringLiteral("lastModifiedDate"), QStringLiteral("related")};

// Serves for items and chapters alike: the map holds whatever values makeProject sets, and
// ItemKeys decides which of them are coded.
class BenchItem : public Object, public Coding
{
    QLRY_OBJECT(BenchItem)

public:
    QMap<QString, Value> values;

    void encodeWithCoder(KeyedArchiver &coder) override
    {
        // QMap::value gives a default-constructed Value for a missing key. A chapter sets only
        // name, notes and related, so its other four keys are encoded from such empty values.
        for (const QString &k : ItemKeys)
            coder.encodeObjectForKey(values.value(k), k);
    }
    void initWithCoder(KeyedUnarchiver &coder) override
    {
        // Every key is inserted whatever the coder returns, so a decoded chapter's map has seven
        // entries where the encoded one had three.
        for (const QString &k : ItemKeys)
            values.insert(k, coder.decodeObjectForKey(k));
    }
    // Chapters give this name too, being BenchItems. registerClasses ties the same string to a
    // factory that makes a BenchItem, so the two must change together.
    QString archiveClassName() const override { return QStringLiteral("QLRYscene"); }
};

const ClassInfo &BenchItem::staticClassInfo()
{
    static const ClassInfo info =
        ClassInfo::build<BenchItem>(QStringLiteral("BenchItem"), &Object::staticClassInfo(), [](auto &) {});
    return info;
}

// Carries a chapter's text. Its two coder methods leave the choice of keys to the attributed
// string helpers, which have to be used as a pair.
class BenchText : public Object, public Coding
{
    QLRY_OBJECT(BenchText)

public:
    AttributedString text;
    void encodeWithCoder(KeyedArchiver &coder) override { encodeAttributedStringKeys(coder, text); }
    void initWithCoder(KeyedUnarchiver &coder) override { text = decodeAttributedStringKeys(coder); }
    QString archiveClassName() const override { return QStringLiteral("ZWWordCountingTextStorage"); }
};

const ClassInfo &BenchText::staticClassInfo()
{
    static const ClassInfo info =
        ClassInfo::build<BenchText>(QStringLiteral("BenchText"), &Object::staticClassInfo(), [](auto &) {});
    return info;
}

void registerClasses()
{
    // The lambda runs once, when the static is initialised, so later calls register nothing again.
    // Every benchmark gets its data through makeProject, which calls this first, so the table is
    // filled before anything is encoded or decoded.
    static const bool done = [] {
        ArchiveClassTable::registerClass(QStringLiteral("QLRYscene"),
                                         {QStringLiteral("QLRYscene"), QStringLiteral("QLRYbaseModel"), QStringLiteral("NSObject")},
                                         [] { return ObjectRef(std::make_shared<BenchItem>()); });
        ArchiveClassTable::registerClass(QStringLiteral("QLRYchapter"),
                                         {QStringLiteral("QLRYchapter"), QStringLiteral("QLRYbaseModel"), QStringLiteral("NSObject")},
                                         [] { return ObjectRef(std::make_shared<BenchItem>()); });
        ArchiveClassTable::registerClass(QStringLiteral("ZWWordCountingTextStorage"),
                                         {QStringLiteral("ZWWordCountingTextStorage"), QStringLiteral("NSTextStorage"),
                                          QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString"),
                                          QStringLiteral("NSObject")},
                                         [] { return ObjectRef(std::make_shared<BenchText>()); });
        return true;
    }();
    (void)done;
}

// A separator precedes each word but the first, and a full stop with a line break replaces the
// space at every 17th. 30 words thus make lines of 17 and 13, 3,333 words make 197 lines, the last
// of a single word, and a count of 0 gives an empty string.
QString words(QRandomGenerator &rng, int count)
{
    static const QStringList vocabulary = QStringLiteral(
        "the storm broke over the harbour at dawn and nobody on the quay said a word while Marta "
        "counted the boats twice before she believed the number was right")
                                              .split(QLatin1Char(' '));
    QString out;
    // The vocabulary averages about 4.3 letters a word, some 5.3 with the separator, so six
    // characters a word normally spare the string from growing.
    out.reserve(count * 6);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += (i % 17 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
        out += vocabulary.at(int(rng.bounded(vocabulary.size())));
    }
    return out;
}

struct Project
{
    ListRef views;
};

Project makeProject()
{
    registerClasses();
    // The fixed seed yields the same text in every run, which keeps sizes and timings comparable.
    // The notes and chapters draw from this one generator in turn, so an extra draw changes all
    // the text after it.
    QRandomGenerator rng(42);
    ParagraphStyle style;
    style.firstLineHeadIndent = 28;
    style.paragraphSpacing = 12;
    style.lineHeightMultiple = 1.0;
    const Font body{QStringLiteral("Helvetica"), 12};
    const Font bold{QStringLiteral("Helvetica-Bold"), 12};

    QVector<std::shared_ptr<BenchItem>> items;
    for (int i = 0; i < 5000; ++i) {
        auto item = std::make_shared<BenchItem>();
        item->values.insert(QStringLiteral("name"), Value(QStringLiteral("Item %1").arg(i)));
        item->values.insert(QStringLiteral("status"), Value(i % 3 ? QStringLiteral("Draft") : QStringLiteral("Final")));
        item->values.insert(QStringLiteral("notes"), Value(QByteArray("rtfd") + words(rng, 30).toUtf8()));
        ListRef tags = List::make();
        // Neighbours share a tag name: item 0 has tag0 and tag1, item 1 has tag1 and tag2, and
        // item 39 wraps round to tag39 and tag0. Each tag is a dictionary of its own, even where
        // the names are equal.
        for (int t = 0; t < 2; ++t)
            tags->append(Value(Dictionary::make({{QStringLiteral("name"), Value(QStringLiteral("tag%1").arg((i + t) % 40))}})));
        item->values.insert(QStringLiteral("tags"), Value(tags));
        item->values.insert(QStringLiteral("creationDate"), Value(QDateTime::fromMSecsSinceEpoch(1600000000000LL + i * 1000LL, Qt::UTC)));
        item->values.insert(QStringLiteral("lastModifiedDate"), Value(QDateTime::fromMSecsSinceEpoch(1700000000000LL + i * 1000LL, Qt::UTC)));
        items.append(item);
    }
    // Shared references: every item lists two others.
    for (int i = 0; i < items.size(); ++i)
        items[i]->values.insert(QStringLiteral("related"),
                                Value(List::make({Value(items[(i + 1) % items.size()]), Value(items[(i * 7 + 3) % items.size()])})));

    ListRef chapters = List::make();
    for (int c = 0; c < 300; ++c) {
        auto text = std::make_shared<BenchText>();
        AttributedString s(words(rng, 3333), Attributes{{TextAttribute::Font, Value(body)}, {TextAttribute::ParagraphStyle, Value(style)}});
        const int len = s.length();
        // The four marked ranges neither overlap nor leave the text: 3,333 words with separators
        // come to at least 6,861 characters, so they lie near 0, 2287, 3430 and 6561 at the
        // shortest. With the plain stretches between them that makes eight runs. A much smaller
        // word count would break this, as len - 300 could turn negative.
        s.addAttribute(TextAttribute::Font, Value(bold), TextRange{0, 40});
        s.addAttribute(TextAttribute::ForegroundColor, Value(QColor(200, 30, 30)), TextRange{len / 3, 200});
        s.addAttribute(QStringLiteral("QLRYtextStatusAttribute"), Value("Draft"), TextRange{len / 2, 500});
        // The link's value is the item object itself, so the text refers to an object that the
        // item list holds too.
        s.addAttribute(TextAttribute::Link, Value(items[c]), TextRange{len - 300, 50});
        text->text = s;
        auto chapter = std::make_shared<BenchItem>();
        chapter->values.insert(QStringLiteral("name"), Value(QStringLiteral("Chapter %1").arg(c + 1)));
        chapter->values.insert(QStringLiteral("notes"), Value(text));
        // The highest index is 2991, for chapter 299, so this relies on there being at least 2,992
        // items.
        chapter->values.insert(QStringLiteral("related"), Value(List::make({Value(items[c * 10]), Value(items[c * 10 + 1])})));
        chapters->append(Value(chapter));
    }
    ListRef itemList = List::make();
    for (const auto &item : items)
        itemList->append(Value(item));
    // The items come first and the chapters second. BM_ArchiveParseAndDecode checks for exactly
    // these two entries.
    return Project{List::make({Value(itemList), Value(chapters)})};
}

QByteArray encode(const Project &p)
{
    KeyedArchiver archiver;
    archiver.encodeInt32ForKey(6, QStringLiteral("docVersion"));
    // BM_ArchiveParseAndDecode asks for the project by this same key.
    archiver.encodeObjectForKey(Value(p.views), QStringLiteral("customObjects"));
    archiver.encodeBoolForKey(false, QStringLiteral("printTitlePage"));
    return archiver.finishEncoding();
}

const Project &project()
{
    static const Project p = makeProject();
    return p;
}

// The first call builds the project and encodes it, which is slow, so the benchmarks call this
// outside their timed loops. The later ones reuse the same bytes.
const QByteArray &projectBytes()
{
    static const QByteArray bytes = encode(project());
    return bytes;
}

void BM_ArchiveEncodeAndSerialise(benchmark::State &state)
{
    const Project &p = project();
    for (auto _ : state) {
        QByteArray bytes = encode(p);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * projectBytes().size());
}
BENCHMARK(BM_ArchiveEncodeAndSerialise)->Unit(benchmark::kMillisecond);

void BM_ArchiveParseAndDecode(benchmark::State &state)
{
    const QByteArray &bytes = projectBytes();
    for (auto _ : state) {
        auto u = KeyedUnarchiver::open(bytes).value();
        Value views = u->decodeObjectForKey(QStringLiteral("customObjects"));
        // Only the outer shape is checked, not the contents. SkipWithError does not leave the loop
        // body; it marks the run as failed and the loop ends at its next turn.
        if (!views.isList() || views.toList()->count() != 2)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(views);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ArchiveParseAndDecode)->Unit(benchmark::kMillisecond);

// Stops at the PlistValue tree and makes no BenchItem or BenchText, so its distance from
// BM_ArchiveParseAndDecode shows what turning the tree into objects costs.
void BM_PlistParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = projectBytes();
    for (auto _ : state) {
        Result<PlistValue> r = BinaryPlist::parse(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_PlistParseOnly)->Unit(benchmark::kMillisecond);

void BM_PlistSerialiseOnly(benchmark::State &state)
{
    // Parsed once before the loop, so that only the writing is timed.
    const PlistValue tree = *BinaryPlist::parse(projectBytes());
    for (auto _ : state) {
        Result<QByteArray> r = BinaryPlist::serialize(tree);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * projectBytes().size());
}
BENCHMARK(BM_PlistSerialiseOnly)->Unit(benchmark::kMillisecond);

void BM_LibplistFromBin(benchmark::State &state)
{
    const QByteArray &bytes = projectBytes();
    for (auto _ : state) {
        // Starts as null because the check after the call tells failure by it.
        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
        if (!root)
            state.SkipWithError("libplist could not read the archive");
        // Each round frees its own tree, so memory does not pile up; the freeing counts in the
        // measured time.
        plist_free(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LibplistFromBin)->Unit(benchmark::kMillisecond);

void BM_LibplistToBin(benchmark::State &state)
{
    const QByteArray &bytes = projectBytes();
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    for (auto _ : state) {
        char *out = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &out, &length);
        benchmark::DoNotOptimize(out);
        // plist_to_bin allocates a new buffer on each call and leaves it to the caller, while the
        // tree is kept for all rounds and freed after the loop.
        std::free(out);
    }
    plist_free(root);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LibplistToBin)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
