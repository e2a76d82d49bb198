#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "VncLogRecorder.h"
#include "rdr/Exception.h"

using vncmp::CVncMPMsgProcessor;

namespace {

using Bytes = std::vector<uint8_t>;

// Answers SendData from a script keyed by call number (1-based); everything else is 0.
// Keeps every message it accepted.
class ScriptedWriter : public vncmp::IVncMPMsgWriter {
 public:
  std::map<int, int32_t> script;
  std::vector<Bytes> sent;
  int calls = 0;
  int32_t SendData(const uint8_t* data, uint32_t length) override {
    ++calls;
    const auto it = script.find(calls);
    const int32_t result = it == script.end() ? 0 : it->second;
    if (result == 0) sent.emplace_back(data, data + length);
    return result;
  }
  bool OnKeyFrameArrived() override { return true; }
  bool OnFirstFrameDrawn() override { return true; }
};

class RecordingReader : public vncmp::IVncMPMsgReader {
 public:
  std::vector<Bytes> data;
  std::vector<std::string> events;
  void OnHostLoginRep(const uint8_t* id, uint32_t value, uint16_t result, uint8_t version) override {
    events.push_back("HostLoginRep " + std::to_string(id[0]) + " " + std::to_string(value) + " " +
                     std::to_string(result) + " " + std::to_string(version));
  }
  void OnHostBye(const uint8_t* id, uint32_t userId) override {
    events.push_back("HostBye " + std::to_string(id[0]) + " " + std::to_string(userId));
  }
  void OnViewLoginRep(const uint8_t* id, uint32_t a, uint32_t b, uint16_t result) override {
    events.push_back("ViewLoginRep " + std::to_string(id[0]) + " " + std::to_string(a) + " " + std::to_string(b) +
                     " " + std::to_string(result));
  }
  void OnViewBye(const uint8_t* id, uint32_t a, uint32_t b) override {
    events.push_back("ViewBye " + std::to_string(id[0]) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  bool OnVncData(const uint8_t* bytes, uint32_t length) override {
    data.emplace_back(bytes, bytes + length);
    return true;
  }
  void OnFeedBack(uint16_t total, uint16_t weak, uint16_t delay, uint16_t cmd) override {
    events.push_back("FeedBack " + std::to_string(total) + " " + std::to_string(weak) + " " + std::to_string(delay) +
                     " " + std::to_string(cmd));
  }
};

Bytes Pattern(size_t length, uint8_t seed) {
  Bytes out(length);
  for (size_t i = 0; i < length; ++i) out[i] = uint8_t(seed + i * 7 + (i >> 9));
  return out;
}

Bytes Fragment(uint16_t seq, uint8_t count, uint8_t index, size_t payload, uint8_t fill = 0x5A) {
  Bytes out(6 + payload, fill);
  out[0] = 0x04;
  out[1] = 0x13;
  out[2] = uint8_t(seq);
  out[3] = uint8_t(seq >> 8);
  out[4] = count;
  out[5] = index;
  return out;
}

struct Armed {
  ScriptedWriter writer;
  RecordingReader reader;
  CVncMPMsgProcessor processor;
  explicit Armed(uint32_t recvSize = 4194304) {
    static int allocator;
    EXPECT_TRUE(processor.AllocRecvBuffer(&allocator, &reader, &writer, recvSize));
  }
  int Process(const Bytes& msg) { return processor.ProcessMsg(msg.data(), uint32_t(msg.size())); }
};

uint16_t SeqOf(const Bytes& msg) { return uint16_t(msg[2] | (msg[3] << 8)); }

}  // namespace

TEST(VncMPMsgProcessor, AllocRecvBufferRefusesMissingArguments) {
  CVncMPMsgProcessor processor;
  ScriptedWriter writer;
  RecordingReader reader;
  int allocator = 0;
  EXPECT_FALSE(processor.AllocRecvBuffer(nullptr, &reader, &writer, 10));
  EXPECT_FALSE(processor.AllocRecvBuffer(&allocator, nullptr, &writer, 10));
  EXPECT_FALSE(processor.AllocRecvBuffer(&allocator, &reader, nullptr, 10));
  EXPECT_FALSE(processor.AllocRecvBuffer(&allocator, &reader, &writer, 0));
  EXPECT_TRUE(processor.AllocRecvBuffer(&allocator, &reader, &writer, 2048));
  EXPECT_TRUE(processor.AllocRecvBuffer(&allocator, &reader, &writer, 2048));
  EXPECT_FALSE(processor.OnKeyFrameArrived() == false);
}

TEST(VncMPMsgProcessor, FixedMessagesAreByteExact) {
  Armed a;
  uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = uint8_t(0xA0 + i);
  a.processor.SendHostLogin(id, 0x01020304, 0x0A0B0C0D);
  a.processor.SendHostBye(id, 0x11121314);
  a.processor.SendViewLogin(id, 0x21222324, 0x31323334, 0x41424344);
  a.processor.SendViewBye(id, 0x51525354, 0x61626364);
  const Bytes idBytes(id, id + 16);
  auto with = [&](Bytes head, std::initializer_list<uint8_t> tail) {
    head.insert(head.end(), idBytes.begin(), idBytes.end());
    head.insert(head.end(), tail);
    return head;
  };
  const std::vector<Bytes> expected = {
      with({0x00, 0x13, 1, 0}, {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}),
      with({0x01, 0x13, 0, 0}, {0x14, 0x13, 0x12, 0x11}),
      with({0x02, 0x13, 1, 0}, {0x24, 0x23, 0x22, 0x21, 0x34, 0x33, 0x32, 0x31, 0x44, 0x43, 0x42, 0x41}),
      with({0x03, 0x13, 0, 0}, {0x54, 0x53, 0x52, 0x51, 0x64, 0x63, 0x62, 0x61}),
  };
  EXPECT_EQ(a.writer.sent, expected);
  EXPECT_EQ(a.processor.GetNextSendSeq(), 0);
}

TEST(VncMPMsgProcessor, CutsIntoFragmentsAndJoinsBack) {
  struct Case {
    size_t length;
    size_t fragments;
  };
  const Case cases[] = {{1, 1}, {64512, 1}, {64513, 2}, {4u << 20, 66}, {16450559, 255}};
  Armed sender;
  Armed receiver(16450560);
  uint16_t seq = 0;
  for (const Case& c : cases) {
    const Bytes message = Pattern(c.length, uint8_t(c.length));
    sender.writer.sent.clear();
    sender.processor.WriteData(message.data(), uint32_t(message.size()));
    ASSERT_EQ(sender.writer.sent.size(), c.fragments) << c.length;
    for (size_t i = 0; i < c.fragments; ++i) {
      const Bytes& f = sender.writer.sent[i];
      EXPECT_EQ(SeqOf(f), seq);
      EXPECT_EQ(f[4], uint8_t(c.fragments));
      EXPECT_EQ(f[5], uint8_t(i));
      EXPECT_EQ(f.size(), 6 + std::min<size_t>(64512, c.length - i * 64512));
      receiver.Process(f);
    }
    ASSERT_FALSE(receiver.reader.data.empty());
    EXPECT_TRUE(receiver.reader.data.back() == message) << c.length;
    ++seq;
  }
  EXPECT_EQ(receiver.reader.data.size(), std::size(cases));
}

TEST(VncMPMsgProcessor, TooBigAndEmptyMessagesSendNothingAndKeepTheSequence) {
  VncLogRecorder log;
  Armed a;
  const Bytes big(16450560, 1);
  a.processor.WriteData(big.data(), uint32_t(big.size()));
  EXPECT_TRUE(log.Contains("Write data too big.\n"));
  a.processor.WriteData(big.data(), 0);
  a.processor.WriteData(nullptr, 0);
  EXPECT_TRUE(a.writer.sent.empty());
  EXPECT_EQ(a.processor.GetNextSendSeq(), 0);
  a.processor.WriteData(big.data(), 3);
  ASSERT_EQ(a.writer.sent.size(), 1u);
  EXPECT_EQ(SeqOf(a.writer.sent[0]), 0);
}

TEST(VncMPMsgProcessor, SequenceWrapsWithoutAnError) {
  Armed sender;
  Armed receiver;
  const Bytes one = {42};
  for (int i = 0; i < 65538; ++i) sender.processor.WriteData(one.data(), 1);
  ASSERT_EQ(sender.writer.sent.size(), 65538u);
  EXPECT_EQ(SeqOf(sender.writer.sent[65535]), 65535);
  EXPECT_EQ(SeqOf(sender.writer.sent[65536]), 0);
  for (const Bytes& f : sender.writer.sent) ASSERT_NO_THROW(receiver.Process(f));
  EXPECT_EQ(receiver.reader.data.size(), 65538u);
}

TEST(VncMPMsgProcessor, WindowFullQueuesInOrderAndFlushSendsAll) {
  constexpr int32_t kFull = vncmp::kSendWindowFull;
  constexpr size_t kThree = 64512 * 2 + 100;
  Armed a;
  // Call 1 takes fragment 1, call 2 refuses fragment 2: 2 and 3 wait in the queue.
  a.writer.script = {{2, kFull}};
  const Bytes first = Pattern(kThree, 1), second = Pattern(kThree, 2);
  a.processor.WriteData(first.data(), uint32_t(first.size()));
  EXPECT_EQ(a.writer.calls, 2);
  EXPECT_EQ(a.processor.GetSendQueueCount(), 2);
  // Written before the queue drains: queued whole, the writer not called.
  a.processor.WriteData(second.data(), uint32_t(second.size()));
  EXPECT_EQ(a.writer.calls, 2);
  EXPECT_EQ(a.processor.GetSendQueueCount(), 5);
  EXPECT_EQ(a.processor.GetSendQueueBytes(), 2 * (kThree + 18) - 64518);
  a.processor.FlushSendQueue();
  EXPECT_EQ(a.processor.GetSendQueueCount(), 0);
  EXPECT_EQ(a.processor.GetSendQueueBytes(), 0u);
  ASSERT_EQ(a.writer.sent.size(), 6u);
  const std::vector<std::pair<uint16_t, uint8_t>> order = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  Armed receiver;
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(SeqOf(a.writer.sent[i]), order[i].first) << i;
    EXPECT_EQ(a.writer.sent[i][5], order[i].second) << i;
    receiver.Process(a.writer.sent[i]);
  }
  ASSERT_EQ(receiver.reader.data.size(), 2u);
  EXPECT_TRUE(receiver.reader.data[0] == first);
  EXPECT_TRUE(receiver.reader.data[1] == second);
}

TEST(VncMPMsgProcessor, FlushStopsAtTheFirstRefusal) {
  Armed a;
  a.writer.script = {{1, vncmp::kSendWindowFull}, {2, vncmp::kSendWindowFull}};
  const Bytes m = Pattern(64513, 3);
  a.processor.WriteData(m.data(), uint32_t(m.size()));
  EXPECT_EQ(a.processor.GetSendQueueCount(), 2);
  EXPECT_EQ(a.processor.GetNextSendSeq(), 1);  // queued counts as sent
  a.processor.FlushSendQueue();                // call 2 refused: nothing moves
  EXPECT_EQ(a.processor.GetSendQueueCount(), 2);
  a.processor.FlushSendQueue();
  EXPECT_EQ(a.processor.GetSendQueueCount(), 0);
  EXPECT_EQ(a.writer.sent.size(), 2u);
}

TEST(VncMPMsgProcessor, ErrorDropsTheRestOfThatMessageOnly) {
  struct Case {
    const char* name;
    std::map<int, int32_t> script;
    size_t sentOfFirst;
    uint16_t nextSeqOfSecond;
  };
  const Case cases[] = {
      // Fragment 2 of 3 fails: fragment 3 is dropped, the next message still goes.
      {"middle", {{2, -5}}, 1, 1},
      // The first fragment fails: nothing went, so the sequence is not used up.
      {"first", {{1, -5}}, 0, 0},
  };
  for (const Case& c : cases) {
    Armed a;
    a.writer.script = c.script;
    const Bytes m = Pattern(64512 * 2 + 5, 4), next = Pattern(10, 5);
    a.processor.WriteData(m.data(), uint32_t(m.size()));
    EXPECT_EQ(a.writer.sent.size(), c.sentOfFirst) << c.name;
    EXPECT_EQ(a.processor.GetSendQueueCount(), 0) << c.name;
    a.processor.WriteData(next.data(), uint32_t(next.size()));
    ASSERT_EQ(a.writer.sent.size(), c.sentOfFirst + 1) << c.name;
    EXPECT_EQ(SeqOf(a.writer.sent.back()), c.nextSeqOfSecond) << c.name;
    // The receiver passes on what arrived without a gap.
    Armed receiver;
    for (const Bytes& f : a.writer.sent) ASSERT_NO_THROW(receiver.Process(f)) << c.name;
    ASSERT_EQ(receiver.reader.data.size(), 1u) << c.name;
    EXPECT_TRUE(receiver.reader.data[0] == next) << c.name;
  }
}

TEST(VncMPMsgProcessor, JoiningTable) {
  VncLogRecorder log;
  // First message after a start: any sequence.
  {
    Armed r;
    EXPECT_EQ(r.Process(Fragment(700, 1, 0, 10)), 1);
    EXPECT_EQ(r.Process(Fragment(701, 2, 0, 10)), 1);
    EXPECT_EQ(r.Process(Fragment(701, 2, 1, 10)), 1);
    EXPECT_EQ(r.reader.data.size(), 2u);
    EXPECT_EQ(r.reader.data[1].size(), 20u);
    // A jump: the stream cannot go on.
    EXPECT_THROW(r.Process(Fragment(703, 1, 0, 10)), rdr::BadDataException);
    try {
      r.Process(Fragment(705, 1, 0, 10));
    } catch (const rdr::Exception& e) {
      EXPECT_STREQ(e.str(), "BadData exception");
    }
    EXPECT_TRUE(log.Contains("Lost frame,last recv seqnum = 701"));
    // A jump to 0 is the wrap, never a gap.
    EXPECT_EQ(r.Process(Fragment(0, 1, 0, 10)), 1);
  }
  // A new message whose first fragment is not index 0 is refused, state kept.
  {
    Armed r;
    EXPECT_EQ(r.Process(Fragment(5, 1, 0, 10)), 1);
    EXPECT_EQ(r.Process(Fragment(6, 3, 1, 10)), 0);
    EXPECT_TRUE(log.Contains("Invalid vnc begin data,last recv seqnum = 5,current data seqnum = 6"));
    EXPECT_EQ(r.Process(Fragment(6, 1, 0, 10)), 1);
  }
  // Out of order: what was joined is dropped; the next message joins.
  {
    Armed r;
    EXPECT_EQ(r.Process(Fragment(1, 3, 0, 10, 1)), 1);
    EXPECT_EQ(r.Process(Fragment(1, 3, 2, 10, 3)), 0);
    EXPECT_TRUE(log.Contains("Invalid vnc frame data,seqnum = 1,sub seqnum = 2,sub count = 3"));
    EXPECT_EQ(r.Process(Fragment(1, 3, 1, 10, 2)), 0);  // nothing joined any more
    EXPECT_EQ(r.Process(Fragment(2, 2, 0, 10, 4)), 1);
    EXPECT_EQ(r.Process(Fragment(2, 2, 1, 10, 5)), 1);
    ASSERT_EQ(r.reader.data.size(), 1u);
    Bytes expected(10, 4);
    expected.insert(expected.end(), 10, 5);
    EXPECT_EQ(r.reader.data[0], expected);
  }
  // A 2,048-byte receive buffer: single fragments of any size, no joining beyond it.
  {
    Armed r(2048);
    EXPECT_EQ(r.Process(Fragment(1, 1, 0, 64512)), 1);
    EXPECT_EQ(r.Process(Fragment(2, 2, 0, 64512)), 0);
    EXPECT_EQ(r.Process(Fragment(3, 2, 0, 1000)), 1);
    EXPECT_EQ(r.Process(Fragment(3, 2, 1, 1048)), 1);
    EXPECT_EQ(r.Process(Fragment(4, 2, 0, 1000)), 1);
    EXPECT_EQ(r.Process(Fragment(4, 2, 1, 1049)), 0);
    ASSERT_EQ(r.reader.data.size(), 2u);
    EXPECT_EQ(r.reader.data[0].size(), 64512u);
    EXPECT_EQ(r.reader.data[1].size(), 2048u);
  }
  // Payload limits and counts that cannot be.
  {
    Armed r;
    EXPECT_EQ(r.Process(Fragment(1, 1, 0, 64513)), 0);
    EXPECT_TRUE(log.Contains("process vnddata fail, data is too large:64513,  vncdatalen:64513"));
    EXPECT_EQ(r.Process(Fragment(1, 1, 0, 0)), 0);
    EXPECT_EQ(r.Process(Fragment(2, 0, 0, 5)), 0);
    EXPECT_EQ(r.Process(Fragment(3, 2, 0, 5)), 1);
    EXPECT_EQ(r.Process(Fragment(3, 2, 1, 5)), 1);
    EXPECT_EQ(r.Process(Fragment(3, 2, 2, 5)), 0);
    EXPECT_EQ(r.reader.data.size(), 1u);
    // A count that changes half-way would hand on a cut message as if whole.
    EXPECT_EQ(r.Process(Fragment(4, 3, 0, 5)), 1);
    EXPECT_EQ(r.Process(Fragment(4, 2, 1, 5)), 0);
    EXPECT_EQ(r.Process(Fragment(5, 2, 0, 5)), 1);
    EXPECT_EQ(r.Process(Fragment(5, 2, 1, 5)), 1);
    EXPECT_EQ(r.reader.data.size(), 2u);
  }
}

TEST(VncMPMsgProcessor, ControlMessagesNeedTheirExactSize) {
  VncLogRecorder log;
  Armed r;
  auto control = [](uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = uint8_t(type);
    m[1] = uint8_t(type >> 8);
    for (size_t i = 2; i < size; ++i) m[i] = uint8_t(i);
    return m;
  };
  struct Case {
    uint16_t type;
    size_t size;
    int result;
  };
  const Case cases[] = {{0x1305, 11, 0}, {0x1305, 12, 1}, {0x1305, 13, 0}, {0x1301, 24, 1}, {0x1301, 25, 0},
                        {0x1303, 28, 1}, {0x1303, 27, 0}, {0x1310, 26, 1}, {0x1310, 30, 0}, {0x1312, 30, 1},
                        {0x1312, 26, 0}};
  for (const Case& c : cases) EXPECT_EQ(r.Process(control(c.type, c.size)), c.result) << c.type << " " << c.size;
  const std::vector<std::string> expected = {
      // Fields little-endian: bytes 20..23 are 0x14..0x17, so 0x17161514.
      "FeedBack 1284 1798 2312 2826", "HostBye 4 387323156", "ViewBye 4 387323156 454695192",
      "HostLoginRep 6 421009174 1284 2", "ViewLoginRep 6 421009174 488381210 1284"};
  EXPECT_EQ(r.reader.events, expected);
  EXPECT_FALSE(log.Contains("invalid cmdid type"));
  EXPECT_EQ(r.Process(control(0x1300, 28)), 0);
  EXPECT_EQ(r.Process(control(0x1302, 32)), 0);
  EXPECT_EQ(r.Process(control(0x7777, 9)), 0);
  EXPECT_TRUE(log.Contains("invalid cmdid type 4864, datalen:28"));
  EXPECT_TRUE(log.Contains("invalid cmdid type 30583, datalen:9"));
  EXPECT_EQ(r.Process(Bytes{0x05, 0x13}), 0);
  EXPECT_EQ(r.processor.ProcessMsg(nullptr, 12), 0);
}

TEST(VncMPMsgProcessor, ResetAndReleaseBuffers) {
  Armed a;
  a.writer.script = {{1, vncmp::kSendWindowFull}};
  const Bytes m = Pattern(100, 6);
  a.processor.WriteData(m.data(), uint32_t(m.size()));
  EXPECT_EQ(a.processor.GetSendQueueCount(), 1);
  a.Process(Fragment(9, 2, 0, 10));
  a.processor.Reset();
  EXPECT_EQ(a.processor.GetSendQueueCount(), 0);
  EXPECT_EQ(a.processor.GetNextSendSeq(), 0);
  // After a reset any sequence starts a message again.
  EXPECT_NO_THROW(a.Process(Fragment(400, 1, 0, 10)));
  const size_t objects = a.processor.Pool().GetObjectCount();
  a.processor.ReleaseBuffers();
  static int allocator;
  ASSERT_TRUE(a.processor.AllocRecvBuffer(&allocator, &a.reader, &a.writer, 4194304));
  a.processor.WriteData(m.data(), uint32_t(m.size()));
  EXPECT_EQ(a.processor.Pool().GetObjectCount(), objects);  // the same objects reused
}
