/*
 * Stores the contact and response details of a submission in one array indexed by Field, with the
 * date kept apart because it fills itself in. The public setters pass through setField, which
 * takes the property name from keyOf so that change notices carry the names registered in
 * staticClassInfo. Key lists for storing and filtering extend those of the base class.
 */
#include "model/items/qlrysubmission.h"

using qlry::Value;

const qlry::ClassInfo &QLRYsubmission::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYsubmission>(
            QStringLiteral("QLRYsubmission"), &QLRYbaseModel::staticClassInfo(), [](auto &b) {
                using S = QLRYsubmission;
                b.property(QStringLiteral("address"), &S::address, &S::setAddress);
                b.property(QStringLiteral("address2"), &S::address2, &S::setAddress2);
                b.property(QStringLiteral("city"), &S::city, &S::setCity);
                b.property(QStringLiteral("state"), &S::state, &S::setState);
                b.property(QStringLiteral("zip"), &S::zip, &S::setZip);
                b.property(QStringLiteral("email"), &S::email, &S::setEmail);
                b.property(QStringLiteral("homepage"), &S::homepage, &S::setHomepage);
                b.property(QStringLiteral("phone"), &S::phone, &S::setPhone);
                b.property(QStringLiteral("fax"), &S::fax, &S::setFax);
                b.property(QStringLiteral("response"), &S::response, &S::setResponse);
                b.property(QStringLiteral("agency"), &S::agency, &S::setAgency);
                b.property(QStringLiteral("dateSubmitted"), &S::dateSubmitted, &S::setDateSubmitted);
            });
    return info;
}

QString QLRYsubmission::keyOf(Field f)
{
    // The order must match the Field enum, as the enum value is the index: Zip is 4 and keys[4] is
    // "zip". A mismatch would announce a change under another field's name.
    static const char *const keys[FieldCount] = {"address",  "address2", "city", "state",    "zip",   "email",
                                                 "homepage", "phone",    "fax",  "response", "agency"};
    return QString::fromLatin1(keys[f]);
}

void QLRYsubmission::setField(Field f, const Value &v)
{
    // f indexes both the name table and the value array, so FieldCount itself must not be passed.
    setAnnounced(keyOf(f), m_fields[f], v);
}

Value QLRYsubmission::dateSubmitted()
{
    // The first read stores the time, so later reads return the same moment instead of a moving
    // one. The fill is not announced, and it is in UTC. Setting the date back to nothing makes the
    // next read fill it again.
    if (m_dateSubmitted.isNothing())
        m_dateSubmitted = Value(QDateTime::currentDateTimeUtc());
    return m_dateSubmitted;
}

void QLRYsubmission::setDateSubmitted(const Value &date)
{
    setAnnounced(QStringLiteral("dateSubmitted"), m_dateSubmitted, date);
}

QStringList QLRYsubmission::mutableKeys()
{
    // dateSubmitted sits between fax and response here, so this order differs from the Field enum;
    // do not use a position in this list as a Field.
    return QLRYbaseModel::mutableKeys() << QStringLiteral("address") << QStringLiteral("address2")
                                        << QStringLiteral("city") << QStringLiteral("state") << QStringLiteral("zip")
                                        << QStringLiteral("email") << QStringLiteral("homepage")
                                        << QStringLiteral("phone") << QStringLiteral("fax")
                                        << QStringLiteral("dateSubmitted") << QStringLiteral("response")
                                        << QStringLiteral("agency");
}

QStringList QLRYsubmission::filteringKeys()
{
    // homepage, phone and fax are stored but left out of filtering.
    return QLRYbaseModel::filteringKeys()
            << QStringLiteral("address") << QStringLiteral("address2") << QStringLiteral("city")
            << QStringLiteral("state") << QStringLiteral("zip") << QStringLiteral("email")
            << QStringLiteral("dateSubmitted") << QStringLiteral("response") << QStringLiteral("agency");
}

QStringList QLRYsubmission::filteringOperatorsForKey(const QString &key)
{
    // Hands over this class's own key list, since the base helper cannot find it through a static
    // method.
    return baseOperatorsForKey(filteringKeys(), key);
}
