#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "platform/winport/UserShm.h"
#include "tests/support/TestChannels.h"
#include "windows/assistant/streammanager/InputStreamManager.h"
#include "windows/assistant/streammanager/KQInput.h"
#include "windows/assistant/streammanager/KQProtocol.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/OutputStream.h"

using namespace streammanager;

namespace {

std::atomic<uint32_t> g_tick{5000};
uint32_t TestTick() { return g_tick.load(); }

// The output's side: every frame it is given, with its bytes copied.
class RecordingSink : public IInputMediaSink {
 public:
  virtual ~RecordingSink() = default;
  struct Frame {
    uint32_t input;
    MediaDataDesc desc;
    std::vector<uint8_t> bytes;
    const uint8_t* data;
  };
  int32_t OnMediaData(uint32_t input, const MediaDataDesc& desc, const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> lock(m_lock);
    frames.push_back({input, desc, std::vector<uint8_t>(data, data + length), data});
    return 0;
  }
  int32_t SetSyncTime(uint32_t, IPlaySyncTime* clock) override {
    std::lock_guard<std::mutex> lock(m_lock);
    clocks.push_back(clock);
    return 0;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return frames.size();
  }
  std::vector<Frame> frames;
  std::vector<IPlaySyncTime*> clocks;

 private:
  std::mutex m_lock;
};

// A coded-video frame: the 8-byte header, e extension bytes, then the payload.
std::vector<uint8_t> CodedFrame(uint32_t codec, bool key, uint32_t width8, uint32_t height8, uint32_t stamp,
                                uint32_t extension, std::vector<uint8_t> payload) {
  const uint32_t word0 = codec | (key ? 1u << 4 : 0) | width8 << 8 | height8 << 20;
  const uint32_t word1 = stamp | extension << 29;
  std::vector<uint8_t> frame(8 + extension);
  std::memcpy(frame.data(), &word0, 4);
  std::memcpy(frame.data() + 4, &word1, 4);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::shared_ptr<KQInput> MakeInput(const std::shared_ptr<KQProtocol>& protocol, uint32_t user, uint8_t kind,
                                   uint8_t mediaId, uint32_t handle = 100) {
  MediaInputDesc desc;
  desc.userId = user;
  desc.mediaKind = kind;
  desc.mediaId = mediaId;
  return std::make_shared<KQInput>(1, handle, protocol, desc, &TestTick);
}

TEST(KQInputFrames, CodedHeaderGivesSizeKeyStampAndPayload) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto input = MakeInput(protocol, 7, 2, 0);
  RecordingSink sink;
  input->SetSink(&sink);
  const std::vector<uint8_t> frame = CodedFrame(0, true, 240, 180, 100, 1, {0xAA, 0xBB, 0xCC});
  input->OnMediaData(2, frame.data(), static_cast<uint32_t>(frame.size()), 0, 0);
  ASSERT_EQ(sink.frames.size(), 1u);
  const MediaDataDesc& d = sink.frames[0].desc;
  EXPECT_EQ(d.width, 1920);
  EXPECT_EQ(d.height, 1440);
  EXPECT_EQ(d.timeStamp, 100u);
  EXPECT_EQ(d.key, 1);
  EXPECT_EQ(d.codecId, 0);
  EXPECT_EQ(d.mediaType, 2);
  EXPECT_EQ(sink.frames[0].data, frame.data() + 9) << "the payload starts after the extension byte";
  EXPECT_EQ(sink.frames[0].bytes, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
}

TEST(KQInputFrames, FramesShorterThanTheirHeaderAreDropped) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto input = MakeInput(protocol, 7, 5, 0xF0);
  RecordingSink sink;
  input->SetSink(&sink);
  std::vector<uint8_t> frame = CodedFrame(3, true, 1, 1, 1, 7, {});
  input->OnMediaData(5, frame.data(), 7, 0, 0);                          // not even the header
  input->OnMediaData(5, frame.data(), 14, 0, 0);                         // header, 6 of 7 extension bytes
  input->OnMediaData(5, frame.data(), 15, 0, 0);                         // all of it, empty payload
  ASSERT_EQ(sink.frames.size(), 1u);
  EXPECT_TRUE(sink.frames[0].bytes.empty());
}

TEST(KQInputFrames, RawPicturesAreKeyEveryThirdFromAReset) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto input = MakeInput(protocol, 7, 3, 0);
  RecordingSink sink;
  input->SetSink(&sink);
  const uint8_t picture[6] = {};
  for (int i = 0; i < 8; ++i) input->OnMediaData(3, picture, 6, 64, 48);
  input->ResetRawFrameCount();
  input->OnMediaData(3, picture, 6, 64, 48);
  std::vector<int> keys;
  for (const auto& f : sink.frames) keys.push_back(f.desc.key);
  EXPECT_EQ(keys, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(sink.frames[0].desc.width, 64);
  EXPECT_EQ(sink.frames[0].desc.height, 48);
  EXPECT_EQ(sink.frames[0].desc.format, kFourccI420);
  EXPECT_EQ(sink.frames[0].desc.timeStamp, g_tick.load());
}

// The protocol object's side of an input: the kinds of the frames it was handed.
class KindRecorder : public IKQMediaSink {
 public:
  virtual ~KindRecorder() = default;
  int32_t OnMediaData(uint8_t kind, const uint8_t*, uint32_t, uint16_t, uint16_t) override {
    kinds.push_back(kind);
    return 0;
  }
  int32_t SetSyncTimer(IPlaySyncTime*) override { return 0; }
  int32_t ResetRawFrameCount() override { return 0; }
  std::vector<uint8_t> kinds;
};

TEST(KQProtocolRouting, FramesReachTheBookingOfTheirKind) {
  struct Case {
    uint8_t typeByte, mediaId;
    int expectedBooking;  // index into the bookings below, -1 for none
  };
  // Bookings of user 9, one per (kind, media id).
  const std::pair<uint8_t, uint8_t> booked[] = {{1, 240}, {4, 240}, {7, 253}, {2, 240}, {5, 240}, {3, 0}, {6, 0}};
  const Case cases[] = {
      {1, 240, 1}, {1, 253, 2}, {2, 240, 4}, {3, 0, 5}, {6, 0, 6}, {5, 240, -1}, {1, 0, -1}, {4, 240, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.typeByte) << " id " << int(c.mediaId));
    KQProtocol protocol(&TestTick);
    std::vector<KindRecorder> sinks(std::size(booked));
    for (size_t i = 0; i < sinks.size(); ++i) {
      MediaInputDesc desc;
      desc.userId = 9;
      desc.mediaKind = booked[i].first;
      desc.mediaId = booked[i].second;
      ASSERT_EQ(protocol.AddInputStream(&desc, &sinks[i]), 0);
    }
    const uint8_t frame[12] = {};
    protocol.OnMediaData(c.typeByte, c.mediaId, frame, sizeof frame, 9, 16, 16);
    protocol.OnMediaData(c.typeByte, c.mediaId, frame, sizeof frame, 10, 16, 16);  // nobody booked user 10
    for (size_t i = 0; i < sinks.size(); ++i) {
      if (static_cast<int>(i) == c.expectedBooking) {
        EXPECT_EQ(sinks[i].kinds, std::vector<uint8_t>{booked[i].first}) << "booking " << i;
      } else {
        EXPECT_TRUE(sinks[i].kinds.empty()) << "booking " << i;
      }
    }
  }
}

TEST(KQProtocolBooking, OneClockPerUserAndNoneForPictures) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto audio = MakeInput(protocol, 9, 1, 0);
  auto video = MakeInput(protocol, 9, 2, 0, 101);
  auto screen = MakeInput(protocol, 9, 3, 0, 102);
  auto other = MakeInput(protocol, 10, 2, 0, 103);
  for (auto* input : {audio.get(), video.get(), screen.get(), other.get()}) ASSERT_EQ(input->AddInputStream(), 0);
  ASSERT_NE(audio->GetSyncTimer(), nullptr);
  EXPECT_EQ(audio->GetSyncTimer(), video->GetSyncTimer());
  EXPECT_EQ(screen->GetSyncTimer(), nullptr);
  EXPECT_NE(other->GetSyncTimer(), audio->GetSyncTimer());
  EXPECT_EQ(protocol->ClockOf(9).get(), audio->GetSyncTimer());
}

TEST(KQProtocolBooking, BookUnbookAndBookAgain) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto input = MakeInput(protocol, 9, 2, 0);
  IPlaySyncTime* first = nullptr;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(input->AddInputStream(), 0);
    EXPECT_EQ(input->AddInputStream(), KQProtocol::kAlreadyBooked);
    EXPECT_EQ(protocol->FindInputStream(&input->GetStreamDesc()), input.get());
    if (round == 0) first = input->GetSyncTimer();
    EXPECT_EQ(input->GetSyncTimer(), first) << "a user keeps its clock";
    input->RemoveInputStream();
    EXPECT_EQ(protocol->FindInputStream(&input->GetStreamDesc()), nullptr);
  }
  EXPECT_EQ(protocol->AddInputStream(nullptr, input.get()), KQProtocol::kNoInput);
  auto orphan = std::make_shared<KQInput>(1, 200, nullptr, input->GetStreamDesc(), &TestTick);
  EXPECT_EQ(orphan->AddInputStream(), KQProtocol::kNoInput);
}

TEST(PlayClock, ANewRateGoesOnWithoutAJump) {
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  auto input = MakeInput(protocol, 9, 1, 0);
  ASSERT_EQ(input->AddInputStream(), 0);
  IPlaySyncTime* clock = input->GetSyncTimer();
  g_tick = 10'000;
  clock->SetTime(1000);
  g_tick = 10'500;
  EXPECT_EQ(clock->GetTime(), 1500u);
  clock->SetSpeed(2.0);
  EXPECT_EQ(clock->GetTime(), 1500u) << "no jump at the change";
  EXPECT_EQ(clock->GetBaseTick(), 10'500u);
  g_tick = 10'600;
  EXPECT_EQ(clock->GetTime(), 1700u);
  clock->SetSpeed(2.0);
  EXPECT_EQ(clock->GetBaseTick(), 10'500u) << "the same rate changes nothing";
}

// Frames before the output books the input: which of them wait for it.
TEST(KQInputCache, KeepsCodedVideoFromTheLastKeyFrame) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<bool> keys;  // the frames before booking, key or not
    std::vector<int> kept;   // their numbers delivered ahead of the first booked frame
  };
  const Case cases[] = {
      {"nothing before the first key frame", 2, {false, false, true, false, false}, {2, 3, 4}},
      {"a second key frame starts the cache again", 5, {true, false, true, false}, {2, 3}},
      {"no key frame, nothing kept", 2, {false, false}, {}},
      {"raw pictures are not kept", 3, {true, true}, {}},
      {"audio is not kept", 1, {true, true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto protocol = std::make_shared<KQProtocol>(&TestTick);
    auto input = MakeInput(protocol, 9, c.kind, c.kind == 5 ? 0xF0 : 0);
    for (size_t n = 0; n < c.keys.size(); ++n) {
      const auto frame = CodedFrame(3, c.keys[n], 2, 2, static_cast<uint32_t>(n), 0, {static_cast<uint8_t>(n)});
      input->OnMediaData(c.kind, frame.data(), static_cast<uint32_t>(frame.size()), 16, 16);
    }
    EXPECT_EQ(input->CachedFrames(), c.kept.size());
    RecordingSink sink;
    input->SetSink(&sink);
    EXPECT_TRUE(sink.frames.empty()) << "booking alone does not flush";
    const auto next = CodedFrame(3, false, 2, 2, 99, 0, {99});
    input->OnMediaData(c.kind, next.data(), static_cast<uint32_t>(next.size()), 16, 16);
    ASSERT_EQ(sink.frames.size(), c.kept.size() + 1);
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(sink.frames[i].bytes, std::vector<uint8_t>{static_cast<uint8_t>(c.kept[i])}) << i;
      EXPECT_EQ(sink.frames[i].desc.timeStamp, static_cast<uint32_t>(c.kept[i]));
    }
    EXPECT_EQ(input->CachedFrames(), 0u);
    // Unbooked again: the cache fills again from the next key frame.
    input->SetSink(nullptr);
    const auto key = CodedFrame(3, true, 2, 2, 100, 0, {100});
    input->OnMediaData(c.kind, key.data(), static_cast<uint32_t>(key.size()), 16, 16);
    EXPECT_EQ(input->CachedFrames(), c.kind == 2 || c.kind == 5 ? 1u : 0u);
  }
}

class ProtocolOwner : public IInputStreamOwner {
 public:
  virtual ~ProtocolOwner() = default;
  explicit ProtocolOwner(std::shared_ptr<KQProtocol> protocol) : m_protocol(std::move(protocol)) {}
  std::shared_ptr<KQProtocol> GetProtocol() override { return m_protocol; }

 private:
  std::shared_ptr<KQProtocol> m_protocol;
};

uint32_t ChannelPort() { return testsupport::TestChannelPort(); }

// The client's five channel writers, a context's five readers and protocol object, and
// one input of user 4 with its sink for each channel's stream.
struct ChannelRig {
  static constexpr std::pair<uint8_t, uint8_t> kStreams[] = {{1, 0}, {2, 0}, {3, 0}, {2, 0xF0}, {6, 0}};

  ChannelRig() : port(ChannelPort()), protocol(std::make_shared<KQProtocol>(&TestTick)), owner(protocol) {
    for (uint8_t type : mediachannel::kChannelTypes) {
      writers.push_back(std::make_unique<meetingcore::OutputStream>());
      EXPECT_EQ(writers.back()->Open(type, port), 0u);
    }
    readers.Init(&owner, port);
    for (auto [typeByte, id] : kStreams) {
      inputs.push_back(
          MakeInput(protocol, 4, MediaKindOf(typeByte, id), id, static_cast<uint32_t>(100 + inputs.size())));
      sinks.push_back(std::make_unique<RecordingSink>());
    }
  }
  // The same frame on every channel, for its stream.
  void WriteAll(const std::vector<uint8_t>& frame) {
    for (size_t i = 0; i < writers.size(); ++i) {
      writers[i]->Write(kStreams[i].first, kStreams[i].second, frame.data(), static_cast<uint32_t>(frame.size()), 4,
                        32 | 24 << 16);
    }
  }

  const uint32_t port;
  std::vector<std::unique_ptr<meetingcore::OutputStream>> writers;
  std::shared_ptr<KQProtocol> protocol;
  ProtocolOwner owner;
  std::vector<std::shared_ptr<KQInput>> inputs;
  std::vector<std::unique_ptr<RecordingSink>> sinks;
  InputStreamManager readers;  // last: its threads end before the inputs and sinks go
};

TEST(InputStreams, FramesOfEveryChannelReachTheirInputs) {
  ChannelRig rig;
  for (size_t i = 0; i < rig.inputs.size(); ++i) {
    rig.inputs[i]->SetSink(rig.sinks[i].get());
    ASSERT_EQ(rig.inputs[i]->AddInputStream(), 0);
  }
  rig.WriteAll(CodedFrame(3, true, 4, 4, 7, 0, {5, 6, 7}));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto& sinks = rig.sinks;
  for (auto& sink : sinks) {
    while (sink->Count() == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(sink->Count(), 1u);
  }
  EXPECT_EQ(sinks[1]->frames[0].bytes, (std::vector<uint8_t>{5, 6, 7}));
  EXPECT_EQ(sinks[2]->frames[0].desc.width, 32);
  EXPECT_EQ(sinks[2]->frames[0].desc.height, 24);
  EXPECT_EQ(sinks[3]->frames[0].desc.mediaType, 5);
}

TEST(InputStreams, AStoppedContextEndsItsFiveReaders) {
  const uint32_t port = ChannelPort();
  auto protocol = std::make_shared<KQProtocol>(&TestTick);
  ProtocolOwner owner(protocol);
  InputStreamManager readers;
  readers.Init(&owner, port);
  for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(readers.Reader(i) && readers.Reader(i)->IsRunning()) << i;
  const auto start = std::chrono::steady_clock::now();
  readers.Stop();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // One 50 ms slice each, with room for a loaded machine.
  EXPECT_LT(took.count(), 5 * 150) << took.count() << " ms";
  // No writer came: the readers made the channels; they keep the names for the rest of the
  // link, so no other account takes them before the next push, and give them up with it.
  auto named = [port](uint8_t type) {
    return std::filesystem::exists("/dev/shm" + winport::UserObjectName(mediachannel::MappingName(type, port))) &&
           std::filesystem::exists("/dev/shm" + winport::UserObjectName(mediachannel::SemaphoreName(type, port)));
  };
  for (uint8_t type : mediachannel::kChannelTypes) EXPECT_TRUE(named(type)) << int(type);
  mediachannel::DropHeldChannelObjects();
  for (uint8_t type : mediachannel::kChannelTypes) {
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + winport::UserObjectName(mediachannel::MappingName(type, port))))
        << int(type);
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + winport::UserObjectName(mediachannel::SemaphoreName(type, port))))
        << int(type);
  }
  mediachannel::UnlinkPortNames(port);
}

// Two contexts of one link port book the same camera: the channel has one reader,
// which hands every frame to both, in order; a context that leaves gets nothing more.
TEST(InputStreams, EveryContextOfAPortGetsEveryFrame) {
  const uint32_t port = ChannelPort();
  meetingcore::OutputStream writer;
  ASSERT_EQ(writer.Open(2, port), 0u);
  struct Party {
    std::shared_ptr<KQProtocol> protocol = std::make_shared<KQProtocol>(&TestTick);
    ProtocolOwner owner{protocol};
    std::shared_ptr<KQInput> input = MakeInput(protocol, 4, 2, 0);
    RecordingSink sink;
    InputStreamManager readers;
  };
  std::array<Party, 2> parties;
  for (Party& p : parties) {
    p.input->SetSink(&p.sink);
    ASSERT_EQ(p.input->AddInputStream(), 0);
    p.readers.Init(&p.owner, port);
  }
  EXPECT_EQ(parties[0].readers.Reader(1), parties[1].readers.Reader(1)) << "one reader of the channel";
  constexpr uint32_t kFrames = 400;
  for (uint32_t n = 0; n < kFrames; ++n) {
    const auto frame = CodedFrame(3, n % 25 == 0, 4, 4, n, 0, {uint8_t(n), uint8_t(n >> 8)});
    writer.Write(2, 0, frame.data(), uint32_t(frame.size()), 4, 32 | 24 << 16);
    if (n % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (Party& p : parties) {
    while (p.sink.Count() < kFrames && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  parties[1].readers.Stop();
  const auto frame = CodedFrame(3, true, 4, 4, kFrames, 0, {0xEE, 0xEE});
  writer.Write(2, 0, frame.data(), uint32_t(frame.size()), 4, 32 | 24 << 16);
  while (parties[0].sink.Count() < kFrames + 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  parties[0].readers.Stop();
  for (size_t i = 0; i < parties.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& frames = parties[i].sink.frames;
    ASSERT_EQ(frames.size(), i == 0 ? kFrames + 1 : kFrames);
    for (uint32_t n = 0; n < kFrames; ++n) ASSERT_EQ(frames[n].desc.timeStamp, n) << "frame " << n;
  }
  writer.Close();
  mediachannel::UnlinkPortNames(port);
}

// One writer on all five channels, five readers, and bookings made and dropped all the
// while, as the link's worker does while frames arrive.
TEST(InputStreams, BookingsChangeWhileFramesArrive) {
  ChannelRig rig;
  auto& inputs = rig.inputs;
  auto& sinks = rig.sinks;
  std::atomic<bool> done{false};
  std::thread booker([&] {
    for (int round = 0; !done.load(); ++round) {
      for (size_t i = 0; i < inputs.size(); ++i) {
        if ((round + i) % 2 == 0) {
          inputs[i]->AddInputStream();
          inputs[i]->SetSink(sinks[i].get());
        } else {
          inputs[i]->SetSink(nullptr);
          inputs[i]->RemoveInputStream();
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto frame = CodedFrame(3, true, 4, 4, 7, 0, std::vector<uint8_t>(300, 1));
  for (int n = 0; n < 300; ++n) {
    rig.WriteAll(frame);
    if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  done = true;
  booker.join();
  rig.readers.Stop();
  size_t delivered = 0;
  for (auto& sink : sinks) {
    for (const auto& f : sink->frames) {
      EXPECT_TRUE(f.bytes.size() == 300 || f.bytes.size() == frame.size()) << f.bytes.size();
    }
    delivered += sink->Count();
  }
  EXPECT_GT(delivered, 0u);
}

}  // namespace
