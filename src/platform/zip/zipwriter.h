#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace qlry {

// A zip archive built in memory, entries in the order they were added. The packaged document
// formats (Word, EPUB, OpenDocument) are zip files; EPUB and OpenDocument want their
// "mimetype" entry first and stored uncompressed.
class ZipWriter
{
public:
    enum class Compression { Deflate, Store };

    void add(const QString &name, QByteArray data, Compression compression = Compression::Deflate);
    // The time written for every entry; without one, libzip's (the time of writing).
    void setModificationTime(const QDateTime &time) { m_time = time; }

    // The bytes of the archive; the error says why there are none.
    Result<QByteArray> archive() const;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        Compression compression;
    };
    std::vector<Entry> m_entries;
    QDateTime m_time;
};

} // namespace qlry
