// The channels' checks on what a server sends, without a network: the session
// manager only records what the channel sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filetransfer/CFileMsgProcessor.h"
#include "filetransfer/CFileRecvChannel.h"
#include "filetransfer/CFileSendChannel.h"
#include "filetransfer/FileChannelMsg.h"
#include "tests/filetransfer/SessionManagerShim.h"
#include "tests/support/TempDir.h"

namespace {

using filetest::SentMsg;
using filetest::SessionManagerShim;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The session the fixtures open on; kSession + 1 in a test therefore stands for a message from
// some other session.
constexpr uint16_t kSession = 5;

// "5154@O" for a seek, the id for the rest.
std::vector<std::string> Sent(SessionManagerShim& shim) {
  std::vector<std::string> out;
  // A seek carries its id in bytes 0-1, the channel id in bytes 2-5 and the offset from byte 6, so
  // U32(6) reads the offset.
  for (const SentMsg& m : shim.Sent())
    out.push_back(std::to_string(m.Id()) + (m.Id() == filetransfer::FILE_MSG_SEEK ? "@" + std::to_string(m.U32(6)) : ""));
  return out;
}

// Keeps each notification as "message/event/channel". The channel holds this object's address in
// nUserData, so the object must neither move nor die while the channel is open. In these tests
// event 3 comes with a finished file and event 1 with a failed one: "201/3/9" is message 201,
// event 3, channel 9.
struct Events {
  std::vector<std::string> seen;
  // Static, so that it fits a plain callback pointer; the object comes back through the user value
  // that Notify() put in.
  static int Record(uint32_t message, uint64_t event, uint64_t channel, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    reinterpret_cast<Events*>(user)->seen.push_back(std::to_string(message) + "/" + std::to_string(event) + "/" +
                                                    std::to_string(channel));
    return 1;
  }
  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY n;
    n.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    n.pCallback = &Events::Record;
    n.nMessage = 201;
    n.nUserData = reinterpret_cast<uint64_t>(this);
    return n;
  }
};

// An open receiving channel whose session has just come up. By the end of the constructor 5153 and
// a seek to 0 have gone out, which is why the expected lists begin with "5153", "5154@0".
struct RecvFixture {
  TempDir dir;
  SessionManagerShim shim;
  CFileMsgProcessor processor;
  CFileRecvChannel channel;
  Events events;
  explicit RecvFixture(uint32_t size) {
    processor.Init(&shim, nullptr, nullptr);
    channel.SetOwner(nullptr, &shim, &processor);
    // The fifth argument is the direction: 0 receives, 1 sends. Channel id 9 is the last part of
    // the recorded events.
    EXPECT_TRUE(channel.Open(9, 77, size, dir / "received", 0, 1, kSession, events.Notify()));
    EXPECT_TRUE(channel.OnSessionCreated(kSession));
  }
  // Members die in reverse order, events before channel, so the channel is closed here while
  // everything it points to still lives.
  ~RecvFixture() { channel.Close(); }
};

TEST(FileRecvChannel, DataPastTheSizeOrWrappingAround32BitsIsIgnoredUnwritten) {
  RecvFixture f(100);
  const std::vector<uint8_t> bytes(200, 0xAB);
  struct Case {
    const char* name;
    uint32_t offset;
    uint32_t length;
  };
  // The first two pass a check made on a 32-bit sum: 0xFFFFFFF0 + 32 wraps to 16 and 0xFFFFFF9C +
  // 100 to 0, both within the 100 bytes. The last two end at 101 and 110 without wrapping.
  const std::vector<Case> cases = {
      {"offset + length wraps to 16", 0xFFFFFFF0u, 32},
      {"offset + length wraps to 0", 0xFFFFFF9Cu, 100},
      {"101 bytes of a 100-byte file", 0, 101},
      {"the tail passes the end", 50, 60},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(f.channel.OnFileData(c.offset, bytes.data(), c.length, kSession)) << c.name;
    EXPECT_EQ(f.channel.GetOffset(), 0u) << c.name;
  }
  EXPECT_EQ(Sent(f.shim), (std::vector<std::string>{"5153", "5154@0"}));  // no seek answered them
  EXPECT_EQ(std::filesystem::file_size(f.dir / "received"), 0u);
  EXPECT_TRUE(f.events.seen.empty());
  // The refused blocks must leave the channel usable: the right 100 bytes at offset 0 still finish
  // the file, with one confirmation and one event.
  EXPECT_TRUE(f.channel.OnFileData(0, bytes.data(), 100, kSession));
  EXPECT_EQ(Sent(f.shim), (std::vector<std::string>{"5153", "5154@0", "5156"}));
  EXPECT_EQ(f.events.seen, std::vector<std::string>{"201/3/9"});
  EXPECT_EQ(f.channel.GetState(), CFileChannel::kFinished);
}

TEST(FileRecvChannel, DataOnAnotherSessionOrAfterTheEndIsIgnored) {
  RecvFixture f(4);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_FALSE(f.channel.OnFileData(0, bytes, 4, kSession + 1));
  EXPECT_TRUE(f.channel.OnFileData(0, bytes, 4, kSession));
  // A repeat of the last block is refused and brings no second 5156.
  EXPECT_FALSE(f.channel.OnFileData(0, bytes, 4, kSession));
  EXPECT_EQ(Sent(f.shim), (std::vector<std::string>{"5153", "5154@0", "5156"}));
  // Read before the fixture closes the channel, so the bytes must have left the stream's buffer by
  // the time 5156 is sent.
  EXPECT_EQ(ReadFile(f.dir / "received"), std::string("\1\2\3\4", 4));
}

TEST(FileRecvChannel, ASendDoneWithBytesMissingIsAnsweredWithASeek) {
  RecvFixture f(8);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_TRUE(f.channel.OnFileData(0, bytes, 4, kSession));
  // Four of eight bytes are here, so the answer is a seek to 4, where the gap begins, and no 5156.
  EXPECT_TRUE(f.channel.OnSendOK(kSession));
  EXPECT_EQ(Sent(f.shim), (std::vector<std::string>{"5153", "5154@0", "5154@4"}));
}

TEST(FileRecvChannel, ASeekRefusedForAFullWindowGoesWhenTheSendPathIsFree) {
  RecvFixture f(8);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  f.shim.SetSendResult(E_PENDING);
  // The block starts at 4 while 0 is expected. It is answered with a seek rather than refused, and
  // since the session does not take that seek, the channel stays in kSeek.
  EXPECT_TRUE(f.channel.OnFileData(4, bytes, 4, kSession));  // not where it expects
  EXPECT_EQ(f.channel.GetState(), CFileChannel::kSeek);
  f.shim.SetSendResult(S_OK);
  EXPECT_TRUE(f.channel.OnSend(kSession));
  EXPECT_EQ(f.channel.GetState(), CFileChannel::kReceiving);
  const std::vector<std::string> sent = Sent(f.shim);
  // The seek goes back to 0 because nothing of the block at 4 was kept.
  EXPECT_EQ(sent.back(), "5154@0");
}

// With size 0 no data will ever arrive to finish the file, so the end must follow from the seek
// itself once it is sent. The setup is written out because RecvFixture would already have sent its
// seek before a refusal could be set.
TEST(FileRecvChannel, AnEmptySubFileWhoseSeekWaitedForTheSendPathStillFinishes) {
  TempDir dir;
  SessionManagerShim shim;
  CFileMsgProcessor processor;
  CFileRecvChannel channel;
  Events events;
  processor.Init(&shim, nullptr, nullptr);
  channel.SetOwner(nullptr, &shim, &processor);
  ASSERT_TRUE(channel.Open(9, 77, 0, dir / "received", 0, 1, kSession, events.Notify()));
  // Only seeks are refused, so 5153 passes and the channel gets as far as kSeek.
  shim.SetRefuse([](const SentMsg& m) { return m.Id() == filetransfer::FILE_MSG_SEEK; });
  EXPECT_TRUE(channel.OnSessionCreated(kSession));
  EXPECT_EQ(channel.GetState(), CFileChannel::kSeek);
  EXPECT_TRUE(events.seen.empty());
  shim.SetRefuse(nullptr);
  EXPECT_TRUE(channel.OnSend(kSession));
  // The shim lists the refused seek too, hence 5154@0 twice.
  EXPECT_EQ(Sent(shim), (std::vector<std::string>{"5153", "5154@0", "5154@0", "5156"}));
  EXPECT_EQ(events.seen, std::vector<std::string>{"201/3/9"});
  EXPECT_EQ(channel.GetState(), CFileChannel::kFinished);
  channel.Close();
}

TEST(FileRecvChannel, BytesTheDiskRefusesWhenFlushedFailTheChannelUnconfirmed) {
  // /dev/full takes a small write into the stream's buffer and refuses it on flush.
  SessionManagerShim shim;
  CFileMsgProcessor processor;
  CFileRecvChannel channel;
  Events events;
  processor.Init(&shim, nullptr, nullptr);
  channel.SetOwner(nullptr, &shim, &processor);
  ASSERT_TRUE(channel.Open(9, 77, 4, "/dev/full", 0, 1, kSession, events.Notify()));
  ASSERT_TRUE(channel.OnSessionCreated(kSession));
  const uint8_t bytes[4] = {1, 2, 3, 4};
  channel.OnFileData(0, bytes, 4, kSession);
  // No 5156 goes out: the flush has to succeed before the server is told the file arrived.
  EXPECT_EQ(Sent(shim), (std::vector<std::string>{"5153", "5154@0"}));
  EXPECT_EQ(events.seen, std::vector<std::string>{"201/1/9"});
  EXPECT_EQ(channel.GetError(), CFileChannel::kErrorWriteFile);
  channel.Close();
}

TEST(FileChannelOpen, ChannelsRefuseTheWrongDirectionAndPathsWithoutAFolder) {
  CFileRecvChannel recv;
  CFileSendChannel send;
  EXPECT_FALSE(recv.Open(1, 2, 10, "/tmp/x", 1, 1, kSession, WBASE_NOTIFY()));
  // A path without any slash names no folder and is refused even with the right direction.
  EXPECT_FALSE(recv.Open(1, 2, 10, "plain-name", 0, 1, kSession, WBASE_NOTIFY()));
  EXPECT_FALSE(send.Open(1, 2, 10, "/tmp/x", 0, 1, kSession, WBASE_NOTIFY()));
  EXPECT_TRUE(send.Open(1, 2, 10, "/tmp/x", 1, 1, kSession, WBASE_NOTIFY()));
  EXPECT_EQ(send.GetState(), CFileChannel::kOpened);
  send.Close();
  EXPECT_EQ(send.GetState(), CFileChannel::kClosed);
}

// An open sending channel. The source is written before Open, and the size is given apart from the
// content. Session creation sends 5152 only; data waits for the server's seek.
struct SendFixture {
  TempDir dir;
  SessionManagerShim shim;
  CFileMsgProcessor processor;
  CFileSendChannel channel;
  Events events;
  SendFixture(const std::string& content, uint32_t size) {
    WriteFile(dir / "source", content);
    processor.Init(&shim, nullptr, nullptr);
    channel.SetOwner(nullptr, &shim, &processor);
    EXPECT_TRUE(channel.Open(9, 77, size, dir / "source", 1, 1, kSession, events.Notify()));
    EXPECT_TRUE(channel.OnSessionCreated(kSession));
  }
  ~SendFixture() { channel.Close(); }
};

TEST(FileSendChannel, WithoutADataBufferTheChannelFailsWithError12) {
  SendFixture f("abc", 3);  // no memory allocator
  // True although the channel fails: the seek itself was valid, and the missing buffer shows only
  // in the error and the event.
  EXPECT_TRUE(f.channel.OnSeek(0, kSession));
  EXPECT_EQ(f.channel.GetError(), CFileChannel::kErrorNoBuffer);
  EXPECT_EQ(f.events.seen, std::vector<std::string>{"201/1/9"});
}

TEST(FileSendChannel, ASeekPastTheSizeFailsWithError5) {
  SendFixture f("abc", 3);
  // The file has 3 bytes, so offset 4 lies beyond its end; unlike a message for another session,
  // this ends the channel.
  EXPECT_FALSE(f.channel.OnSeek(4, kSession));
  EXPECT_EQ(f.channel.GetError(), CFileChannel::kErrorReadFile);
  EXPECT_EQ(f.channel.GetState(), CFileChannel::kFailed);
}

TEST(FileSendChannel, AServerConfirmationBeforeTheDataWentIsIgnored) {
  SendFixture f("abc", 3);
  // Only the start message has gone, so a confirmation cannot be about this file's data; it
  // changes nothing and raises no event.
  EXPECT_FALSE(f.channel.OnRecvOK(kSession));
  EXPECT_TRUE(f.events.seen.empty());
  EXPECT_EQ(Sent(f.shim), std::vector<std::string>{"5152"});
}

TEST(FileSendChannel, ItsSessionClosingAfterEverythingWentStillFailsIt) {
  SendFixture f("", 0);
  // An empty sub file: 5155 goes at once after the seek (no buffer needed).
  EXPECT_TRUE(f.channel.OnSeek(0, kSession));
  EXPECT_EQ(Sent(f.shim), (std::vector<std::string>{"5152", "5155"}));
  // 5155 went out but the server's 5156 never came, so receipt is unconfirmed and the file counts
  // as failed.
  f.channel.OnSessionClosed(kSession);
  EXPECT_EQ(f.channel.GetError(), CFileChannel::kErrorSession);
  EXPECT_EQ(f.events.seen, std::vector<std::string>{"201/1/9"});
  EXPECT_EQ(f.shim.Closed(), std::vector<uint16_t>{kSession});
}

}  // namespace
