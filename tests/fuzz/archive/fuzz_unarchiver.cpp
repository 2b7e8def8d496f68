// Any bytes through the keyed unarchiver: open, decode every top-level key, write what came
// back and read that again. Decoding may fail with an error; it must never crash, hang or
// allocate without bound.
#include "platform/archive/archiveclasstable.h"
#include "platform/archive/coding.h"
#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/object.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class FuzzItem;

// Every item made for the current input, so that the cycles they may form can be broken after it.
std::vector<std::weak_ptr<FuzzItem>> &madeItems()
{
    static std::vector<std::weak_ptr<FuzzItem>> items;
    return items;
}

// A model-like class: every key decoded as an object, failures skipped per key; cycles through
// it are allowed, as through the model's items.
class FuzzItem : public qlry::Object, public qlry::Coding
{
    QLRY_OBJECT(FuzzItem)

public:
    void clear() { m_values.clear(); }

    void encodeWithCoder(qlry::KeyedArchiver &coder) override
    {
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            coder.encodeObjectForKey(it.value(), it.key());
    }
    void initWithCoder(qlry::KeyedUnarchiver &coder) override
    {
        for (const QString &key : coder.allKeys()) {
            try {
                m_values.insert(key, coder.decodeObjectForKey(key));
            } catch (const qlry::DecodeError &) {
            }
        }
    }
    QString archiveClassName() const override { return QStringLiteral("QLRYactor"); }

private:
    QMap<QString, qlry::Value> m_values;
};

const qlry::ClassInfo &FuzzItem::staticClassInfo()
{
    static const qlry::ClassInfo info =
        qlry::ClassInfo::build<FuzzItem>(QStringLiteral("FuzzItem"), &qlry::Object::staticClassInfo(), [](auto &) {});
    return info;
}

bool setUp()
{
    qlry::ArchiveClassTable::registerClass(
        QStringLiteral("QLRYactor"), {QStringLiteral("QLRYactor"), QStringLiteral("QLRYbaseModel"), QStringLiteral("NSObject")},
        [] {
            auto item = std::make_shared<FuzzItem>();
            madeItems().push_back(item);
            return qlry::ObjectRef(item);
        },
        false, true);
    // Dropped attributes are logged; keep the fuzzer's output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return true;
}

void decodeAll(qlry::KeyedUnarchiver &unarchiver, qlry::KeyedArchiver *archiver)
{
    for (const QString &key : unarchiver.allKeys()) {
        try {
            const qlry::Value v = unarchiver.decodeObjectForKey(key);
            if (archiver)
                archiver->encodeObjectForKey(v, key);
        } catch (const qlry::DecodeError &) {
        }
    }
}

void run(const QByteArray &bytes)
{
    auto opened = qlry::KeyedUnarchiver::open(bytes);
    if (!opened)
        return;
    qlry::KeyedArchiver archiver;
    decodeAll(**opened, &archiver);
    const QByteArray again = archiver.finishEncoding();
    if (again.isEmpty())
        std::abort(); // the writer must always manage
    auto reopened = qlry::KeyedUnarchiver::open(again);
    if (!reopened)
        std::abort(); // what we write we can read
    decodeAll(**reopened, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const auto &weak : madeItems())
        if (auto item = weak.lock())
            item->clear();
    madeItems().clear();
    return 0;
}
