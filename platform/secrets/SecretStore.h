#pragma once
// Passwords the user asked us to remember, kept by service and account outside the
// settings files: in the desktop's Secret Service (libsecret) when a session bus offers
// one, else in one file of the data folder, mode 0600, replaced whole on every change.
// A lookup reads the service first, then the file, so a secret stored while the service
// was away is still found.
// Threads: any; the file is guarded by the store's lock.
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Where secrets live first. Every call may find the backend unreachable.
class SecretBackend {
 public:
  enum class Result { kDone, kAbsent, kUnavailable };
  virtual ~SecretBackend() = default;
  virtual Result Store(const std::string& service, const std::string& account, const std::string& secret) = 0;
  virtual Result Lookup(const std::string& service, const std::string& account, std::string* secret) = 0;
  virtual Result Remove(const std::string& service, const std::string& account) = 0;
};

// The Secret Service of the session bus; unavailable when there is no session bus.
std::unique_ptr<SecretBackend> MakeSecretServiceBackend();

class SecretStore {
 public:
  // The process's store: the Secret Service, then "secrets" in the data folder.
  static SecretStore& Instance();
  // Tests put a store of their own in place (null restores the process's).
  static void SetInstanceForTest(SecretStore* store);

  // A null backend keeps everything in the file.
  SecretStore(std::unique_ptr<SecretBackend> backend, std::string fallbackPath);

  // False when neither the service nor the file took it.
  bool Store(const std::string& service, const std::string& account, const std::string& secret);
  // Empty when nothing is stored.
  std::string Lookup(const std::string& service, const std::string& account);
  // From both places.
  void Remove(const std::string& service, const std::string& account);
  const std::string& fallbackPath() const { return m_path; }

 private:
  bool StoreInFile(const std::string& service, const std::string& account, const std::string* secret);

  const std::unique_ptr<SecretBackend> m_backend;
  const std::string m_path;
  std::mutex m_fileMutex;  // guards the file's read-modify-replace
};

}  // namespace platform
