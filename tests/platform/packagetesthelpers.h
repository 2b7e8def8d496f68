#pragma once

// Reading back the zip packages the writers make (Word, EPUB, OpenDocument).

#include <QByteArray>
#include <QDebug>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtGlobal>

#include <zip.h>

namespace packagetest {

// The entries of a zip archive, read with libzip (consistency checked); empty when it is
// not one.
inline QMap<QString, QByteArray> unzip(const QByteArray &data, QStringList *order = nullptr)
{
    QMap<QString, QByteArray> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source)
            zip_source_free(source);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        QByteArray contents(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file && zip_fread(file, contents.data(), st.size) == zip_int64_t(st.size)) {
            out.insert(QString::fromUtf8(st.name), contents);
            if (order)
                order->append(QString::fromUtf8(st.name));
        }
        if (file)
            zip_fclose(file);
    }
    zip_close(archive);
    return out;
}

inline bool wellFormed(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        qWarning() << r.errorString() << "at" << r.lineNumber() << r.columnNumber();
    return !r.hasError();
}

// The first local file header of an archive, as readers that sniff a package's type see it.
struct FirstEntry
{
    QByteArray name;
    int method = -1; // 0: stored
    int extraLength = -1;
    QByteArray contents; // the stored bytes
};

inline FirstEntry firstEntry(const QByteArray &zip)
{
    FirstEntry entry;
    if (zip.size() < 30 || !zip.startsWith("PK\x03\x04"))
        return entry;
    const auto u16 = [&zip](int at) { return int(qFromLittleEndian<quint16>(zip.constData() + at)); };
    const auto u32 = [&zip](int at) { return qint64(qFromLittleEndian<quint32>(zip.constData() + at)); };
    entry.method = u16(8);
    const qint64 size = u32(18);
    const int nameLength = u16(26);
    entry.extraLength = u16(28);
    entry.name = zip.mid(30, nameLength);
    entry.contents = zip.mid(30 + nameLength + entry.extraLength, size);
    return entry;
}

} // namespace packagetest
