#pragma once

#include <QString>

#include <optional>

namespace qlry {

// The online account service the preferences ask about (the stored account of an application
// and the services it offers, and signing up). There is no such service on this platform: no
// account is ever known, nobody can sign up, and no network is asked.
class AccountService
{
public:
    struct Account
    {
        QString name;
    };

    // The account stored for the application identifier: never one here.
    static std::optional<Account> storedAccount(const QString &applicationIdentifier);
    static bool canSignUp() { return false; }
};

} // namespace qlry
