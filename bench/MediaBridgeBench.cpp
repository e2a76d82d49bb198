// The bridges' hand-offs from engine threads to the main thread, beside GLib's
// g_main_context_invoke on the same load, in the same run:
//   media:    an engine thread calls OnMediaData with 640-byte blocks at 400 a second;
//             the time until the window's OnMediaData runs (the sink copies each block).
//             GLib's side copies the block too and invokes the window with it.
//   progress: a file-manager worker sends transfer messages at 1,000 a second through
//             FileTransferMsgCallBack; the time until the window's selector runs.
// Meanwhile the main thread runs a 5 ms task every 10 ms (bench/BusyMainThread.h).
// Prints p50 and p99 of each and the ratios GLib over bridge (above 1 means the bridge
// is quicker).
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BusyMainThread.h"
#include "platform/main_loop.h"
#include "tests/support/FileManagerStubs.h"
#include "ui/bridges/adaptors/FileManagerAdaptor.h"
#include "ui/bridges/conversions/AudioDataSink.h"
#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"

namespace {

using bench::HandOffResult;
using bench::Latencies;
using bench::NowNs;
constexpr size_t kBlockBytes = 640;

// ---- media data ----

class MediaWindow final : public IMediaDataSinkAdaptor {
 public:
  explicit MediaWindow(Latencies* latencies) : m_latencies(latencies) {}
  void OnMediaData(uint8_t, uint8_t, const uint8_t* data, uint32_t length, uint32_t, uint64_t) override {
    int64_t sent = 0;
    if (data && length >= sizeof sent) std::memcpy(&sent, data, sizeof sent);
    m_latencies->Note(sent);
  }
  wmultiavmp::IMediaDataSink* getMediaDataSink() override { return nullptr; }

 private:
  Latencies* m_latencies;
};

void StampBlock(std::vector<uint8_t>* block) {
  const int64_t now = NowNs();
  std::memcpy(block->data(), &now, sizeof now);
}

HandOffResult MediaOnBridge(int count, int rate) {
  Latencies latencies;
  SpeakerAudioDataCallBack callback;
  auto window = std::make_shared<MediaWindow>(&latencies);
  callback.setObj_Ui(window);
  AudioDataSink* sink = callback.audioDataSink();
  std::vector<uint8_t> block(kBlockBytes, 0x5A);
  HandOffResult result = bench::MeasureHandOff(
      &latencies, count, rate,
      [&](int) {
        StampBlock(&block);
        sink->OnMediaData(1, 1, block.data(), uint32_t(block.size()), 42, 0);
      },
      bench::ProcessMainThread());
  result.dropped = callback.droppedCount();
  return result;
}

Latencies* g_glibLatencies = nullptr;

gboolean DeliverGlibBlock(gpointer data) {
  auto* copy = static_cast<std::vector<uint8_t>*>(data);
  int64_t sent = 0;
  std::memcpy(&sent, copy->data(), sizeof sent);
  g_glibLatencies->Note(sent);
  delete copy;
  return G_SOURCE_REMOVE;
}

HandOffResult MediaOnGlib(int count, int rate) {
  Latencies latencies;
  bench::GlibMainThread glib;
  g_glibLatencies = &latencies;
  std::vector<uint8_t> block(kBlockBytes, 0x5A);
  const HandOffResult result = bench::MeasureHandOff(
      &latencies, count, rate,
      [&](int) {
        StampBlock(&block);
        g_main_context_invoke(glib.context(), DeliverGlibBlock, new std::vector<uint8_t>(block));
      },
      glib.main());
  g_glibLatencies = nullptr;
  return result;
}

// ---- file-transfer progress ----

// Hands back the notify record of the transfer the adaptor starts.
class NotifyKeeper final : public testsupport::FileManagerStubs {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(ISessionManager2*, const wchar_t*, const wchar_t*) override { return 0; }
  HRESULT Login(uint16_t, const char*, const char*, int32_t, uint32_t, int32_t, const char*, const wchar_t*,
                const char*, const char*, const char*, IFileListNotify*) override {
    return 0;
  }
  HRESULT Logout() override { return 0; }
  uint32_t StartSendFile(const GUID*, const wchar_t*, const wchar_t*, const WBASE_NOTIFY* given) override {
    notify = *given;
    return 1;
  }
  WBASE_NOTIFY notify;
};

class ProgressWindow final : public FileTransferTarget {
 public:
  explicit ProgressWindow(Latencies* latencies) : m_latencies(latencies) {}
  void OnMessage(const std::shared_ptr<NSArray>& message) {
    m_latencies->Note(static_cast<const NSNumber&>(*message->objectAtIndex(1)).integerValue());
  }

 private:
  Latencies* m_latencies;
};

HandOffResult ProgressOnBridge(int count, int rate) {
  Latencies latencies;
  NotifyKeeper manager;
  FileManagerAdaptor adaptor(&manager);
  auto window = std::make_shared<ProgressWindow>(&latencies);
  adaptor.StartSendFile(NSString::from("0000000a,000b,000c,01,02,03,04,05,06,07,08").get(), NSString::from("/a").get(),
                        nullptr, window, static_cast<FileTransferTarget::Selector>(&ProgressWindow::OnMessage));
  const WBASE_NOTIFY notify = manager.notify;
  return bench::MeasureHandOff(
      &latencies, count, rate,
      [&](int n) {
        notify.pCallback(notify.nMessage, uint64_t(NowNs()), (uint64_t(n) << 16) | 1, 0, notify.nUserData, &notify);
      },
      bench::ProcessMainThread());
}

struct GlibProgress {
  uint32_t message;
  uint64_t param1, param2;
};

gboolean DeliverGlibProgress(gpointer data) {
  auto* progress = static_cast<GlibProgress*>(data);
  g_glibLatencies->Note(int64_t(progress->param1));
  delete progress;
  return G_SOURCE_REMOVE;
}

HandOffResult ProgressOnGlib(int count, int rate) {
  Latencies latencies;
  bench::GlibMainThread glib;
  g_glibLatencies = &latencies;
  const HandOffResult result = bench::MeasureHandOff(
      &latencies, count, rate,
      [&](int n) {
        g_main_context_invoke(glib.context(), DeliverGlibProgress,
                              new GlibProgress{200, uint64_t(NowNs()), (uint64_t(n) << 16) | 1});
      },
      glib.main());
  g_glibLatencies = nullptr;
  return result;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
  constexpr int kMediaRate = 400, kMediaCount = 1200;           // 3 s
  constexpr int kProgressRate = 1000, kProgressCount = 3000;    // 3 s
  MediaOnBridge(100, kMediaRate);  // warm-up: slots grow to the block size
  MediaOnGlib(100, kMediaRate);
  bench::PrintHandOffHeader();
  const HandOffResult media = MediaOnBridge(kMediaCount, kMediaRate);
  const HandOffResult mediaGlib = MediaOnGlib(kMediaCount, kMediaRate);
  bench::PrintHandOff("media", media, mediaGlib);
  const HandOffResult progress = ProgressOnBridge(kProgressCount, kProgressRate);
  const HandOffResult progressGlib = ProgressOnGlib(kProgressCount, kProgressRate);
  bench::PrintHandOff("progress", progress, progressGlib);
  std::printf("(microseconds; x = glib over bridge, above 1: the bridge is quicker)\n");
  return 0;
}
