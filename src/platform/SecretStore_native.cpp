#include "platform/SecretStore.h"

namespace SecretStore {

// Only the Secret Service is spoken here; other systems keep secrets in memory for the run.
bool available()
{
    return false;
}

} // namespace SecretStore
