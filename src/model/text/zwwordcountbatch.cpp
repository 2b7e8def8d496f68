/*
 * Moves the counting of long texts to the global thread pool. count() queues a job with its own
 * copy of the text, and finish() waits for each job and stores the results on the calling thread.
 * Batches on one thread nest through m_previous, so they must be destroyed in reverse order, on
 * the thread that made them.
 */
#include "model/text/zwwordcountbatch.h"

#include "model/text/zwwordcountingtextstorage.h"

#include "platform/text/wordboundaries.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

namespace {

thread_local ZWWordCountBatch *currentBatch = nullptr;

// Below this many characters a text is counted on the reading thread.
constexpr qsizetype ParallelThreshold = 8192;

} // namespace

struct ZWWordCountBatch::Job
{
    // Weak, so that a storage released before finish() is skipped, not kept alive.
    std::weak_ptr<qlry::Object> storage;
    QString text; // a shared copy: the pool only reads it
    quint32 count = 0;
    QSemaphore done;
};

ZWWordCountBatch::ZWWordCountBatch() : m_previous(currentBatch)
{
    currentBatch = this;
}

ZWWordCountBatch::~ZWWordCountBatch()
{
    waitForAll();
    currentBatch = m_previous;
}

ZWWordCountBatch *ZWWordCountBatch::current()
{
    return currentBatch;
}

void ZWWordCountBatch::count(ZWWordCountingTextStorage &storage, const QString &text)
{
    if (text.size() < ParallelThreshold) {
        storage.setWordCount(qlry::wordCount(text));
        return;
    }
    auto job = std::make_shared<Job>();
    job->storage = storage.weak_from_this();
    job->text = text;
    m_jobs.push_back(job);
    QThreadPool::globalInstance()->start([job] {
        job->count = qlry::wordCount(job->text);
        job->done.release();
    });
}

void ZWWordCountBatch::waitForAll()
{
    for (const auto &job : m_jobs)
        job->done.acquire();
}

void ZWWordCountBatch::finish()
{
    waitForAll();
    for (const auto &job : m_jobs)
        if (auto storage = std::static_pointer_cast<ZWWordCountingTextStorage>(job->storage.lock()))
            storage->setWordCount(job->count);
    // Each job releases its semaphore once and that permit is now taken: a job left here would
    // block the destructor forever.
    m_jobs.clear();
}
