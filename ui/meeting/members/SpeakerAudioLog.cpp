/*
 * Counts each audio block against its speaker and returns a log line only when that speaker's next
 * one is due.
 */
#include "ui/meeting/members/SpeakerAudioLog.h"


std::optional<std::string> SpeakerAudioLog::block(uint64_t userId, bool known, const std::string& nickName,
                                                  uint32_t dataLen, uint64_t nowMs) {
  auto [at, first] = m_speakers.try_emplace(known ? userId : kUnknownSpeakers);
  Speaker& speaker = at->second;
  ++speaker.blocks;
  // A speaker's first block gives a line at once; with a block every 20 ms, the next reports
  // blocks:500.
  if (!first && nowMs - speaker.lastLineMs < kIntervalMs) return std::nullopt;
  const uint64_t blocks = speaker.blocks;
  speaker.blocks = 0;
  speaker.lastLineMs = nowMs;
  return "user:" + nickName + "[" + std::to_string(userId) + "] dataLen:" + std::to_string(dataLen) +
         ". blocks:" + std::to_string(blocks);
}
