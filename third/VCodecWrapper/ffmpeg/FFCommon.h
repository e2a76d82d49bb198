#pragma once
// libavcodec set-up shared by the FFmpeg decoders and the libavcodec encoder: the decoders
// looked up once, the log hook, and the process-wide lock around libavcodec's open and
// close, which are not safe to run in parallel.
#include <cstdint>
#include <mutex>

struct AVCodec;

namespace FFMPEG_DEC {

// Recursive, as a failed open closes again under the same lock.
std::recursive_mutex& FFLock();

class FFAutoLock {
 public:
  FFAutoLock() { FFLock().lock(); }
  ~FFAutoLock() { FFLock().unlock(); }
  FFAutoLock(const FFAutoLock&) = delete;
  FFAutoLock& operator=(const FFAutoLock&) = delete;
};

}  // namespace FFMPEG_DEC

// Runs once per process, whichever thread comes first; later calls return at once.
void FFCommon_Init();
// The libavcodec decoder for codec id 2, 3, 6, 7 or 9, or null.
const AVCodec* FFCommon_Decoder(uint32_t codecId);
