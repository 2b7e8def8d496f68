/*
 * Answers every lookup with no account, whatever identifier is given.
 */
#include "platform/accountservice.h"

namespace qlry {

std::optional<AccountService::Account> AccountService::storedAccount(const QString &)
{
    return std::nullopt;
}

} // namespace qlry
