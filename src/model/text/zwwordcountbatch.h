#pragma once

#include <QString>

#include <memory>
#include <vector>

class ZWWordCountingTextStorage;

// Counts the words of the chapter texts a project file holds on the thread pool while the
// reading goes on. While a batch is open on a thread, the texts decoded there hand their
// count to it; finish() waits for every count and gives each to its storage. A batch that is
// not finished (a damaged file) waits for its counts and drops them.
class ZWWordCountBatch
{
public:
    ZWWordCountBatch();
    ~ZWWordCountBatch();
    ZWWordCountBatch(const ZWWordCountBatch &) = delete;
    ZWWordCountBatch &operator=(const ZWWordCountBatch &) = delete;

    // The batch open on the calling thread, or nothing.
    static ZWWordCountBatch *current();

    // Counts the text for the storage (which must live in a shared pointer). Short texts are
    // counted at once, where a task would cost more than it saves.
    void count(ZWWordCountingTextStorage &storage, const QString &text);
    void finish();

private:
    struct Job;
    void waitForAll();

    ZWWordCountBatch *m_previous = nullptr;
    std::vector<std::shared_ptr<Job>> m_jobs;
};
