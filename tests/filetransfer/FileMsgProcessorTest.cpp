// The file-channel messages byte for byte, and the reader's length checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/CFileMsgProcessor.h"
#include "filetransfer/FileMPLog.h"
#include "gantrel/framework/iwlog.h"
#include "tests/filetransfer/SessionManagerShim.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using filetest::SentMsg;
using filetest::SessionManagerShim;

// Lower-case pairs with single spaces. Expected texts go through FromHex and back through this, so
// their own spacing and case do not matter in a comparison.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two digits and the closing zero fit.
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof(b), "%02x", v);
    if (!out.empty()) out += ' ';
    out += b;
  }
  return out;
}

// Reads pairs of digits and skips spaces, so "02 14" gives 0x02, 0x14. An empty text gives no
// bytes, a single digit left at the end is dropped, and a pair that does not start with a hex
// digit makes stoul throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // The step is in the body, since a space takes one character and a byte two.
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

constexpr GUID kGuid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
// The 24 bytes that follow the first four of both login requests: user id 0x01020304, then
// 0xA1B2C3D4, then kGuid. Numbers go low byte first, and so do the GUID's first three fields
// (0x11223344 becomes 44 33 22 11); its last eight bytes keep their order.
const std::string kUserCheckGuid = "04 03 02 01 d4 c3 b2 a1 44 33 22 11 66 55 88 77 99 aa bb cc dd ee ff 00";

// One call that must send exactly one message on session 9, with the bytes expected for it.
struct WriteCase {
  const char* name;
  std::function<HRESULT(CFileMsgProcessor&)> write;
  std::string bytes;
};

TEST(FileMsgWriter, EveryClientMessageIsByteExact) {
  SubFileItem item;
  item.dwIndex = 3;
  item.dwSize = 70000;
  item.bCompressed = 1;
  item.name = "sub/b.png";
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  // Ids lead each message, low byte first: 5120 is 0x1400, so 00 14. Texts are preceded by a
  // 16-bit length that counts the closing zero: "a.txt" gives 06 00 and "sub/b.png" 0a 00. A null
  // main file name gives length 0 and no text, not even a zero, hence 4 + 24 + 4 + 2 + 2 = 36
  // bytes.
  const std::vector<WriteCase> cases = {
      {"5120 with a main file name (36 + n)",
       [](CFileMsgProcessor& p) { return p.WriteSendLoginReq(0x01020304, 0xA1B2C3D4, kGuid, 100000, 2, "a.txt", 9); },
       "00 14 00 00 " + kUserCheckGuid + " a0 86 01 00 02 00 06 00 61 2e 74 78 74 00"},
      {"5120 without a main file name (36)",
       [](CFileMsgProcessor& p) { return p.WriteSendLoginReq(0x01020304, 0xA1B2C3D4, kGuid, 5, 1, nullptr, 9); },
       "00 14 00 00 " + kUserCheckGuid + " 05 00 00 00 01 00 00 00"},
      {"5121 (28)", [](CFileMsgProcessor& p) { return p.WriteRecvLoginReq(0x01020304, 0xA1B2C3D4, kGuid, 9); },
       "01 14 00 00 " + kUserCheckGuid},
      {"5122 (4)", [](CFileMsgProcessor& p) { return p.WriteBye(9); }, "02 14 00 00"},
      {"5124 (12 + n)", [&item](CFileMsgProcessor& p) { return p.WriteSendReq(item, 9); },
       "04 14 03 00 70 11 01 00 01 00 0a 00 73 75 62 2f 62 2e 70 6e 67 00"},
      {"5125 (4)", [](CFileMsgProcessor& p) { return p.WriteRecvReq(7, 9); }, "05 14 07 00"},
      {"5152 (12)", [](CFileMsgProcessor& p) { return p.WriteSendStart(0x0A0B0C0D, 1, 0xDEADBEEF, 9); },
       "20 14 01 00 0d 0c 0b 0a ef be ad de"},
      {"5153 (12)", [](CFileMsgProcessor& p) { return p.WriteRecvStart(0x0A0B0C0D, 0, 0xDEADBEEF, 9); },
       "21 14 00 00 0d 0c 0b 0a ef be ad de"},
      {"5154 (10)", [](CFileMsgProcessor& p) { return p.WriteFileSeek(0x0A0B0C0D, 49152, 9); },
       "22 14 0d 0c 0b 0a 00 c0 00 00"},
      {"5155 (6)", [](CFileMsgProcessor& p) { return p.WriteSendOK(0x0A0B0C0D, 9); }, "23 14 0d 0c 0b 0a"},
      {"5156 (6)", [](CFileMsgProcessor& p) { return p.WriteRecvOK(0x0A0B0C0D, 9); }, "24 14 0d 0c 0b 0a"},
      {"5157 (14 + n)", [&data](CFileMsgProcessor& p) { return p.WriteFileData(0x0A0B0C0D, 98304, data, 3, 9); },
       "25 14 0d 0c 0b 0a 00 80 01 00 03 00 00 00 aa bb cc"},
  };
  for (const WriteCase& c : cases) {
    // A new shim for each case, so the count below sees this message alone.
    SessionManagerShim sessions;
    CFileMsgProcessor processor;
    ASSERT_TRUE(processor.Init(&sessions, nullptr, nullptr));
    EXPECT_EQ(c.write(processor), S_OK) << c.name;
    const std::vector<SentMsg> sent = sessions.Sent();
    // Stops the test before sent[0] is touched when nothing was sent.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].session, 9) << c.name;
    EXPECT_EQ(Hex(sent[0].bytes), Hex(FromHex(c.bytes))) << c.name;
  }
}

TEST(FileMsgWriter, InitRefusesANullSessionManager) {
  CFileMsgProcessor processor;
  // Messages have nowhere to go without a session manager, so the failure shows at Init and not at
  // the first write.
  EXPECT_FALSE(processor.Init(nullptr, nullptr, nullptr));
}

TEST(FileMsgWriter, FileDataWithoutBytesOrTooLongIsRefusedUnsent) {
  SessionManagerShim sessions;
  CFileMsgProcessor processor;
  ASSERT_TRUE(processor.Init(&sessions, nullptr, nullptr));
  // As large as the longest message allowed, 65,536 bytes including the 14-byte header.
  const std::vector<uint8_t> big(64 * 1024);
  EXPECT_EQ(processor.WriteFileData(1, 0, nullptr, 10, 9), E_INVALIDARG);
  EXPECT_EQ(processor.WriteFileData(1, 0, big.data(), 0, 9), E_INVALIDARG);
  // 65,523 bytes of data plus 14 make 65,537, one too many; the next call's 65,522 plus 14 fill
  // the limit exactly and pass.
  EXPECT_EQ(processor.WriteFileData(1, 0, big.data(), uint32_t(big.size() - 13), 9), E_INVALIDARG);
  EXPECT_EQ(processor.WriteFileData(1, 0, big.data(), uint32_t(big.size() - 14), 9), S_OK);
  SubFileItem longName;
  // With its zero this name needs 70,001 bytes, more than a 16-bit length can state or a message
  // can hold.
  longName.name.assign(70000, 'x');
  EXPECT_EQ(processor.WriteSendReq(longName, 9), E_INVALIDARG);
  EXPECT_EQ(processor.WriteSendLoginReq(1, 2, kGuid, 0, 0, longName.name.c_str(), 9), E_INVALIDARG);
  // Only the block that fitted exactly reached the session; the refused ones sent nothing, not
  // even a part.
  EXPECT_EQ(sessions.Sent().size(), 1u);
}

// Each thread marks everything it sends with its own number: session, channel, fill byte and name
// letter. If two threads built messages in the buffer at once, or a send read it after the next
// write began, the marks within one message would disagree.
TEST(FileMsgWriterThreads, MessagesBuiltInTheSharedBufferStayWholeAcrossThreads) {
  SessionManagerShim sessions;
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&sessions, t] {
      CFileMsgProcessor processor;  // one per transfer; the buffer is the process's
      processor.Init(&sessions, nullptr, nullptr);
      const std::vector<uint8_t> chunk(4096, uint8_t(t + 1));
      SubFileItem item;
      item.name.assign(2000, char('a' + t));
      // Alternates messages of 4,110 and 2,013 bytes, so a short one keeps following a long one in
      // the same buffer and leftovers would show in the lengths or contents.
      for (int i = 0; i < kEach; ++i) {
        processor.WriteFileData(uint32_t(t + 1), uint32_t(i), chunk.data(), uint32_t(chunk.size()), uint16_t(t + 1));
        processor.WriteSendReq(item, uint16_t(t + 1));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<SentMsg> sent = sessions.Sent();
  // 4 threads × 300 rounds × 2 messages = 2,400; none may be lost.
  ASSERT_EQ(sent.size(), size_t(kThreads * kEach * 2));
  for (const SentMsg& m : sent) {
    // Sessions are numbered from 1, so the sender is session - 1. The checks run after the join,
    // on the test's own thread.
    const uint8_t t = uint8_t(m.session - 1);
    if (m.Id() == 5157) {
      ASSERT_EQ(m.bytes.size(), 14u + 4096u);
      // Bytes 2-5 are the channel id, which each thread set to its session number.
      EXPECT_EQ(m.U32(2), uint32_t(m.session));
      EXPECT_EQ(std::count(m.bytes.begin() + 14, m.bytes.end(), uint8_t(t + 1)), 4096);
    } else {
      ASSERT_EQ(m.Id(), 5124);
      ASSERT_EQ(m.bytes.size(), 12u + 2001u);
      // The range leaves out the 12-byte header and the name's closing zero, so all 2,000 letters
      // must be the sender's.
      EXPECT_EQ(std::count(m.bytes.begin() + 12, m.bytes.end() - 1, char('a' + t)), 2000);
    }
  }
}

// The session's result must come back unchanged from each write, since callers tell a full window
// (E_PENDING), which is worth another try, from success by it.
TEST(FileMsgWriter, RefusedWritesAnswerTheSessionResultAndLogTheirIds) {
  SessionManagerShim sessions;
  sessions.SetSendResult(E_PENDING);
  CFileMsgProcessor processor;
  ASSERT_TRUE(processor.Init(&sessions, nullptr, nullptr));
  testsupport::TextLogRecorder log;
  // The log is set for the whole process, not for one processor. It points at a local object, so
  // it must be taken out again before the test ends.
  filetransfer::SetFileMPLog(&log);
  SubFileItem item;
  item.name = "a.txt";
  const uint8_t data[1] = {1};
  EXPECT_EQ(processor.WriteSendLoginReq(5, 1, kGuid, 0, 0, nullptr, 9), E_PENDING);
  EXPECT_EQ(processor.WriteRecvLoginReq(5, 1, kGuid, 9), E_PENDING);
  EXPECT_EQ(processor.WriteSendReq(item, 9), E_PENDING);
  EXPECT_EQ(processor.WriteRecvReq(4, 9), E_PENDING);
  EXPECT_EQ(processor.WriteSendStart(7, 1, 0, 9), E_PENDING);
  EXPECT_EQ(processor.WriteRecvStart(7, 1, 0, 9), E_PENDING);
  EXPECT_EQ(processor.WriteFileSeek(7, 0, 9), E_PENDING);
  EXPECT_EQ(processor.WriteSendOK(7, 9), E_PENDING);
  EXPECT_EQ(processor.WriteRecvOK(7, 9), E_PENDING);
  EXPECT_EQ(processor.WriteBye(9), E_PENDING);
  EXPECT_EQ(processor.WriteFileData(7, 0, data, 1, 9), E_PENDING);
  filetransfer::SetFileMPLog(nullptr);
  // Nine lines for eleven refused calls, in call order: WriteBye and WriteFileData are refused
  // without a log line.
  const std::vector<std::string> expected = {
      "Write SendLogin Req Failed,UserID = 5,SessionID = 9.\n",
      "Write RecvLogin Req Failed,UserID = 5,SessionID = 9.\n",
      "WriteSendReq Failed,FileName = a.txt,SessionID = 9.\n",
      "WriteRecvReq Failed,wFileIndex = 4,SessionID = 9.\n",
      "WriteSendStart Failed,ChannelID = 7,SessionID = 9.\n",
      "WriteRecvStart Failed,ChannelID = 7,SessionID = 9.\n",
      "WriteFileSeek Failed,ChannelID = 7,SessionID = 9.\n",
      "WriteSendOK Failed,ChannelID = 7,SessionID = 9.\n",
      "WriteRecvOK Failed,ChannelID = 7,SessionID = 9.\n",
  };
  EXPECT_EQ(log.Lines(), expected);
}

// Both readers, each call written as one line.
class RecordingReader final : public CFileControlMsgReader, public CFileDataMsgReader {
 public:
  // In the order of arrival; an empty list means the message was dropped.
  std::vector<std::string> calls;
  bool OnBye(uint32_t user, uint32_t file, uint16_t s) override {
    return Add("Bye(" + N(user) + "," + N(file) + "," + N(s) + ")");
  }
  bool OnSendLoginRep(uint32_t user, uint32_t file, uint16_t result, const char* url, uint16_t s) override {
    return Add("SendLoginRep(" + N(user) + "," + N(file) + "," + N(result) + "," + url + "," + N(s) + ")");
  }
  bool OnRecvLoginRep(uint32_t user, uint32_t file, uint32_t total, uint16_t result, uint16_t count, const char* url,
                      uint16_t s) override {
    return Add("RecvLoginRep(" + N(user) + "," + N(file) + "," + N(total) + "," + N(result) + "," + N(count) + "," +
               url + "," + N(s) + ")");
  }
  bool OnSendRep(uint32_t user, uint32_t file, uint32_t channel, uint32_t key, uint16_t index, uint16_t result,
                 uint16_t s) override {
    return Add("SendRep(" + N(user) + "," + N(file) + "," + N(channel) + "," + N(key) + "," + N(index) + "," +
               N(result) + "," + N(s) + ")");
  }
  bool OnRecvRep(uint32_t user, uint32_t file, uint32_t channel, uint32_t key, const SubFileItem& item,
                 uint16_t result, uint16_t s) override {
    // The brackets make an empty name visible as [].
    return Add("RecvRep(" + N(user) + "," + N(file) + "," + N(channel) + "," + N(key) + "," + N(item.dwIndex) + "," +
               N(item.dwSize) + "," + N(item.bCompressed) + "," + N(item.bMainFile) + ",[" + item.name + "]," +
               N(item.dwTransferred) + "," + N(result) + "," + N(s) + ")");
  }
  bool OnSendOK(uint32_t channel, uint16_t s) override { return Add("SendOK(" + N(channel) + "," + N(s) + ")"); }
  bool OnRecvOK(uint32_t channel, uint16_t s) override { return Add("RecvOK(" + N(channel) + "," + N(s) + ")"); }
  bool OnSeek(uint32_t channel, uint32_t offset, uint16_t s) override {
    return Add("Seek(" + N(channel) + "," + N(offset) + "," + N(s) + ")");
  }
  bool OnFileData(uint32_t channel, uint32_t offset, const uint8_t* data, uint32_t length, uint16_t s) override {
    // The data has no closing zero, so its length bounds the copy; a length of 0 gives an empty
    // text.
    return Add("FileData(" + N(channel) + "," + N(offset) + "," + std::string(reinterpret_cast<const char*>(data), length) +
               "," + N(s) + ")");
  }

 private:
  // Widens each integer to one type, so 16-bit, 32-bit and flag values print alike as decimal
  // numbers.
  static std::string N(uint64_t v) { return std::to_string(v); }
  // Answers true for each call, so that the tests can expect ProcessMsg to be true exactly when
  // something was recorded.
  bool Add(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

// One raw message and the single reader call it must lead to.
struct ReadCase {
  const char* name;
  std::string hex;
  std::string call;  // "" when the message must be dropped
};

TEST(FileMsgReader, LengthTableDeliversExactMessagesAndDropsTheRest) {
  // Four letters and their zero, to go with a length field of 05 00.
  const std::string url5 = "75 72 6c 21 00";  // "url!\0"
  // Apart from the text or data, lengths must match exactly: a byte too many is refused like a
  // byte too few. Texts need n of at least 1, so 5141 with n = 0 is dropped while n = 1 gives an
  // empty name. A text without its zero loses its last byte to it: 61 62 63 64 arrives as "abc".
  // The wrapping case claims 0xFFFFFFFE bytes; with the 14 of the header that is 12 in 32 bits,
  // which a plain "not more than the 17 received" check would accept.
  const std::vector<ReadCase> cases = {
      {"5122 goodbye", "02 14 00 00", "Bye(7,9,3)"},
      {"5122 of 5 bytes", "02 14 00 00 00", ""},
      {"5122 of 3 bytes", "02 14 00", ""},
      {"5136", "10 14 00 00 05 00 " + url5, "SendLoginRep(7,9,0,url!,3)"},
      {"5136 with n = 0", "10 14 00 00 00 00", ""},
      {"5136 one byte longer than n", "10 14 00 00 05 00 " + url5 + " 00", ""},
      {"5136 text without its zero ends inside", "10 14 02 00 04 00 61 62 63 64", "SendLoginRep(7,9,2,abc,3)"},
      {"5137", "11 14 00 00 a0 86 01 00 02 00 05 00 " + url5, "RecvLoginRep(7,9,100000,0,2,url!,3)"},
      {"5137 with n = 0", "11 14 00 00 a0 86 01 00 02 00 00 00", ""},
      {"5137 shorter than 12", "11 14 00 00 a0 86 01 00 02 00 00", ""},
      {"5138", "12 14 00 00 00 00", ""},
      {"5139", "13 14 00 00 00 00", ""},
      {"5140", "14 14 00 00 03 00 0d 0c 0b 0a ef be ad de", "SendRep(7,9,168496141,3735928559,3,0,3)"},
      {"5140 of 15 bytes", "14 14 00 00 03 00 0d 0c 0b 0a ef be ad de 00", ""},
      {"5141", "15 14 07 20 02 00 05 00 00 00 06 00 00 00 40 42 0f 00 01 01 03 00 61 62 00",
       "RecvRep(7,9,5,6,2,1000000,1,1,[ab],0,8199,3)"},
      {"5141 with n = 0 and length 22", "15 14 00 00 02 00 05 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00", ""},
      {"5141 with n = 1 and length 23", "15 14 00 00 02 00 05 00 00 00 06 00 00 00 00 00 00 00 00 00 01 00 00",
       "RecvRep(7,9,5,6,2,0,0,0,[],0,0,3)"},
      {"5141 name without its zero ends inside", "15 14 00 00 02 00 05 00 00 00 06 00 00 00 00 00 00 00 00 00 03 00 61 62 63",
       "RecvRep(7,9,5,6,2,0,0,0,[ab],0,0,3)"},
      {"5141 n one short of the length", "15 14 00 00 02 00 05 00 00 00 06 00 00 00 00 00 00 00 00 00 01 00 61 00", ""},
      {"5154", "22 14 0d 0c 0b 0a 00 c0 00 00", "Seek(168496141,49152,3)"},
      {"5154 of 11 bytes", "22 14 0d 0c 0b 0a 00 c0 00 00 00", ""},
      {"5155", "23 14 05 00 00 00", "SendOK(5,3)"},
      {"5155 of 7 bytes", "23 14 05 00 00 00 00", ""},
      {"5156", "24 14 05 00 00 00", "RecvOK(5,3)"},
      {"5156 of 5 bytes", "24 14 05 00 00", ""},
      {"5157", "25 14 05 00 00 00 00 80 01 00 03 00 00 00 61 62 63", "FileData(5,98304,abc,3)"},
      {"5157 with no data", "25 14 05 00 00 00 00 00 00 00 00 00 00 00", "FileData(5,0,,3)"},
      {"5157 length field one more than its bytes", "25 14 05 00 00 00 00 00 00 00 04 00 00 00 61 62 63", ""},
      {"5157 length field one less than its bytes", "25 14 05 00 00 00 00 00 00 00 02 00 00 00 61 62 63", ""},
      {"5157 length field that wraps", "25 14 05 00 00 00 00 00 00 00 fe ff ff ff 61 62 63", ""},
      {"5157 shorter than 14", "25 14 05 00 00 00 00 00 00 00 00 00 00", ""},
      {"a message of 1 byte", "02", ""},
      {"an id the client sends", "00 14 00 00", ""},
  };
  for (const ReadCase& c : cases) {
    SessionManagerShim sessions;
    RecordingReader reader;
    CFileMsgProcessor processor;
    ASSERT_TRUE(processor.Init(&sessions, &reader, &reader));
    const std::vector<uint8_t> bytes = FromHex(c.hex);
    // The file id (9) comes before the user id (7) here, while the reader gets the user first, as
    // in Bye(7,9,3); the last argument is the session.
    const bool delivered = processor.ProcessMsg(9, 7, bytes.data(), uint32_t(bytes.size()), 3);
    // Result and recorded calls are checked apart, so a message dropped silently but reported as
    // delivered fails too.
    EXPECT_EQ(delivered, !c.call.empty()) << c.name;
    const std::vector<std::string> expected = c.call.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.call};
    EXPECT_EQ(reader.calls, expected) << c.name;
  }
}

TEST(FileMsgReader, AReceivedSubFileNameIsKeptWholeWhateverItsLength) {
  SessionManagerShim sessions;
  RecordingReader reader;
  CFileMsgProcessor processor;
  ASSERT_TRUE(processor.Init(&sessions, &reader, &reader));
  // 7 + 3000 + 4 = 3,011 characters, far longer than a fixed name buffer of usual size would take.
  const std::string name = "folder/" + std::string(3000, 'n') + ".pdf";
  // The first 20 bytes of a 5141, up to its name length, which is added below.
  std::vector<uint8_t> msg = FromHex("15 14 00 00 02 00 05 00 00 00 06 00 00 00 00 00 00 00 00 00");
  // Counts the closing zero: 3,012 is 0x0BC4, so c4 and then 0b are appended, and the zero itself
  // follows the name.
  const size_t n = name.size() + 1;
  msg.push_back(uint8_t(n));
  msg.push_back(uint8_t(n >> 8));
  msg.insert(msg.end(), name.begin(), name.end());
  msg.push_back(0);
  ASSERT_TRUE(processor.ProcessMsg(9, 7, msg.data(), uint32_t(msg.size()), 3));
  ASSERT_EQ(reader.calls.size(), 1u);
  EXPECT_EQ(reader.calls[0], "RecvRep(7,9,5,6,2,0,0,0,[" + name + "],0,0,3)");
}

TEST(FileMsgReader, NothingIsReadWithoutASessionManagerOrMessage) {
  RecordingReader reader;
  CFileMsgProcessor processor;
  // The table above shows these four bytes delivered as a goodbye, so a refusal here can only come
  // from what is absent.
  const uint8_t bye[] = {0x02, 0x14, 0, 0};
  // Before Init, the processor has neither sessions nor readers and has to refuse without touching
  // them.
  EXPECT_FALSE(processor.ProcessMsg(9, 7, bye, 4, 3));
  SessionManagerShim sessions;
  ASSERT_TRUE(processor.Init(&sessions, &reader, &reader));
  // The length still says 4, so the pointer itself must be checked before any byte is read.
  EXPECT_FALSE(processor.ProcessMsg(9, 7, nullptr, 4, 3));
  EXPECT_TRUE(reader.calls.empty());
}

}  // namespace
