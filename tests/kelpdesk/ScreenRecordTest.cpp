#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/kelpdesk/RecorderStandIn.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FreePort.h"
#include "windows/assistant/streammanager/ScreenRecord.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

namespace {

using streammanager::ScreenRecord;
using streammanager::ScreenRecordWords;
using kelpdesktest::RecorderFactory;

// The recorder component as the reader sees it: keeps every chunk it is given.
class ChunkRecorder final : public kelpdesktest::RecorderStandIn {
 public:
  HRESULT WriteAudioData(const uint8_t* data, uint32_t size) override {
    // An encoder on a loaded machine: the reader falls behind the client.
    if (const int ms = writeMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // Taken after the sleep, so a slow write does not keep a test that polls the chunks waiting.
    std::lock_guard<std::mutex> guard(lock);
    // The bytes are copied because the ring's slots are written again after a wrap.
    chunks.emplace_back(data, data + size);
    return 0;
  }
  HRESULT StartRecord(const ScreenRecordParam* param, const wchar_t*) override {
    // Copies the structure, so the test can look at it after the call has returned.
    started = *param;
    return 0;
  }
  // Returns a copy made under the lock, which a test can compare while the reader's thread goes on
  // adding.
  std::vector<std::vector<uint8_t>> Chunks() {
    std::lock_guard<std::mutex> guard(lock);
    return chunks;
  }
  // Polls for about 5 s at most, 500 times 10 ms. It is satisfied by n chunks or more, so tests
  // that need an exact number check the size afterwards.
  bool WaitForChunks(size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (Chunks().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::atomic<int> writeMs{0};
  ScreenRecordParam started{};
  std::mutex lock;
  std::vector<std::vector<uint8_t>> chunks;
};

// A request for 16 kHz mono sound with 16 bits per sample that StartRecord accepts. The window
// value is there to be recognised when it arrives at the recorder.
ScreenRecordWords Words() {
  ScreenRecordWords w;
  w.Size = ScreenRecord::kRequestRecordSize;
  w.HasAudio = 1;
  w.AudioSampleRate = 16000;
  w.AudioChannels = 1;
  w.BitsPerSample = 16;
  w.CapWnd = 0x3c00005;
  w.MP4 = 1;
  return w;
}

// Puts the number into the first 4 bytes and zeros into the rest, so a lost, repeated or swapped
// chunk shows in a comparison. The length must be at least 4.
std::vector<uint8_t> Numbered(uint32_t n, uint32_t length) {
  std::vector<uint8_t> chunk(length, 0);
  std::memcpy(chunk.data(), &n, sizeof n);
  return chunk;
}

class ScreenRecordAudio : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(writer.Start(port)); }
  void TearDown() override {
    // The reader goes first, so that it is no longer running when the writer closes.
    record.reset();
    writer.Close();
  }
  // The slot the next chunk goes to, written by hand: the client's writer refuses what
  // a slot cannot hold, a faulty or hostile one need not.
  void WriteRawSlot(uint32_t slot, uint32_t length) {
    winport::SharedMemoryPtr shared(new winport::SharedMemory);
    shared->KeepNames(true);
    ASSERT_EQ(shared->Create(mediachannel::RecordMappingName(port).c_str(), mediachannel::kRecordTotalSize), 1);
    auto* base = static_cast<uint8_t*>(shared->GetView());
    // The slots begin 8 bytes into the mapping, and each begins with its length in 4 bytes. Just
    // the length is written here, since that is what the reader has to judge.
    std::memcpy(base + 8 + mediachannel::kRecordSlotSize * slot, &length, 4);
    // The count is stored after the length and before the semaphore is posted, so a woken reader
    // finds the slot filled in. As the count becomes slot + 1, slots must be written one after the
    // other from 0.
    mediachannel::HeaderWord(base, mediachannel::kCountOffset).store(slot + 1);
    winport::NamedSemaphore semaphore;
    semaphore.KeepName(true);
    ASSERT_TRUE(semaphore.Open(mediachannel::RecordSemaphoreName(port)));
    semaphore.Post();
  }

  // The order of these members matters: the record uses the port and the factory, and the factory
  // points to the recorder. Members are destroyed in reverse, so the record goes before what it
  // uses.
  const uint32_t port = testsupport::FreePort();
  meetingcore::ScreenRecordAudioWriter writer;
  ChunkRecorder recorder;
  RecorderFactory factory{&recorder};
  std::unique_ptr<ScreenRecord> record = std::make_unique<ScreenRecord>(&factory, port);
};

TEST_F(ScreenRecordAudio, MapsTheRequestOntoTheRecordersStartRecord) {
  ASSERT_EQ(record->StartRecord(Words(), L"/tmp/x.mp4"), 0);
  EXPECT_EQ(recorder.started.size, sizeof(ScreenRecordParam));
  EXPECT_EQ(recorder.started.hwnd, 0x3c00005u) << "the window id goes through";
  EXPECT_EQ(recorder.started.sampleRate, 16000);
  EXPECT_EQ(recorder.started.fileType, 1u);
  ScreenRecordWords sized = Words();
  sized.Size = 72;
  ScreenRecord other(&factory, port);
  EXPECT_EQ(other.StartRecord(sized, L"/tmp/y.mp4"), E_INVALIDARG) << "the request's record is 68 bytes";
}

TEST_F(ScreenRecordAudio, ChunksReachTheRecorderInOrderAcrossTheWrap) {
  ASSERT_EQ(record->StartRecord(Words(), L"/tmp/x.mp4"), 0);
  constexpr uint32_t kChunks = 2300;  // past the 2000 slots: the cursor wraps to 0
  for (uint32_t n = 0; n < kChunks; ++n) {
    writer.Write(Numbered(n, 640).data(), 640);
    // Lets the reader catch up after every 500 chunks, at n = 499, 999 and so on. The writer thus
    // stays well within the 2000 slots and cannot overwrite one that has not been read.
    if (n % 500 == 499) {
      ASSERT_TRUE(recorder.WaitForChunks(n + 1)) << n;
    }
  }
  const uint8_t none = 0;
  writer.Write(&none, 0);  // refused by the writer: nothing to pass on
  ASSERT_TRUE(recorder.WaitForChunks(kChunks));
  const auto chunks = recorder.Chunks();
  ASSERT_EQ(chunks.size(), kChunks);
  for (uint32_t n = 0; n < kChunks; ++n) EXPECT_EQ(chunks[n], Numbered(n, 640)) << n;
}

TEST_F(ScreenRecordAudio, SkipsSlotsLongerThanTheyHoldAndEmptyOnes) {
  ASSERT_EQ(record->StartRecord(Words(), L"/tmp/x.mp4"), 0);
  // Of the three, the 5000 is longer than a slot and is counted as skipped; the empty one is
  // passed over without being counted; the 2048 comes through.
  WriteRawSlot(0, 5000);
  WriteRawSlot(1, 0);
  WriteRawSlot(2, 2048);
  ASSERT_TRUE(recorder.WaitForChunks(1));
  // The wait above ends with the first chunk. The pause gives one that should have been dropped
  // time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto chunks = recorder.Chunks();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].size(), 2048u);
  EXPECT_EQ(record->SkippedSlots(), 1u);
}

TEST_F(ScreenRecordAudio, StopsWhileTheClientGoesOnWriting) {
  ASSERT_EQ(record->StartRecord(Words(), L"/tmp/x.mp4"), 0);
  std::atomic<bool> writing{true};
  std::thread client([&] {
    uint32_t n = 0;
    while (writing.load()) {
      writer.Write(Numbered(n++, 320).data(), 320);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_TRUE(recorder.WaitForChunks(20));
  // Runs on another thread so that the time it takes can be limited.
  auto stopped = std::async(std::launch::async, [&] { record->StopRecord(); });
  const bool inTime = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // The client is ended whether or not the stop was in time, so a stop that was held up can still
  // finish and the test fails instead of hanging.
  writing = false;
  client.join();
  stopped.wait();
  EXPECT_TRUE(inTime) << "a client that keeps writing must not hold the stop up";
}

TEST_F(ScreenRecordAudio, AStopHandsOnEveryChunkWrittenBeforeIt) {
  ASSERT_EQ(record->StartRecord(Words(), L"/tmp/x.mp4"), 0);
  // At 1 ms or more a chunk the reader needs at least 300 ms for the 300 chunks, so most of them
  // are still in the ring when the stop is called.
  recorder.writeMs = 1;
  constexpr uint32_t kChunks = 300;  // six seconds of 16 kHz mono, written at once
  for (uint32_t n = 0; n < kChunks; ++n) writer.Write(Numbered(n, 640).data(), 640);
  // There is deliberately no wait for the chunks before this: the stop itself has to hand on what
  // is left.
  record->StopRecord();
  const auto chunks = recorder.Chunks();
  ASSERT_EQ(chunks.size(), kChunks) << "the recording lost the sound still in the ring";
  for (uint32_t n = 0; n < kChunks; ++n) EXPECT_EQ(chunks[n], Numbered(n, 640)) << n;
}

// The recorder as the reader's thread calls it, counting what that thread allocated.
class CountingRecorder final : public IScreenRecorder {
 public:
  static constexpr uint32_t kWarm = 50;
  static constexpr uint32_t kLast = 1500;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so references are not counted and nothing deletes it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetRecordParam(const LegacyScreenRecordParam*, const wchar_t*) override { return E_FAIL; }
  HRESULT PauseRecord(int) override { return 0; }
  HRESULT StopRecord() override { return 0; }
  HRESULT WriteAudioData(const uint8_t*, uint32_t) override {
    const uint32_t n = ++chunks;
    // The counter is read inside the call and so belongs to the reader's thread, not to the
    // test's. What was allocated up to chunk 50 is left out as start-up cost; the span from 50 to
    // 1500 is what gets compared.
    if (n == kWarm) warm = testsupport::AllocationsOnThisThread();
    if (n == kLast) last = testsupport::AllocationsOnThisThread();
    return 0;
  }
  uint64_t GetRecordTime() override { return 0; }
  HRESULT StartRecord(const ScreenRecordParam*, const wchar_t*) override { return 0; }
  std::atomic<uint32_t> chunks{0};
  std::atomic<uint64_t> warm{0};
  std::atomic<uint64_t> last{0};
};

TEST(ScreenRecordAllocations, TheReaderAllocatesNothingOnceRunning) {
  const uint32_t port = testsupport::FreePort();
  meetingcore::ScreenRecordAudioWriter writer;
  ASSERT_TRUE(writer.Start(port));
  CountingRecorder recorder;
  RecorderFactory factory(&recorder);
  {
    ScreenRecord record(&factory, port);
    ASSERT_EQ(record.StartRecord(Words(), L"/tmp/x.mp4"), 0);
    const std::vector<uint8_t> chunk(1920, 1);
    for (uint32_t n = 0; n < CountingRecorder::kLast; ++n) {
      writer.Write(chunk.data(), static_cast<uint32_t>(chunk.size()));
      // Short pauses let the reader keep pace. The 1500 chunks also fit into the 2000 slots, so
      // none is overwritten even if it lags.
      if (n % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 500 && recorder.chunks.load() < CountingRecorder::kLast; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Fatal, because without chunk 1500 the later reading would still be 0 and the unsigned
    // difference below would mean nothing.
    ASSERT_EQ(recorder.chunks.load(), CountingRecorder::kLast);
    EXPECT_EQ(recorder.last.load() - recorder.warm.load(), 0u) << "allocations on the reader's thread";
  }
  writer.Close();
}

}  // namespace
