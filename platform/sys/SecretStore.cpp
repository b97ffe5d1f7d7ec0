#include "platform/sys/SecretStore.h"

#include <libsecret/secret.h>

#include "platform/sys/SessionBus.h"

namespace sys {
namespace {

const SecretSchema* LoginSchema() {
    static const SecretSchema schema = {
        "org.tavlin.SavedLogin",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

class SecretServiceStore : public SecretStore {
public:
    bool Store(const std::string& account, const std::string& secret) override {
        GError* error = nullptr;
        const std::string label = "Tavlin password of " + account;
        const gboolean stored =
            secret_password_store_sync(LoginSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                       secret.c_str(), nullptr, &error, "account", account.c_str(), nullptr);
        g_clear_error(&error);
        return stored;
    }

    std::optional<std::string> Lookup(const std::string& account) override {
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(LoginSchema(), nullptr, &error, "account", account.c_str(), nullptr);
        g_clear_error(&error);
        if (!secret) return std::nullopt;
        std::string text = secret;
        secret_password_free(secret);
        return text;
    }

    bool Clear(const std::string& account) override {
        GError* error = nullptr;
        secret_password_clear_sync(LoginSchema(), nullptr, &error, "account", account.c_str(), nullptr);
        const bool answered = error == nullptr;
        g_clear_error(&error);
        return answered;
    }
};

}  // namespace

std::unique_ptr<SecretStore> CreateSecretServiceStore() {
    if (!HasSessionBus()) return nullptr;
    return std::make_unique<SecretServiceStore>();
}

}  // namespace sys
