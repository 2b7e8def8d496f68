/*
 * Queues named blocks of bytes and turns them into one zip archive in memory through libzip.
 * Adding an entry only stores it; the work happens in archive(), which opens an archive over a
 * growable buffer, hands it the queued entries, closes it so that libzip compresses and writes
 * them, and then reads the finished bytes back from that buffer. The queue is left as it was, so a
 * second call builds the archive anew. Failures carry libzip's own text where it has one.
 */
#include "platform/zip/zipwriter.h"

#include <zip.h>

#include <memory>

namespace qlry {

namespace {

const QString zipErrorDomain = QStringLiteral("Quillory zip");

// Discards without writing, so an early return drops a half-built archive; after a successful
// close the pointer must be released first.
struct ZipDeleter {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct SourceDeleter {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};

Error zipError(const QString &why)
{
    return Error{zipErrorDomain, 1, why};
}

// The text is copied before zip_error_fini, which may free the string it came from.
Error zipError(zip_error_t *error)
{
    const QString why = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    return zipError(why);
}

} // namespace

void ZipWriter::add(const QString &name, QByteArray data, Compression compression)
{
    m_entries.push_back(Entry{name.toUtf8(), std::move(data), compression});
}

Result<QByteArray> ZipWriter::archive() const
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceDeleter> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        return zipError(&error);
    zip_source_keep(buffer.get()); // the archive releases it on close; the bytes are read after
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer.get()); // drop the reference taken for the archive
        return zipError(&error);
    }
    zip_error_fini(&error);

    const auto archiveError = [&archive] { return zipError(QString::fromUtf8(zip_strerror(archive.get()))); };
    // The entries' bytes are read by zip_close: m_entries outlives it.
    for (const Entry &entry : m_entries) {
        zip_source_t *source =
                zip_source_buffer(archive.get(), entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        if (!source)
            return archiveError();
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds; after that the archive
            // frees it.
            zip_source_free(source);
            return archiveError();
        }
        const zip_uint64_t i = zip_uint64_t(index);
        if (entry.compression == Compression::Store && zip_set_file_compression(archive.get(), i, ZIP_CM_STORE, 0) < 0)
            return archiveError();
        if (m_time.isValid() && zip_file_set_mtime(archive.get(), i, time_t(m_time.toSecsSinceEpoch()), 0) < 0)
            return archiveError();
    }
    // A failed close leaves the archive allocated, so its error can still be read and the deleter
    // still discards it.
    if (zip_close(archive.get()) < 0)
        return archiveError();
    (void)archive.release(); // closed: zip_close freed it

    QByteArray out;
    zip_source_t *src = buffer.get();
    if (zip_source_open(src) < 0)
        return zipError(QString::fromUtf8(zip_error_strerror(zip_source_error(src))));
    // The size is found by seeking to the end. A failed seek or a short read leaves the result
    // empty, which is reported as an error below.
    if (zip_source_seek(src, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(src);
        if (size > 0 && zip_source_seek(src, 0, SEEK_SET) == 0) {
            out.resize(qsizetype(size));
            if (zip_source_read(src, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
    }
    zip_source_close(src);
    if (out.isEmpty())
        return zipError(QStringLiteral("the archive could not be read back"));
    return out;
}

} // namespace qlry
