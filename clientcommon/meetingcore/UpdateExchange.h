#pragma once
// The update check's wire format, one request and one reply on a plain TCP connection,
// each framed as the bytes "UPDT", the little-endian u32 total length (header
// included) and the XML of a command: request 10000 (ProductID, Version), reply 10010
// (NewVersion, MinVersion, any number of DownloadURL). The reader collects one reply
// from the data events of one connection and compares versions.
//
// Threads: a reader belongs to the thread that feeds it.
#include <cstdint>
#include <string>
#include <vector>

namespace updatecheck {

// Result codes of a check, as the user interface gets them.
enum : int32_t {
  kNoUpdate = 0,
  kNoAddress = 1,
  kFailed = 2,
  kUpdateOptional = 3,
  kUpdateRequired = 4,
};

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kMaxRequest = 1024;
constexpr uint32_t kMaxReply = 2048;

// The framed request; false (nothing built) when it would not fit in kMaxRequest bytes.
bool BuildRequest(const std::string& productId, const std::string& version, std::vector<uint8_t>* out);

// Whether version a is lower than b: up to four dot-separated decimal parts, missing
// ones 0, compared in order.
bool IsVersionLower(const char* a, const char* b);

class UpdateReplyReader {
 public:
  static constexpr int32_t kNeedMore = -1;

  explicit UpdateReplyReader(std::string localVersion) : m_localVersion(std::move(localVersion)) {}

  void Reset();
  // Adds a data event's bytes: kNeedMore until the whole reply is here, then its result
  // (kFailed for a reply that is too long, badly framed or not a 10010).
  int32_t Append(const uint8_t* data, uint32_t length);

  // The reply's values, once Append gave a result other than kFailed.
  const std::string& NewVersion() const { return m_newVersion; }
  const std::string& MinVersion() const { return m_minVersion; }
  const std::vector<std::string>& DownloadURLs() const { return m_downloadUrls; }

 private:
  int32_t Parse(uint32_t totalLength);

  std::string m_localVersion;
  uint8_t m_buffer[kMaxReply];
  uint32_t m_received = 0;
  std::string m_newVersion;
  std::string m_minVersion;
  std::vector<std::string> m_downloadUrls;
};

}  // namespace updatecheck
