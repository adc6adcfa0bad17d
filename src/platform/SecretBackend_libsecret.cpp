/*
 * Reads, writes and removes one keyring item through libsecret's blocking calls. The three public
 * functions share one pattern: they pass the same schema with a null-terminated list of attribute
 * name and value pairs, check the GError first, and only then interpret the return value. Errors
 * go through one helper, which tells an absent keyring from one that failed. No state is kept
 * between calls.
 */
#include "platform/SecretBackend.h"

// No Qt header in this file: GLib's headers use the names Qt reserves as keywords.
#include <libsecret/secret.h>

namespace SecretBackend {

namespace {

// The item form the program has always used: attribute "server" is the service, "user" the account
// and "type" the kind of data, so items written by earlier versions are found as they are.
const SecretSchema *schema()
{
    static const SecretSchema s = {"org.qt.keychain",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Codes are unique only within their domain, so the domain is compared before the code.
bool noKeyring(const GError *error)
{
    if (error->domain == G_DBUS_ERROR)
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
               error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED;
    // The session bus itself cannot be reached.
    return error->domain == G_IO_ERROR &&
           (error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_FAILED);
}

// Takes ownership of error, which must not be null. The message is copied into the answer before
// the error that holds it is freed.
Answer failure(GError *error)
{
    Answer answer;
    answer.outcome = noKeyring(error) ? Outcome::NoKeyring : Outcome::Failed;
    answer.error = error->message ? error->message : "unknown keyring error";
    g_error_free(error);
    return answer;
}

} // namespace

Answer lookup(const std::string &service, const std::string &account)
{
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "user", account.c_str(), "server",
                                                service.c_str(), nullptr);
    if (error)
        return failure(error);
    Answer answer;
    // Null without an error means no item matched. An item whose secret is empty gives a non-null
    // pointer, so it is still Ok.
    if (!secret) {
        answer.outcome = Outcome::NotFound;
        return answer;
    }
    answer.outcome = Outcome::Ok;
    answer.secret = secret;
    // The answer has its own copy by now; this call also wipes libsecret's buffer before releasing
    // it.
    secret_password_free(secret);
    return answer;
}

Answer store(const std::string &service, const std::string &account, const std::string &secret)
{
    GError *error = nullptr;
    const std::string label = service + ":" + account;
    // "type" is written here but left out of the lookup and removal, so those match on user and
    // server alone, whatever type an item has.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error, "user",
        account.c_str(), "server", service.c_str(), "type", "plaintext", nullptr);
    if (error)
        return failure(error);
    Answer answer;
    answer.outcome = stored ? Outcome::Ok : Outcome::Failed;
    if (!stored)
        answer.error = "the keyring did not store the item";
    return answer;
}

Answer remove(const std::string &service, const std::string &account)
{
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "user", account.c_str(),
                                                        "server", service.c_str(), nullptr);
    if (error)
        return failure(error);
    Answer answer;
    // False without an error means that nothing matched.
    answer.outcome = removed ? Outcome::Ok : Outcome::NotFound;
    return answer;
}

} // namespace SecretBackend
