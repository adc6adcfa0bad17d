#include "platform/SecretBackend.h"

// Systems without a Secret Service keyring: secrets stay in memory for the run.
namespace SecretBackend {

Answer lookup(const std::string &, const std::string &)
{
    return {Outcome::NoKeyring, {}, "no keyring on this system"};
}

Answer store(const std::string &, const std::string &, const std::string &)
{
    return {Outcome::NoKeyring, {}, "no keyring on this system"};
}

Answer remove(const std::string &, const std::string &)
{
    return {Outcome::NoKeyring, {}, "no keyring on this system"};
}

} // namespace SecretBackend
