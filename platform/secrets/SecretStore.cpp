#include "platform/secrets/SecretStore.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_file.h"

namespace platform {

namespace {

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

// Hex keeps every byte of a field, separators and line ends included, on one line.
std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& text, std::string* out) {
  if (text.size() % 2) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Lines of "service account secret", each hex; a damaged line is skipped.
Entries ReadEntries(const std::string& path) {
  Entries entries;
  FILE* file = OpenRegularFileForReading(path);
  if (!file) return entries;
  std::string line;
  auto take = [&] {
    std::string fields[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t end = i < 2 ? line.find(' ', start) : line.size();
      if (end == std::string::npos || !Unhex(line.substr(start, end - start), &fields[i])) return;
      start = end + 1;
    }
    entries[{fields[0], fields[1]}] = fields[2];
  };
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      take();
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) take();
  std::fclose(file);
  return entries;
}

std::atomic<SecretStore*> g_testStore{nullptr};

}  // namespace

SecretStore& SecretStore::Instance() {
  if (SecretStore* store = g_testStore.load()) return *store;
  static SecretStore store(MakeSecretServiceBackend(), DataDir() + "secrets");
  return store;
}

void SecretStore::SetInstanceForTest(SecretStore* store) { g_testStore.store(store); }

SecretStore::SecretStore(std::unique_ptr<SecretBackend> backend, std::string fallbackPath)
    : m_backend(std::move(backend)), m_path(std::move(fallbackPath)) {}

bool SecretStore::Store(const std::string& service, const std::string& account, const std::string& secret) {
  if (m_backend && m_backend->Store(service, account, secret) == SecretBackend::Result::kDone) {
    // A copy left in the file from a time without the service would outlive a change.
    StoreInFile(service, account, nullptr);
    return true;
  }
  return StoreInFile(service, account, &secret);
}

std::string SecretStore::Lookup(const std::string& service, const std::string& account) {
  std::string secret;
  if (m_backend && m_backend->Lookup(service, account, &secret) == SecretBackend::Result::kDone) return secret;
  std::lock_guard<std::mutex> lock(m_fileMutex);
  Entries entries = ReadEntries(m_path);
  auto found = entries.find({service, account});
  return found == entries.end() ? std::string() : found->second;
}

void SecretStore::Remove(const std::string& service, const std::string& account) {
  if (m_backend) m_backend->Remove(service, account);
  StoreInFile(service, account, nullptr);
}

// A null secret removes the entry; an unchanged file is not rewritten.
bool SecretStore::StoreInFile(const std::string& service, const std::string& account, const std::string* secret) {
  std::lock_guard<std::mutex> lock(m_fileMutex);
  Entries entries = ReadEntries(m_path);
  const auto key = std::make_pair(service, account);
  if (secret) {
    auto found = entries.find(key);
    if (found != entries.end() && found->second == *secret) return true;
    entries[key] = *secret;
  } else if (entries.erase(key) == 0) {
    return true;
  }
  const size_t slash = m_path.rfind('/');
  if (slash != std::string::npos && slash > 0) EnsureDir(m_path.substr(0, slash));
  std::string reason;
  const bool written = WriteFileAtomic(
      m_path,
      [&](FILE* file) {
        for (const auto& [names, value] : entries)
          if (std::fprintf(file, "%s %s %s\n", Hex(names.first).c_str(), Hex(names.second).c_str(),
                           Hex(value).c_str()) < 0)
            return false;
        return true;
      },
      &reason);
  if (!written) std::fprintf(stderr, "secrets: %s\n", reason.c_str());
  return written;
}

}  // namespace platform
