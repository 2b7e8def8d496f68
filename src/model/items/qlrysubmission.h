/*
 * Declares a submission record whose text-like fields share one array and one setter path. Each
 * named getter and setter is a thin wrapper that picks a Field slot, and setField adds the change
 * notice. The submission date is separate because reading it can write it.
 */
#pragma once

#include "model/items/qlrybasemodel.h"

#include <array>

// A record of a manuscript sent to an agency.
class QLRYsubmission : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYsubmission)
public:
    QLRYsubmission() = default;
    explicit QLRYsubmission(QLRYrootInit tag) : QLRYbaseModel(tag) {}

    // Strings or nothing (setters store what they are given).
    qlry::Value address() const { return field(Address); }
    void setAddress(const qlry::Value &v) { setField(Address, v); }
    qlry::Value address2() const { return field(Address2); }
    void setAddress2(const qlry::Value &v) { setField(Address2, v); }
    qlry::Value city() const { return field(City); }
    void setCity(const qlry::Value &v) { setField(City, v); }
    qlry::Value state() const { return field(State); }
    void setState(const qlry::Value &v) { setField(State, v); }
    qlry::Value zip() const { return field(Zip); }
    void setZip(const qlry::Value &v) { setField(Zip, v); }
    qlry::Value email() const { return field(Email); }
    void setEmail(const qlry::Value &v) { setField(Email, v); }
    qlry::Value homepage() const { return field(Homepage); }
    void setHomepage(const qlry::Value &v) { setField(Homepage, v); }
    qlry::Value phone() const { return field(Phone); }
    void setPhone(const qlry::Value &v) { setField(Phone, v); }
    qlry::Value fax() const { return field(Fax); }
    void setFax(const qlry::Value &v) { setField(Fax, v); }
    qlry::Value response() const { return field(Response); }
    void setResponse(const qlry::Value &v) { setField(Response, v); }
    qlry::Value agency() const { return field(Agency); }
    void setAgency(const qlry::Value &v) { setField(Agency, v); }

    // Filled with the current date and time when read while empty.
    qlry::Value dateSubmitted();
    // Stores the given date as it is; giving nothing lets the next read put in the current time.
    void setDateSubmitted(const qlry::Value &date);

    static QStringList mutableKeys();
    static QStringList filteringKeys();
    static QStringList filteringOperatorsForKey(const QString &key);

private:
    // The values index m_fields and the name table in keyOf. Insert a new field before FieldCount,
    // which sizes both arrays, and add its name at the same position in the table.
    enum Field { Address, Address2, City, State, Zip, Email, Homepage, Phone, Fax, Response, Agency, FieldCount };
    static QString keyOf(Field f);
    // Reads the slot without a bounds check, so f must be below FieldCount.
    qlry::Value field(Field f) const { return m_fields[f]; }
    void setField(Field f, const qlry::Value &v);

    // Slots start as default values, so a field that was not set reads as nothing.
    std::array<qlry::Value, FieldCount> m_fields;
    // Empty until it is set or first read, which is why dateSubmitted() is not const.
    qlry::Value m_dateSubmitted;
};
