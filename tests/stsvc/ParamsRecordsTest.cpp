// Layer parameters, records and the pooled allocators.
#include <gtest/gtest.h>

#include <string>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcParams.h"
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcRecords.h"

using namespace qvt::stsvcencoder;

namespace {

// The setters run in order while the array is being filled, all on the same objects. The getters
// further down therefore see what is left after every refusal, which must still be the defaults.
TEST(StSvcParams, SettersRefuseBadValuesAndKeepTheOldOne) {
  SvcParamsBase params;
  SvcSpatialParams* layer = params.GetSpatialParams(0);
  const std::string longName(600, 'x');
  struct Case {
    const char* what;
    uint32_t result;
  } cases[] = {
      {"temporal 0", layer->SetTemporalLayers(0)},
      {"temporal 5", layer->SetTemporalLayers(5)},
      {"width 0", layer->SetWidth(0)},
      {"height 0", layer->SetHeight(0)},
      {"fps 0", layer->SetFps(0)},
      {"bitrate 0", layer->SetBitrate(0)},
      {"600-character dump name", layer->SetDumpFile(longName.c_str())},
      {"512-character dump name", layer->SetDumpFile(std::string(512, 'y').c_str())},
      {"spatial 0", params.SetSpatialLayers(0)},
      {"spatial 5", params.SetSpatialLayers(5)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, kInvalidArg) << c.what;
  EXPECT_EQ(layer->GetTemporalLayers(), 3);
  EXPECT_EQ(layer->GetWidth(), 1920);
  EXPECT_STREQ(layer->GetDumpFile(), "");
  EXPECT_EQ(params.GetSpatialLayers(), 1);
  // 511 characters is the longest name accepted; 512 was refused above.
  EXPECT_EQ(layer->SetDumpFile(std::string(511, 'z').c_str()), kOk);
  EXPECT_EQ(std::string(layer->GetDumpFile()).size(), 511u);
  // Null is a valid argument here and clears the name, unlike an overlong one, which leaves it
  // alone.
  EXPECT_EQ(layer->SetDumpFile(nullptr), kOk);
  EXPECT_STREQ(layer->GetDumpFile(), "");
}

TEST(StSvcParams, AggregatesCountOnlyTheLayersInUse) {
  SvcParamsBase params;
  EXPECT_EQ(params.GetMaxFps(), 15);
  EXPECT_EQ(params.GetTotalBitrate(), 1500000u);
  EXPECT_EQ(params.GetMaxWidth(), 1920);
  ASSERT_EQ(params.SetSpatialLayers(4), kOk);
  EXPECT_EQ(params.GetMaxWidth(), 1920);
  EXPECT_EQ(params.GetMaxHeight(), 1080);
  // Layer 0 alone gives 1500000, so the other three defaults add 1145000 to the sum, while the
  // maximum stays at layer 0's value.
  EXPECT_EQ(params.GetTotalBitrate(), 2645000u);
  EXPECT_EQ(params.GetMaxBitrate(), 1500000u);
  EXPECT_EQ(params.GetMaxTemporalLayers(), 3);
  // Four entries exist whatever the layer count in use, so index 3 is the last valid one and 4
  // gives null.
  EXPECT_EQ(params.GetSpatialParams(4), nullptr);
  EXPECT_NE(params.GetSpatialParams(3), nullptr);
  // Entry 0 shrunk below the others: the maxima follow the layers in use only.
  params.GetSpatialParams(0)->SetWidth(100);
  ASSERT_EQ(params.SetSpatialLayers(1), kOk);
  EXPECT_EQ(params.GetMaxWidth(), 100);
}

// A record built with a capacity owns its buffer: its length may reach but not pass that capacity,
// and it refuses a foreign data pointer. One built without a capacity takes the caller's pointer
// and does not check the length, so the caller must keep the two consistent.
TEST(StSvcRecords, LengthAndDataFollowOwnership) {
  FrameBase owned(100);
  FrameBase caller;
  PacketBase ownedPacket(10);
  PacketBase callerPacket;
  uint8_t bytes[4] = {};
  struct Case {
    const char* what;
    uint32_t result, expected;
  } cases[] = {
      {"owned frame length 200", owned.SetLength(200), kInvalidArg},
      {"owned frame length 100", owned.SetLength(100), kOk},
      {"caller frame length 200", caller.SetLength(200), kOk},
      {"owned frame data", owned.SetData(bytes), kFailed},
      {"caller frame data", caller.SetData(bytes), kOk},
      {"owned packet length 11", ownedPacket.SetLength(11), kInvalidArg},
      {"owned packet data", ownedPacket.SetData(bytes), kFailed},
      {"caller packet data", callerPacket.SetData(bytes), kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(caller.GetData(), bytes);
  SvcPacketBase svc;
  // There are 16 packet slots: index 15 is the last, while a count of 16 is still valid because it
  // means all slots are filled.
  EXPECT_EQ(svc.GetPacket(16), nullptr);
  EXPECT_NE(svc.GetPacket(15), nullptr);
  EXPECT_EQ(svc.SetCount(17), kInvalidArg);
  EXPECT_EQ(svc.SetCount(16), kOk);
}

// The name selects the kind of pool, so a trailing space, another capital, an empty name or null
// yields no allocator at all.
TEST(StSvcAllocator, NamesMustMatchExactly) {
  for (const char* name : {"frame allocator ", "packet allocator ", "Frame allocator", ""}) {
    EXPECT_EQ(stsvc_allocator_new(name, 4, 100), nullptr) << '"' << name << '"';
  }
  EXPECT_EQ(stsvc_allocator_new(nullptr, 4, 100), nullptr);
  Allocator* frames = stsvc_allocator_new("frame allocator", 4, 100);
  Allocator* packets = stsvc_allocator_new("packet allocator", 4, 100);
  ASSERT_TRUE(frames && packets);
  EXPECT_STREQ(frames->Name(), "frame allocator");
  EXPECT_STREQ(packets->Name(), "packet allocator");
  stsvc_allocator_free(frames);
  stsvc_allocator_free(packets);
}

// How many of `given` frames of `bytes` each the pool keeps. A kept frame comes back
// with the length it was given back with; a new one has length 0.
int KeptOf(int32_t maxCount, int32_t maxBytes, int given, uint32_t bytes) {
  FrameBaseAllocator pool("frame allocator", maxCount, maxBytes);
  for (int i = 0; i < given; ++i) {
    auto* frame = new FrameBase(bytes);
    // Length 1 is the mark that tells a pooled frame from a new one, so `bytes` must be at least 1
    // for an owned frame to accept it.
    frame->SetLength(1);
    pool.Free(frame);
  }
  std::vector<FrameBase*> again;
  int kept = 0;
  for (int i = 0; i < given; ++i) {
    // Asking for the same size matters: a pooled frame that had to grow would come back with
    // length 0 and be counted as new. The frames are held until the loop ends, so none is counted
    // twice.
    again.push_back(pool.Alloc(bytes));
    kept += again.back()->GetLength() == 1 ? 1 : 0;
  }
  // Frames handed out belong to the caller; the pool's destructor no longer covers them.
  for (FrameBase* frame : again) delete frame;
  return kept;
}

// Both limits are inclusive. Two frames of 3110400 bytes fill 6220800 exactly and stay, and the
// third is dropped although the count limit is 8. A count of 0 keeps nothing.
TEST(StSvcAllocator, PoolIsBoundedByCountAndBytes) {
  struct Case {
    int32_t maxCount, maxBytes;
    int given;
    uint32_t bytes;
    int kept;
  } cases[] = {
      {4, 1 << 20, 5, 10, 4},
      {8, 6220800, 3, 3110400, 2},
      {0, 1 << 20, 2, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeptOf(c.maxCount, c.maxBytes, c.given, c.bytes), c.kept) << c.maxCount << " " << c.maxBytes;
  }
}

TEST(StSvcAllocator, GrowsAShortPooledObjectAndHandsItOutEmpty) {
  PacketBaseAllocator pool("packet allocator", 4, 1000);
  auto* packet = new PacketBase(50);
  packet->SetLength(50);
  pool.Free(packet);
  PacketBase* grown = pool.Alloc(100);
  // The 50-byte object is too short for 100, yet the same object returns with a larger buffer, and
  // its old length is cleared.
  EXPECT_EQ(grown, packet);
  EXPECT_EQ(grown->Capacity(), 100u);
  EXPECT_EQ(grown->GetLength(), 0u);
  // A large enough object is reused as it is, length and all.
  grown->SetLength(70);
  pool.Free(grown);
  PacketBase* reused = pool.Alloc(20);
  EXPECT_EQ(reused, packet);
  EXPECT_EQ(reused->GetLength(), 70u);
  stsvc_packet_free(reused);
  pool.Free(nullptr);
}

}  // namespace
