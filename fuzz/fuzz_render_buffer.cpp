// Coded frames from the network queued in a render buffer and played out on its clock.
// The input is a script of records: one op byte, then for a write a 2-byte length and
// that many frame bytes (header word included). Ops: write, GetFrame, advance the clock
// by the next byte x 16 ms, attach or drop an audio clock at the next 4 bytes, report
// stalls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/Render/video_render_buffer.h"

namespace {

uint32_t g_now = 1;
uint32_t Now() { return g_now; }

class NullStallSink : public ICartonStatsSink {
 public:
  int32_t OnCartonStats(const char*, uint8_t, uint32_t, uint32_t, uint8_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_now = 100000;
  wvideo::SetRenderClockHook(&Now);
  jwutil::JwBytesObjectPool pool;
  CAVPlaySyncTime audio(&Now);
  NullStallSink sink;
  {
    wvideo::CVideoRenderBuffer buffer(&pool, 1);
    buffer.ResetStatistics();
    buffer.StartStuckStatistic();
    size_t at = 0;
    while (at < size) {
      const uint8_t op = data[at++];
      switch (op % 5) {
        case 0: {
          if (size - at < 2) break;
          const size_t length = std::min<size_t>(size - at - 2, size_t(data[at]) | size_t(data[at + 1]) << 8);
          buffer.Write(data + at + 2, uint32_t(length));
          at += 2 + length;
          break;
        }
        case 1: {
          uint32_t wait = op;
          buffer.ReleaseFrame(buffer.GetFrame(&wait));
          break;
        }
        case 2:
          if (at < size) g_now += uint32_t(data[at++]) * 16;
          break;
        case 3: {
          if (size - at < 4) {
            buffer.SetSyncTime(nullptr);
            break;
          }
          uint32_t time = 0;
          std::memcpy(&time, data + at, 4);
          at += 4;
          audio.SetTime(time);
          buffer.SetSyncTime(&audio);
          break;
        }
        default:
          buffer.ReportStuck("k", &sink);
          buffer.SetFrameRate(op);
          break;
      }
    }
  }
  wvideo::SetRenderClockHook(nullptr);
  return 0;
}
