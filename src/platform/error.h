#pragma once

#include <QString>

namespace qlry {

// An error as a value: a domain, a code and a description for the user.
struct Error
{
    QString domain;
    int code = 0;
    QString description;

    bool operator==(const Error &) const = default;
};

} // namespace qlry
