#pragma once

#include "model/items/keydecoding.h"

#include "platform/archive/coding.h"
#include "platform/object.h"

#include <QStringList>

// One condition of a smart view: a property key, an operator's display name and a criteria
// text. Plain fields; the smart view editor fills them.
class QLRYfilter : public qlry::Object, public qlry::Coding
{
    QLRY_OBJECT(QLRYfilter)
public:
    QLRYfilter() = default;

    static QString generateUUID();

    qint32 objectVersion() const { return m_objectVersion; }
    void setObjectVersion(qint32 version);
    qlry::Value propertyName() const { return m_propertyName; }
    void setPropertyName(const qlry::Value &key);
    qlry::Value op() const { return m_op; }
    void setOp(const qlry::Value &op);
    qlry::Value criteria() const { return m_criteria; }
    void setCriteria(const qlry::Value &criteria);

    // Made on first use and kept.
    QString uid() const;
    void setUid(const QString &uid);
    QString uniqueID() const { return uid(); }

    // Property name, operator and criteria are each a non-empty string.
    bool isComplete() const;

    QString description() const override;

    // Each key of mutableKeys as an object; a key that fails to decode is logged and skipped.
    void encodeWithCoder(qlry::KeyedArchiver &coder) override;
    void initWithCoder(qlry::KeyedUnarchiver &coder) override;

    // The archived keys, in order.
    static QStringList mutableKeys();

private:
    qint32 m_objectVersion = 0;
    qlry::Value m_propertyName;
    qlry::Value m_op;
    qlry::Value m_criteria;
    mutable QString m_uid;
    QLRYunreadValues m_unread; // "objectVersion" stored as something other than a number
};
