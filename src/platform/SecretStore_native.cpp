#include "platform/SecretStore.h"

namespace SecretStore {

// macOS and Windows always have their keychain or credential manager.
bool available()
{
    return true;
}

} // namespace SecretStore
