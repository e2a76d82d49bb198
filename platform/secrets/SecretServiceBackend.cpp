#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/secrets/SecretStore.h"

namespace platform {

namespace {

// Attributes only, no schema name, so other Secret Service tools find them by the same two.
const SecretSchema kSchema = {"org.corvalink.Password",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Without a session bus, libsecret would try to start one; we go to the file instead.
bool HasSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

class SecretServiceBackend final : public SecretBackend {
 public:
  Result Store(const std::string& service, const std::string& account, const std::string& secret) override {
    if (!HasSessionBus()) return Result::kUnavailable;
    GError* error = nullptr;
    const std::string label = service + " " + account;
    const gboolean stored = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "service", service.c_str(),
                                                       "account", account.c_str(), nullptr);
    return Finish(error, stored ? Result::kDone : Result::kUnavailable);
  }

  Result Lookup(const std::string& service, const std::string& account, std::string* secret) override {
    if (!HasSessionBus()) return Result::kUnavailable;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&kSchema, nullptr, &error, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
    if (!found) return Finish(error, Result::kAbsent);
    *secret = found;
    secret_password_free(found);
    return Result::kDone;
  }

  Result Remove(const std::string& service, const std::string& account) override {
    if (!HasSessionBus()) return Result::kUnavailable;
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(&kSchema, nullptr, &error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    return Finish(error, removed ? Result::kDone : Result::kAbsent);
  }

 private:
  static Result Finish(GError* error, Result result) {
    if (!error) return result;
    std::fprintf(stderr, "secrets: the Secret Service answered: %s\n", error->message);
    g_error_free(error);
    return Result::kUnavailable;
  }
};

}  // namespace

std::unique_ptr<SecretBackend> MakeSecretServiceBackend() { return std::make_unique<SecretServiceBackend>(); }

}  // namespace platform
