/*
 * Holds the three parts of a filter condition as observable properties and moves them in and out
 * of a keyed archive. Setters go through setAnnounced under the same names that staticClassInfo
 * registers, so key-based access and change notices agree. Encoding and decoding both walk
 * mutableKeys, with m_unread carrying values that could not be decoded from one to the other. The
 * identifier stays outside the archive and is created when first read.
 */
#include "model/items/qlryfilter.h"

#include "model/items/keydecoding.h"

#include "model/items/modelformat.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/programmingerror.h"

using qlry::Value;

const qlry::ClassInfo &QLRYfilter::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYfilter>(
            QStringLiteral("QLRYfilter"), &qlry::Object::staticClassInfo(), [](auto &b) {
                b.property(QStringLiteral("propertyName"), &QLRYfilter::propertyName, &QLRYfilter::setPropertyName);
                b.property(QStringLiteral("op"), &QLRYfilter::op, &QLRYfilter::setOp);
                b.property(QStringLiteral("criteria"), &QLRYfilter::criteria, &QLRYfilter::setCriteria);
                b.property(QStringLiteral("objectVersion"), &QLRYfilter::objectVersion, &QLRYfilter::setObjectVersion);
                b.property(QStringLiteral("uid"), &QLRYfilter::uid, &QLRYfilter::setUid);
                b.readOnly(QStringLiteral("uniqueID"), &QLRYfilter::uniqueID);
                b.readOnly(QStringLiteral("isComplete"), &QLRYfilter::isComplete);
            });
    return info;
}

QString QLRYfilter::generateUUID()
{
    return QLRYnewUUIDString();
}

void QLRYfilter::setObjectVersion(qint32 version)
{
    setAnnounced(QStringLiteral("objectVersion"), m_objectVersion, version);
}

void QLRYfilter::setPropertyName(const Value &key)
{
    setAnnounced(QStringLiteral("propertyName"), m_propertyName, key);
}

void QLRYfilter::setOp(const Value &op)
{
    setAnnounced(QStringLiteral("op"), m_op, op);
}

void QLRYfilter::setCriteria(const Value &criteria)
{
    setAnnounced(QStringLiteral("criteria"), m_criteria, criteria);
}

QString QLRYfilter::uid() const
{
    // m_uid is mutable so that this const getter can store the new identifier; without storing it,
    // two reads would give two different ids.
    if (m_uid.isNull())
        m_uid = generateUUID();
    return m_uid;
}

void QLRYfilter::setUid(const QString &uid)
{
    setAnnounced(QStringLiteral("uid"), m_uid, uid);
}

bool QLRYfilter::isComplete() const
{
    // Emptiness is tested for strings alone: "" is not filled, while " " or a non-string value
    // such as a number is.
    auto filled = [](const Value &v) { return !v.isNothingOrNull() && !(v.isString() && v.toString().isEmpty()); };
    return filled(m_propertyName) && filled(m_op) && filled(m_criteria);
}

QString QLRYfilter::description() const
{
    // Reading uid() here creates the identifier if there is none yet, so describing a filter can
    // change its state.
    return QLRYformat(QStringLiteral("%@(%@): %@ %@ %@"),
                      {className(), uid(), m_propertyName.description(), m_op.description(), m_criteria.description()});
}

QStringList QLRYfilter::mutableKeys()
{
    // The uid is left out, so a newly constructed filter filled from an archive gets a new
    // identifier on first use.
    return {QStringLiteral("propertyName"), QStringLiteral("op"), QStringLiteral("criteria"),
            QStringLiteral("objectVersion")};
}

void QLRYfilter::encodeWithCoder(qlry::KeyedArchiver &coder)
{
    // A key held in m_unread is written from there instead of from the property, so a value that
    // could not be decoded survives a load and save.
    for (const QString &key : mutableKeys())
        coder.encodeObjectForKey(m_unread.contains(key) ? m_unread.value(key) : valueForKey(key), key);
}

void QLRYfilter::initWithCoder(qlry::KeyedUnarchiver &coder)
{
    for (const QString &key : mutableKeys())
        QLRYdecodeKey(*this, coder, key, false, &m_unread);
}
