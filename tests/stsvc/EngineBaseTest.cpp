// The engine base over a back end that encodes nothing: states, configuration, queues,
// time-outs, the frame-rate gate, dump files and logging.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/stsvc/FakeEngine.h"
#include "tests/stsvc/StSvcTestFrames.h"
#include "tests/support/TempDir.h"
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoder.h"

using namespace qvt::stsvcencoder;
using stsvctest::FakeEngine;

namespace {

// Exercises the engine base through its operations, with a fake back end whose packets start with
// the first byte of their frame. A pushed frame passes the frame-rate gate, waits in the frame
// queue until Dispatch encodes it into one packet per layer, and leaves through PopPacket; Encode
// takes a frame through gate and back end without the queues. The tests mark frames with small
// numbers and read from the popped marks which frames survived and in what order. Queue sizes and
// the drop flag are set before OpenPrepared, and Close ends calls that are still waiting.
template <class Value>
uint32_t Set(Engine& engine, uint32_t id, Value value) {
  return engine.SetConfig(id, &value, sizeof value);
}

// Pushes a caller-memory frame whose first byte is `mark`.
uint32_t PushMark(Engine& engine, uint8_t mark, int32_t timeout = 0) {
  // The bytes and the frame are locals that end with this call, while the mark is read after a
  // later Dispatch, so the push has to copy caller memory.
  std::vector<uint8_t> bytes(8, mark);
  FrameBase frame;
  stsvctest::PointAt(frame, bytes);
  return engine.PushFrame(timeout, &frame);
}

// The first bytes of every queued packet, each given back.
std::vector<int> PopMarks(Engine& engine) {
  std::vector<int> marks;
  Packet* packet = nullptr;
  // The loop ends at the first answer other than kOk, which for an empty queue is kWouldBlock. A
  // popped packet belongs to the caller, hence the free for each.
  while (engine.PopPacket(0, &packet) == kOk) {
    marks.push_back(packet->GetData()[0]);
    stsvc_packet_free(packet);
  }
  return marks;
}

TEST(StSvcEngine, StatesGateTheOperations) {
  FakeEngine engine;
  FrameBase frame(8);
  frame.SetLength(8);
  SvcPacketBase out;
  Frame* made = nullptr;
  Packet* packet = nullptr;
  EXPECT_EQ(engine.GetState(), kStateClosed);
  EXPECT_EQ(engine.Prepare(), kInvalidState);
  EXPECT_EQ(engine.Open(), kOk);
  EXPECT_EQ(engine.GetState(), kStateOpened);
  // The calls run while the array is being filled, from top to bottom, so all of them meet the
  // engine in the opened state; the loop below just compares the results.
  struct Case {
    const char* what;
    uint32_t result;
  } opened[] = {
      {"Open", engine.Open()},
      {"Encode", engine.Encode(&frame, &out)},
      {"CreateFrame", engine.CreateFrame(&made)},
      {"PushFrame", engine.PushFrame(0, &frame)},
      {"PopPacket", engine.PopPacket(0, &packet)},
      {"Dispatch", engine.Dispatch(0)},
  };
  for (const Case& c : opened) EXPECT_EQ(c.result, kInvalidState) << c.what << " when opened";
  // The log line gives the state as a number; 1 is the opened state the engine was in.
  EXPECT_TRUE(engine.Logged("fail when Open because state invalid(state:1)"));
  EXPECT_EQ(engine.Prepare(), kOk);
  EXPECT_EQ(engine.GetState(), kStatePrepared);
  EXPECT_EQ(engine.Prepare(), kInvalidState);
  // The second Close meets an engine that is already closed and must leave it so; the Open below
  // shows that a closed engine can be used again.
  engine.Close();
  engine.Close();
  EXPECT_EQ(engine.GetState(), kStateClosed);
  EXPECT_EQ(engine.Open(), kOk);
  EXPECT_STREQ(engine.GetName(), "engine fake");
}

TEST(StSvcEngine, ConfigurationTakesExactSizes) {
  FakeEngine engine;
  // Serves twice: its 4 bytes are the wrong size for the flag, the gop and the svc pointer, and
  // its value 7 is the queue size read back below.
  int32_t four = 7;
  bool flag = true;
  uint16_t gop = 30;
  struct Case {
    const char* what;
    uint32_t id;
    const void* value;
    uint32_t size;
    uint32_t expected;
  } cases[] = {
      {"drop flag of 4 bytes", kConfigFrameQueueDrop, &four, 4, kInvalidArg},
      {"drop flag", kConfigFrameQueueDrop, &flag, 1, kOk},
      {"queue size", kConfigFrameQueueSize, &four, 4, kOk},
      {"gop of 4 bytes", kConfigGop, &four, 4, kInvalidArg},
      {"gop", kConfigGop, &gop, 2, kOk},
      {"null value", kConfigGop, nullptr, 2, kInvalidArg},
      {"id 9", 9, &four, 4, kInvalidArg},
      {"svc of 4 bytes", kConfigSvc, &four, 4, kInvalidArg},
  };
  // The order matters: the null gop and id 9 follow the accepted values, so reading 7 and 30
  // afterwards also shows that a refused call changes nothing.
  for (const Case& c : cases) EXPECT_EQ(engine.SetConfig(c.id, c.value, c.size), c.expected) << c.what;
  int32_t size = 0;
  uint16_t gotGop = 0;
  EXPECT_EQ(engine.GetConfig(kConfigFrameQueueSize, &size, 4), kOk);
  EXPECT_EQ(engine.GetConfig(kConfigGop, &gotGop, 2), kOk);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(gotGop, 30);

  // The svc block is copied value by value; refused values keep the old ones.
  SvcParamsBase params;
  params.SetSpatialLayers(2);
  params.GetSpatialParams(1)->SetWidth(320);
  SvcParams* pointer = &params;
  // The value of this id is a pointer to the block, so SetConfig gets the address of the pointer
  // and the size of a pointer, not of the block.
  ASSERT_EQ(Set(engine, kConfigSvc, pointer), kOk);
  SvcParamsBase read;
  // Reading works the same way: the caller supplies the block, and GetConfig fills it through the
  // pointer.
  SvcParams* readPointer = &read;
  ASSERT_EQ(engine.GetConfig(kConfigSvc, &readPointer, sizeof readPointer), kOk);
  EXPECT_EQ(read.GetSpatialLayers(), 2);
  EXPECT_EQ(read.GetSpatialParams(1)->GetWidth(), 320);
  // The reset reaches the svc block and the plain values alike: two layers go back to one, and the
  // gop goes from 30 to 60.
  engine.ResetConfig();
  ASSERT_EQ(engine.GetConfig(kConfigSvc, &readPointer, sizeof readPointer), kOk);
  EXPECT_EQ(read.GetSpatialLayers(), 1);
  EXPECT_EQ(engine.GetConfig(kConfigGop, &gotGop, 2), kOk);
  EXPECT_EQ(gotGop, 60);
}

TEST(StSvcEngine, TimeoutsAnswerAtOnceOrAreRefused) {
  FakeEngine engine;
  // Set sends sizeof its argument, so the type written here decides whether the size is accepted;
  // int32_t gives the 4 bytes this id wants.
  ASSERT_EQ(Set(engine, kConfigFrameQueueSize, int32_t(1)), kOk);
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  Packet* packet = nullptr;
  ASSERT_EQ(PushMark(engine, 1), kOk);
  // The initializers make the calls in the order written, and each depends on the ones before: the
  // queue is full for the first push, the first dispatch takes mark 1, and the second finds the
  // queue empty.
  struct Case {
    const char* what;
    uint32_t result, expected;
    const char* line;
  } cases[] = {
      {"push 0 on a full queue", PushMark(engine, 2, 0), kWouldBlock, nullptr},
      {"push 5", PushMark(engine, 2, 5), kInvalidArg, "fail when PushFrame because unsupport timeout > 0"},
      {"pop 0 when empty", engine.PopPacket(0, &packet), kWouldBlock, nullptr},
      {"pop 5", engine.PopPacket(5, &packet), kInvalidArg, "fail when PopPacket because unsupport timeout > 0"},
      {"dispatch 0", engine.Dispatch(0), kOk, nullptr},
      {"dispatch 0 when empty", engine.Dispatch(0), kWouldBlock, nullptr},
      {"dispatch 5", engine.Dispatch(5), kInvalidArg, "fail when Dispatch because unsupport timeout > 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
    if (c.line) {
      EXPECT_TRUE(engine.Logged(c.line)) << c.what;
    }
  }
  // The two refused pushes of mark 2 left nothing behind, so the single dispatched frame is all
  // that comes out.
  EXPECT_EQ(PopMarks(engine), std::vector<int>{1});
}

TEST(StSvcEngine, BlockedPushWakesOnDispatchOrClose) {
  FakeEngine engine;
  ASSERT_EQ(Set(engine, kConfigFrameQueueSize, int32_t(1)), kOk);
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  ASSERT_EQ(PushMark(engine, 1), kOk);
  // A time-out of -1 waits without limit; with one slot, and mark 1 in it, this push cannot return
  // yet.
  auto pusher = std::async(std::launch::async, [&] { return PushMark(engine, 2, -1); });
  // A future still not ready after 50 ms is taken as proof that the push is blocked.
  EXPECT_EQ(pusher.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Taking mark 1 out frees the slot, which has to wake the pusher.
  EXPECT_EQ(engine.Dispatch(-1), kOk);
  ASSERT_EQ(pusher.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(pusher.get(), kOk);

  // Mark 2 now fills the slot, so a third push blocks again, this time to be ended by Close and
  // not by room in the queue.
  auto blocked = std::async(std::launch::async, [&] { return PushMark(engine, 3, -1); });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  engine.Close();
  ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // A push woken by Close reports the state, so a caller can tell it from a queued frame.
  EXPECT_EQ(blocked.get(), kInvalidState);
}

TEST(StSvcEngine, CloseEndsADispatchWaitingWithoutLimit) {
  FakeEngine engine;
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  std::atomic<bool> entered{false};
  auto worker = std::async(std::launch::async, [&] {
    // The flag is set just before the call, not inside it; the 50 ms wait below gives the worker
    // time to get into Dispatch.
    entered = true;
    return engine.Dispatch(-1);
  });
  while (!entered) std::this_thread::yield();
  EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  engine.Close();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(worker.get(), kInvalidState);
}

TEST(StSvcEngine, FullQueueWithDropLosesTheOldestWithoutBlocking) {
  FakeEngine engine;
  ASSERT_EQ(Set(engine, kConfigFrameQueueSize, int32_t(2)), kOk);
  ASSERT_EQ(Set(engine, kConfigFrameQueueDrop, true), kOk);
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  // With two slots, mark 3 pushes out 1 and mark 4 pushes out 2, leaving 3 and 4. The time-out of
  // -1 makes the point: without the drop flag the third push would wait forever, as nothing
  // dispatches meanwhile.
  for (uint8_t mark = 1; mark <= 4; ++mark) EXPECT_EQ(PushMark(engine, mark, -1), kOk);
  while (engine.Dispatch(0) == kOk) {
  }
  EXPECT_EQ(PopMarks(engine), (std::vector<int>{3, 4}));
}

// A one-slot queue that drops, holding a frame no worker has taken yet: the next frame
// replaces it only when the gate lets that one through. At 5 frames per second the gate
// passes frame 2 a quarter of a second after frame 1 opened its window, and refuses
// frame 3 right after it, so frame 2 stays; at 30 there is no gate.
TEST(StSvcEngine, FrameTheGateRefusesLeavesTheQueuedOneInPlace) {
  struct Case {
    uint16_t fps;
    std::vector<int> dispatched;
  } cases[] = {{5, {2}}, {30, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    FakeEngine engine;
    ASSERT_EQ(Set(engine, kConfigFrameQueueSize, int32_t(1)), kOk);
    ASSERT_EQ(Set(engine, kConfigFrameQueueDrop, true), kOk);
    ASSERT_EQ(engine.OpenPrepared(c.fps), kOk);
    EXPECT_EQ(PushMark(engine, 1), kOk);
    // Longer than the 200 ms between frames at 5 per second, so mark 2 is due when it is offered.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(PushMark(engine, 2), kOk);
    // The push answers kOk in both cases, whether the gate refuses the frame or it replaces mark
    // 2; the dispatch below tells them apart.
    EXPECT_EQ(PushMark(engine, 3), kOk);
    EXPECT_EQ(engine.Dispatch(0), kOk);
    EXPECT_EQ(PopMarks(engine), c.dispatched);
    EXPECT_EQ(engine.Dispatch(0), kWouldBlock);
  }
}

TEST(StSvcEngine, GateDropsTheFirstFrameBelowThirtyFramesPerSecond) {
  // 29 and 30 sit on either side of the limit from which the gate no longer holds frames back.
  struct Case {
    uint16_t fps;
    uint32_t dispatched;
    uint32_t encoded;
  } cases[] = {{15, kWouldBlock, kGated}, {29, kWouldBlock, kGated}, {30, kOk, kOk}, {60, kOk, kOk}};
  for (const Case& c : cases) {
    FakeEngine pushed;
    ASSERT_EQ(pushed.OpenPrepared(c.fps), kOk);
    // A gated push still answers kOk. That the frame is gone shows in the next line, where
    // Dispatch finds an empty queue.
    EXPECT_EQ(PushMark(pushed, 1), kOk) << c.fps;
    EXPECT_EQ(pushed.Dispatch(0), c.dispatched) << c.fps;

    // A second engine is needed so that the frame given to Encode is again the first its gate
    // sees. Encode, unlike a push, reports the refusal itself.
    FakeEngine encoded;
    ASSERT_EQ(encoded.OpenPrepared(c.fps), kOk);
    std::vector<uint8_t> bytes(8, 1);
    FrameBase frame;
    stsvctest::PointAt(frame, bytes);
    SvcPacketBase out;
    EXPECT_EQ(encoded.Encode(&frame, &out), c.encoded) << c.fps;
  }
}

// Pushes a caller-memory frame, key or not.
uint32_t PushKey(Engine& engine, uint8_t mark, bool key) {
  std::vector<uint8_t> bytes(8, mark);
  FrameBase frame;
  stsvctest::PointAt(frame, bytes);
  frame.SetKeyFrame(key);
  return engine.PushFrame(0, &frame);
}

// Dispatches what is queued and answers the key flag of each packet, by spatial id.
std::vector<int> DispatchKeys(Engine& engine) {
  std::vector<int> keys;
  // One Dispatch handles one frame, so the list holds one flag per layer of that frame. It is
  // empty when the dispatch did not succeed.
  if (engine.Dispatch(0) != kOk) return keys;
  Packet* packet = nullptr;
  while (engine.PopPacket(0, &packet) == kOk) {
    keys.push_back(packet->IsKeyFrame() ? 1 : 0);
    stsvc_packet_free(packet);
  }
  return keys;
}

// A key-frame request outlives the frame that brought it until every layer has answered.
TEST(StSvcEngine, KeyRequestWaitsForEveryLayersKeyPacket) {
  // The gate refuses the first frame below 30 frames per second, the key one.
  {
    FakeEngine engine;
    ASSERT_EQ(engine.OpenPrepared(15), kOk);
    EXPECT_EQ(PushKey(engine, 1, true), kOk);
    EXPECT_EQ(engine.Dispatch(0), kWouldBlock);
    // At 15 frames per second a frame is due every 67 ms or so; 80 ms puts the next one past the
    // gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(PushKey(engine, 2, false), kOk);
    // Frame 2 asked for no key, so the 1 comes from the request of the refused frame 1.
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{1}));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(PushKey(engine, 3, false), kOk);
    // One key packet from the single layer settled the request, so frame 3 is an ordinary one.
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{0}));
  }
  // A one-slot queue that drops replaces the key frame with the next.
  {
    FakeEngine engine;
    ASSERT_EQ(Set(engine, kConfigFrameQueueSize, int32_t(1)), kOk);
    ASSERT_EQ(Set(engine, kConfigFrameQueueDrop, true), kOk);
    ASSERT_EQ(engine.OpenPrepared(30), kOk);
    EXPECT_EQ(PushKey(engine, 1, true), kOk);
    EXPECT_EQ(PushKey(engine, 2, false), kOk);
    // Frame 1 was replaced in the queue before any dispatch, yet its request passed to frame 2.
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{1}));
    EXPECT_EQ(PushKey(engine, 3, false), kOk);
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{0}));
  }
  // The back end skips the key frame; then one of two layers answers, then the other.
  {
    FakeEngine engine(2);
    ASSERT_EQ(engine.OpenPrepared(30, nullptr, ""), kOk);
    // The fake gives nothing for the next frame, which Dispatch reports as kFailed; the request
    // has to survive that too.
    engine.skips = 1;
    EXPECT_EQ(PushKey(engine, 1, true), kOk);
    EXPECT_EQ(engine.Dispatch(0), kFailed);
    // A mask of layers by bit: 1 lets layer 0 answer with a key packet and layer 1 not, and ~0u
    // below lets them all.
    engine.keyLayers = 1;
    EXPECT_EQ(PushKey(engine, 2, false), kOk);
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{1, 0}));
    engine.keyLayers = ~0u;
    EXPECT_EQ(PushKey(engine, 3, false), kOk);
    // Layer 1 still owed its key packet after frame 2, so the request stayed open and frame 3 was
    // keyed in both layers.
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{1, 1}));
    EXPECT_EQ(PushKey(engine, 4, false), kOk);
    EXPECT_EQ(DispatchKeys(engine), (std::vector<int>{0, 0}));
  }
  // Encode refuses a gated key frame with 4 and keys the next frame it encodes.
  {
    FakeEngine engine;
    ASSERT_EQ(engine.OpenPrepared(15), kOk);
    std::vector<uint8_t> bytes(8, 1);
    FrameBase frame;
    stsvctest::PointAt(frame, bytes);
    frame.SetKeyFrame(true);
    SvcPacketBase out;
    EXPECT_EQ(engine.Encode(&frame, &out), kGated);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    frame.SetKeyFrame(false);
    ASSERT_EQ(engine.Encode(&frame, &out), kOk);
    EXPECT_TRUE(out.Entry(0)->IsKeyFrame());
    // The pending request keys the packet without writing to the caller's frame, whose own flag
    // stays false.
    EXPECT_FALSE(frame.IsKeyFrame());
  }
}

TEST(StSvcEngine, GateLetsThroughAtMostItsRate) {
  FrameRateGate gate;
  // Values out of range are replaced, not refused: 0 becomes 15 and 90 becomes 60.
  gate.SetMaxFps(0);
  EXPECT_EQ(gate.MaxFps(), 15);
  gate.SetMaxFps(90);
  EXPECT_EQ(gate.MaxFps(), 60);
  gate.SetMaxFps(10);
  // The first frame offered below 30 per second is refused; it starts the gate's timing.
  EXPECT_FALSE(gate.Accept());
  // Offered without pause for a quarter of a second, at most 10 per second pass.
  int accepted = 0;
  const int64_t start = MonotonicMs();
  while (MonotonicMs() - start < 250) accepted += gate.Accept() ? 1 : 0;
  // At 100 ms per frame about two fit into 250 ms; the bounds of 1 and 3 allow for timing on a
  // busy machine.
  EXPECT_GE(accepted, 1);
  EXPECT_LE(accepted, 3);
}

TEST(StSvcEngine, CreateFrameRefusesAnotherPixelFormat) {
  FakeEngine engine;
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  Frame* frame = nullptr;
  ASSERT_EQ(engine.CreateFrame(&frame), kOk);
  EXPECT_EQ(frame->GetLength(), 0u);
  ASSERT_EQ(frame->SetLength(16 * 16 * 3 / 2), kOk);
  // 384 bytes, a 16x16 picture in 4:2:0, still fit this frame; one more is refused.
  EXPECT_EQ(frame->SetLength(16 * 16 * 3 / 2 + 1), kInvalidArg);
  EXPECT_EQ(engine.PushFrame(0, frame), kOk);
  // The format is changed on an engine already prepared, which shows that CreateFrame looks at the
  // current setting on each call.
  ASSERT_EQ(Set(engine, kConfigPixelFormat, int32_t(1)), kOk);
  Frame* refused = nullptr;
  EXPECT_EQ(engine.CreateFrame(&refused), kFailed);
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(engine.Logged("fail when CreateFrame because pix format unsupport"));
}

TEST(StSvcEngine, DumpFileThatCannotOpenFailsPrepareAndLeavesNothingOpen) {
  testsupport::TempDir dir;
  const std::string notFolder = dir.path() + "/plain";
  // A plain file in the place of a folder makes any open below it fail, whatever rights the test
  // runs with.
  testsupport::WriteFile(notFolder, "x");
  const std::string good = dir.path() + "/layer0.h264";
  const std::string bad = notFolder + "/layer1.h264";
  const int before = stsvctest::OpenDescriptors();
  FakeEngine engine;
  EXPECT_EQ(engine.OpenPrepared(30, good.c_str(), bad.c_str()), kFailed);
  EXPECT_EQ(engine.GetState(), kStateOpened);
  EXPECT_TRUE(engine.Logged("fail when Prepare because fopen fail"));
  // The file of layer 0, opened before the failure, is closed again.
  EXPECT_EQ(stsvctest::OpenDescriptors(), before);
}

TEST(StSvcEngine, DumpFilesReceiveEachLayersBytesAndLogLinesStayWithin512Bytes) {
  testsupport::TempDir dir;
  // A name of 511 characters, the longest kept: folders of 100 characters, then the file.
  std::string first = dir.path();
  // Each step adds 101 characters, so the path ends between 400 and 500 long and the last name
  // needs 10 to 110, within the usual 255 per name. From 20 characters it grows to 424; a slash
  // and 86 letters then make 511.
  while (first.size() < 400) {
    first += "/" + std::string(100, 'a');
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
  }
  first += "/" + std::string(511 - first.size() - 1, 'b');
  const std::string second = dir.path() + "/1.h264";
  FakeEngine engine(2);
  ASSERT_EQ(engine.OpenPrepared(30, first.c_str(), second.c_str()), kOk);
  EXPECT_EQ(PushMark(engine, 7), kOk);
  EXPECT_EQ(engine.Dispatch(0), kOk);
  // Closing first makes sure that buffered bytes have reached the files before they are read.
  engine.Close();
  // The length is passed because the text holds zero bytes; without it the string would end after
  // the 7.
  EXPECT_EQ(testsupport::ReadFile(first), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(testsupport::ReadFile(second), std::string("\x07\0\0\0", 4));
  bool sawName = false;
  for (const std::string& line : engine.Lines()) {
    // The file name alone has 511 characters, so its line, prefix included, has to be cut to fit.
    EXPECT_LE(line.size(), 511u);
    sawName = sawName || line.rfind("config:svc:slayer(0):dumpfile: ", 0) == 0;
  }
  EXPECT_TRUE(sawName);
  EXPECT_TRUE(engine.Logged("average encode duration: "));
}

TEST(StSvcEngine, AllPacketsOfAFrameAreQueuedWhenOneSlotIsFree) {
  FakeEngine engine(3);
  // The limit is checked before a frame is encoded, not for each packet: one free slot lets all
  // three packets in, even past the limit.
  ASSERT_EQ(Set(engine, kConfigPacketQueueSize, int32_t(1)), kOk);
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  ASSERT_EQ(PushMark(engine, 5), kOk);
  ASSERT_EQ(PushMark(engine, 6), kOk);
  EXPECT_EQ(engine.Dispatch(0), kOk);
  // The queue now holds three: the next frame waits for room.
  EXPECT_EQ(engine.Dispatch(0), kWouldBlock);
  EXPECT_EQ(PopMarks(engine), (std::vector<int>{5, 5, 5}));
  // Frame 6 was not lost by the refused dispatch; it stayed queued and is encoded once the packets
  // are gone.
  EXPECT_EQ(engine.Dispatch(0), kOk);
  EXPECT_EQ(PopMarks(engine), (std::vector<int>{6, 6, 6}));
}

TEST(StSvcEngine, SharedAllocatorsTakeBackQueuedRecords) {
  Allocator* frames = stsvc_allocator_new("frame allocator", 4, 1 << 20);
  Allocator* packets = stsvc_allocator_new("packet allocator", 8, 1 << 20);
  {
    FakeEngine engine(2);
    engine.SetAllocator(frames);
    engine.SetAllocator(packets);
    ASSERT_EQ(engine.OpenPrepared(30), kOk);
    ASSERT_EQ(PushMark(engine, 1), kOk);
    ASSERT_EQ(PushMark(engine, 2), kOk);
    EXPECT_EQ(engine.Dispatch(0), kOk);
    engine.Close();  // one frame and two packets still queued go back to the pools
  }
  stsvc_allocator_free(frames);
  stsvc_allocator_free(packets);
  // The name has to match exactly: a trailing space is enough to get null, as is a null name.
  EXPECT_EQ(stsvc_engine_new("engine openh264 "), nullptr);
  EXPECT_EQ(stsvc_engine_new(nullptr), nullptr);
}

}  // namespace
