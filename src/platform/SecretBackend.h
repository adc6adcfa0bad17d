#pragma once

#include <string>

// The keyring calls themselves, synchronous and free of Qt: SecretStore runs them on its worker
// thread. Secrets are UTF-8; nothing here logs them.
namespace SecretBackend {

enum class Outcome
{
    Ok,        // done; for a lookup, secret holds the value
    NotFound,  // a lookup found no item, or a removal had nothing to remove
    NoKeyring, // no keyring service answers on this session
    Failed     // the keyring refused or failed; error says why
};

struct Answer
{
    Outcome outcome = Outcome::Failed;
    std::string secret;
    std::string error;
};

Answer lookup(const std::string &service, const std::string &account);
Answer store(const std::string &service, const std::string &account, const std::string &secret);
Answer remove(const std::string &service, const std::string &account);

} // namespace SecretBackend
