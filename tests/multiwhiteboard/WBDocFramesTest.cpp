// The document session's frames: the writer's size limit and the receiver's checks.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "multiwhiteboard/WBDocFrames.h"

namespace wbframes_test {

using namespace multiwhiteboard;

// Takes ints so that one list can mix byte values with characters such as 'W'; each value is
// narrowed to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(WBDocFrameWriter, LayoutsAreLittleEndianWithCountedNul) {
  const GUID g = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Every number goes low byte first, so the id 0x1500 starts the frame as 00 15. In the GUID this
  // holds for the first three fields only: 0x5566 becomes 66 55, while the last eight bytes keep
  // their order.
  EXPECT_EQ(BuildWBLoginFrame(0x01020304, 0xA0B0C0D0, g),
            Bytes({0x00, 0x15, 0, 0, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(BuildWBShortFrame(WBDOC_GET_DOC), Bytes({0x03, 0x15, 0, 0}));
  std::vector<uint8_t> f;
  // An empty string is written as length 0 with no bytes at all, not as length 1 and a NUL. The
  // text "<a/>" has length 5: four characters and the NUL. An insert carries three such lengths, a
  // modify two and a delete one.
  ASSERT_TRUE(BuildWBInsertFrame(2, 1, "", "<a/>", &f));
  EXPECT_EQ(f, Bytes({0x05, 0x15, 2, 1, 0, 0, 0, 0, 5, 0, '<', 'a', '/', '>', 0}));
  ASSERT_TRUE(BuildWBModifyFrame("WBSel", "<b/>", &f));
  EXPECT_EQ(f, Bytes({0x06, 0x15, 6, 0, 'W', 'B', 'S', 'e', 'l', 0, 5, 0, '<', 'b', '/', '>', 0}));
  EXPECT_EQ(BuildWBDeleteFrame("P"), Bytes({0x07, 0x15, 2, 0, 'P', 0}));
}

TEST(WBDocFrameWriter, InsertOfExactlyTheLimitIsBuiltAndOneByteMoreRefused) {
  const std::string path = "WBItem ID=1/Doc/Page Id=1";
  // 10 + (path + 1) + (xml + 1) = 65,000
  const std::string xml(kWBDocFrameLimit - 12 - path.size(), 'x');
  // The path has 25 characters, so the text gets 65,000 - 12 - 25 = 64,963 and the frame is 10 +
  // 26 + 64,964 = 65,000 bytes. The limit itself is still allowed.
  std::vector<uint8_t> f;
  ASSERT_TRUE(BuildWBInsertFrame(2, 0, path, xml, &f));
  EXPECT_EQ(f.size(), 65000u);
  // The 9 is a marker: a refused build must leave the caller's vector as it was, neither cleared
  // nor half filled.
  std::vector<uint8_t> untouched = {9};
  EXPECT_FALSE(BuildWBInsertFrame(2, 0, path, xml + "x", &untouched));
  EXPECT_EQ(untouched, std::vector<uint8_t>{9});
  // A modify has two bytes of id and two lengths, 6 bytes in place of the insert's 10, so its text
  // may be 4 characters longer: 6 + 26 + 64,968 = 65,000.
  const std::string mxml(kWBDocFrameLimit - 8 - path.size(), 'x');
  EXPECT_TRUE(BuildWBModifyFrame(path, mxml, &f));
  EXPECT_EQ(f.size(), 65000u);
  EXPECT_FALSE(BuildWBModifyFrame(path, mxml + "x", &f));
}

// Each row owns its bytes, so the damaged copies in the table do not affect the frames they were
// made from.
struct ParseCase {
  const char* name;
  std::vector<uint8_t> frame;
  bool accepted;
};

TEST(WBDocFrameReceiver, ChecksLengthsOfEveryFrame) {
  std::vector<uint8_t> insert;
  BuildWBInsertFrame(2, 0, "WBSel", "<WBSel Sel=\"1\"/>", &insert);
  std::vector<uint8_t> modify;
  BuildWBModifyFrame("WBSel", "<WBSel Sel=\"1\"/>", &modify);
  auto shortInsert = insert;
  // The text's length field still counts the lost byte, so the string now runs one past the end of
  // the frame.
  shortInsert.pop_back();
  auto shortModify = modify;
  shortModify.pop_back();
  auto del = BuildWBDeleteFrame("WBItem ID=3");
  auto delOneShort = del;
  // Byte 2 is the low byte of the path length. "WBItem ID=3" is stored as 12 with its NUL, and 11
  // leaves one byte of the frame unaccounted for. The next variant gets the same mismatch by
  // adding a byte, as a delete must end exactly where its path does.
  delOneShort[2] -= 1;
  auto delLonger = del;
  delLonger.push_back(0);
  // The 10 is the size announced for the whole document, not for this piece; a first chunk of 3
  // bytes out of 10 is valid. The chunk carries its own length too, which is what the extra 'd'
  // below contradicts.
  auto chunk = BuildWBDocChunkFrame(10, false, "abc");
  auto chunkLong = chunk;
  chunkLong.push_back('d');
  // The rows sit on both sides of each size rule. An insert needs at least 10 bytes, which is id,
  // two single bytes and three zero lengths. A login reply is exactly 6 bytes, a bye or clear
  // exactly 4. A chunk needs text after its 10-byte head. Login and document request are well
  // formed here but refused by id, as the client only sends them.
  const ParseCase cases[] = {
      {"insert", insert, true},
      {"insert missing its last byte", shortInsert, false},
      {"insert of 5 bytes", Bytes({0x05, 0x15, 2, 0, 0}), false},
      {"insert of three absent strings", Bytes({0x05, 0x15, 2, 0, 0, 0, 0, 0, 0, 0}), true},
      {"insert with a string longer than the frame", Bytes({0x05, 0x15, 2, 0, 0xFF, 0xFF, 'a'}), false},
      {"modify", modify, true},
      {"modify missing its last byte", shortModify, false},
      {"delete", del, true},
      {"delete length one short", delOneShort, false},
      {"delete with a byte after the path", delLonger, false},
      {"delete of 3 bytes", Bytes({0x07, 0x15, 0}), false},
      {"login reply of 6", BuildWBLoginRepFrame(0), true},
      {"login reply of 5", Bytes({0x10, 0x15, 0, 0, 0}), false},
      {"login reply of 7", Bytes({0x10, 0x15, 0, 0, 0, 0, 0}), false},
      {"bye of 4", Bytes({0x01, 0x15, 0, 0}), true},
      {"bye of 5", Bytes({0x01, 0x15, 0, 0, 0}), false},
      {"clear of 4", Bytes({0x04, 0x15, 0, 0}), true},
      {"clear of 3", Bytes({0x04, 0x15, 0}), false},
      {"chunk", chunk, true},
      {"chunk longer than its length", chunkLong, false},
      {"chunk of 10 bytes", BuildWBDocChunkFrame(10, false, ""), false},
      {"login is not received", BuildWBShortFrame(WBDOC_LOGIN), false},
      {"document request is not received", BuildWBShortFrame(WBDOC_GET_DOC), false},
      {"unknown id 5378", Bytes({0x02, 0x15, 0, 0}), false},
      {"one byte", Bytes({0x01}), false},
  };
  for (const auto& c : cases) {
    WBDocFrame f;
    // Size is passed separately from the data, so the parser must judge every declared length
    // against it; the case name identifies the failing row.
    EXPECT_EQ(ParseWBDocFrame(c.frame.data(), c.frame.size(), &f), c.accepted) << c.name;
  }
}

TEST(WBDocFrameReceiver, StringsEndAtTheirDeclaredEndWhateverTheSenderPutThere) {
  // The path's declared NUL byte is 'X': it is not part of the path.
  auto f = Bytes({0x06, 0x15, 4, 0, 'a', 'b', 'c', 'X', 3, 0, '<', '>', 'Y'});
  WBDocFrame out;
  // The last declared byte is dropped without being compared with NUL: length 4 gives "abc" and
  // length 3 gives "<>", although 'X' and 'Y' stand in those places.
  ASSERT_TRUE(ParseWBDocFrame(f.data(), f.size(), &out));
  EXPECT_EQ(out.path, "abc");
  EXPECT_EQ(out.xml, "<>");
  auto rep = BuildWBLoginRepFrame(7);
  ASSERT_TRUE(ParseWBDocFrame(rep.data(), rep.size(), &out));
  EXPECT_EQ(out.result, 7);
}

TEST(WBDocTransferTest, DocumentOf100000BytesIsReadOnceAfterItsLastChunk) {
  std::string doc(100000, 'd');
  // The repeating alphabet makes misplaced pieces visible: as 30,000 is not a multiple of 26, the
  // four pieces start with 'a', 'w', 's' and 'o', so a swapped or repeated piece changes the text.
  for (size_t i = 0; i < doc.size(); ++i) doc[i] = static_cast<char>('a' + i % 26);
  WBDocTransfer t;
  std::string text;
  int completes = 0;
  // Gives pieces of 30,000, 30,000, 30,000 and 10,000 bytes, since substr stops at the end of the
  // document. Only the step at 90,000 may report Complete.
  for (size_t at = 0; at < doc.size(); at += 30000) {
    const auto frame = BuildWBDocChunkFrame(100000, at != 0, std::string_view(doc).substr(at, 30000));
    WBDocFrame f;
    ASSERT_TRUE(ParseWBDocFrame(frame.data(), frame.size(), &f));
    const auto step = t.Add(f, &text);
    if (step == WBDocTransfer::Step::Complete) ++completes;
    EXPECT_EQ(step, at + 30000 >= doc.size() ? WBDocTransfer::Step::Complete : WBDocTransfer::Step::Waiting);
    if (at == 0) {
      // A second first chunk during the transfer is ignored.
      const auto again = BuildWBDocChunkFrame(5, false, "hello");
      WBDocFrame g;
      ASSERT_TRUE(ParseWBDocFrame(again.data(), again.size(), &g));
      EXPECT_EQ(t.Add(g, &text), WBDocTransfer::Step::Dropped);
    }
  }
  EXPECT_EQ(completes, 1);
  // Also shows that the dropped "hello" chunk neither added its text nor replaced the announced
  // total of 100,000.
  EXPECT_EQ(text, doc);
  EXPECT_FALSE(t.InProgress());
}

TEST(WBDocTransferTest, RefusesWhatCannotBeADocument) {
  const struct {
    const char* name;
    uint32_t total;
    bool continuation;
    std::string chunk;
    WBDocTransfer::Step step;
  } cases[] = {
      {"continuation without a transfer", 5, true, "abc", WBDocTransfer::Step::Dropped},
      {"more than 64 MiB announced: kept up to the bound", kWBDocTransferLimit + 1, false, "abc",
       WBDocTransfer::Step::Waiting},
      {"64 MiB announced", kWBDocTransferLimit, false, "abc", WBDocTransfer::Step::Waiting},
      {"nothing announced", 0, false, "abc", WBDocTransfer::Step::Dropped},
      {"whole document at once", 3, false, "abc", WBDocTransfer::Step::Complete},
      {"chunk past the total waits", 2, false, "abc", WBDocTransfer::Step::Waiting},
  };
  // A new transfer for each row keeps an earlier Waiting row from turning the next first chunk
  // into a dropped one.
  for (const auto& c : cases) {
    WBDocTransfer t;
    WBDocFrame f;
    // The fields are set directly, so only Add's own rules are tested here, without the parser's
    // length checks. A total of 3 with 3 bytes completes, while a total of 2 with 3 bytes does
    // not.
    f.id = WBDOC_DOC_CHUNK;
    f.total = c.total;
    f.continuation = c.continuation;
    f.chunk = c.chunk;
    std::string text;
    EXPECT_EQ(t.Add(f, &text), c.step) << c.name;
  }
}

TEST(WBDocTransferTest, ADocumentPastTheBoundIsKeptUpToItAndMarkedCut) {
  const std::string piece(60000, 'x');
  const uint32_t total = kWBDocTransferLimit + 100000;
  WBDocTransfer t;
  std::string text;
  uint32_t sent = 0;
  WBDocTransfer::Step step = WBDocTransfer::Step::Waiting;
  // Runs until every announced byte was sent, including those beyond the bound. These must still
  // be counted though they are not kept, otherwise the transfer would never reach its total and
  // complete.
  while (sent < total) {
    WBDocFrame f;
    f.id = WBDOC_DOC_CHUNK;
    f.total = total;
    f.continuation = sent != 0;
    // The last piece is shortened so that the sum meets the total exactly.
    f.chunk = std::string_view(piece).substr(0, std::min<uint32_t>(total - sent, uint32_t(piece.size())));
    sent += uint32_t(f.chunk.size());
    step = t.Add(f, &text);
    ASSERT_NE(step, WBDocTransfer::Step::Dropped) << sent;
  }
  EXPECT_EQ(step, WBDocTransfer::Step::Complete);
  EXPECT_EQ(text.size(), size_t{kWBDocTransferLimit});
  EXPECT_TRUE(t.Cut());
  EXPECT_FALSE(t.InProgress());

  // A transfer given up hands on what it kept.
  WBDocFrame first;
  // The same object is used again: a completed transfer must accept a new first chunk.
  first.id = WBDOC_DOC_CHUNK;
  first.total = 10;
  first.chunk = "abcd";
  ASSERT_EQ(t.Add(first, &text), WBDocTransfer::Step::Waiting);
  EXPECT_TRUE(t.Abandon(&text));
  EXPECT_EQ(text, "abcd");
  EXPECT_TRUE(t.Cut());
  // Nothing is held after the first Abandon, so a second one reports false.
  EXPECT_FALSE(t.Abandon(&text));
}

}  // namespace wbframes_test
