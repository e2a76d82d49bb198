#pragma once
// The FTP client's companion: turns a server text into an FTP URL and counts the
// transfers in progress. Threads: any (the count is atomic).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class NetworkManager {
 public:
  static NetworkManager& sharedInstance();

  // Trimmed; "ftp://" put in front of a text without a scheme; another scheme, an empty
  // text or one the URL parser refuses gives none.
  static std::optional<std::string> smartFtpURLForString(const std::string& text);

  void didStartNetworkOperation() { m_count.fetch_add(1); }
  void didStopNetworkOperation();
  uint64_t networkOperationCount() const { return m_count.load(); }

 private:
  std::atomic<uint64_t> m_count{0};
};
