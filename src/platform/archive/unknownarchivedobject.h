#pragma once

#include "platform/archive/coding.h"
#include "platform/object.h"
#include "platform/plist/plistvalue.h"

#include <QStringList>
#include <QVector>

namespace qlry {

// An object of a class no one registered, met inside rich-text attributes (a shadow, an
// attribute of another program). It keeps its class record and its keys so that it is written
// back as it was read: plain values as they were, references as the values they led to.
class UnknownArchivedObject : public Object, public Coding
{
    QLRY_OBJECT(UnknownArchivedObject)

public:
    struct Entry
    {
        enum class Form { Plain, Reference, References };
        QString key; // unescaped
        Form form = Form::Plain;
        PlistValue plain; // Plain: a value without references, written as it was
        Value value;      // Reference: what the reference led to
        ValueList values; // References: what an array of references led to
    };

    UnknownArchivedObject() = default;

    QString archivedClassName() const { return m_chain.value(0); }
    // "$classes" as read (the class name first).
    const QStringList &archivedClassChain() const { return m_chain; }
    void setArchivedClassChain(QStringList chain) { m_chain = std::move(chain); }
    const QVector<Entry> &entries() const { return m_entries; }
    void setEntries(QVector<Entry> entries) { m_entries = std::move(entries); }
    Value valueForArchivedKey(const QString &key) const;

    void encodeWithCoder(KeyedArchiver &coder) override;
    void initWithCoder(KeyedUnarchiver &coder) override;
    QString archiveClassName() const override { return archivedClassName(); }
    QStringList archiveClassChain() const override { return m_chain; }

    QString description() const override;

private:
    QStringList m_chain;
    QVector<Entry> m_entries;
};

} // namespace qlry
