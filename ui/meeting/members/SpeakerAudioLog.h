#pragma once
// The log of speaker audio: at most one line per speaker every kIntervalMs, carrying the
// number of blocks that arrived since that speaker's previous line. A speaker sends
// about 50 blocks a second; a line per block would flood the log with names.
// Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class SpeakerAudioLog {
 public:
  static constexpr uint64_t kIntervalMs = 10000;

  // Counts a block of the user; the line to write now, or nothing. Blocks of users the
  // room does not know share one count: their ids come from the wire, and a stream of
  // new ids must neither add a line each nor grow the table.
  std::optional<std::string> block(uint64_t userId, bool known, const std::string& nickName, uint32_t dataLen,
                                   uint64_t nowMs);
  // The user left: its count goes.
  void forget(uint64_t userId) { m_speakers.erase(userId); }
  void clear() { m_speakers.clear(); }

 private:
  struct Speaker {
    uint64_t lastLineMs = 0;
    uint64_t blocks = 0;  // since the last line
  };
  static constexpr uint64_t kUnknownSpeakers = UINT64_MAX;  // no user id is this large
  std::map<uint64_t, Speaker> m_speakers;
};
