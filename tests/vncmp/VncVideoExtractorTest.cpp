// The relay fixture's reader of a host's stream: VncData fragments joined, the opening
// skipped, Video payloads taken out of FramebufferUpdates with the host's length fields,
// and every malformed length refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/VncVideoExtractor.h"

namespace {

using VeBytes = std::vector<uint8_t>;

// Most significant byte first, as RFB carries its integers: 1,024 becomes 00 00 04 00.
void VePut32(VeBytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void VePut16(VeBytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Writes 12 bytes: position (0, 0), size 64 x 32, then the encoding. In a single rectangle the
// body length therefore sits at offsets 12 to 15, and for Video the inner length at 16 to 19 and
// the type byte at 20. The length tests below patch bytes by these offsets.
void VeRectHeader(VeBytes& b, int32_t encoding) {
  VePut16(b, 0);
  VePut16(b, 0);
  VePut16(b, 64);
  VePut16(b, 32);
  VePut32(b, uint32_t(encoding));
}
// A Video rectangle's header, body length, inner length, type byte and data.
void VeVideo(VeBytes& b, const VeBytes& h264, uint8_t type) {
  VeRectHeader(b, 8);
  // The body length counts the inner length field (4), the type byte (1) and the data, while the
  // inner length counts only the type byte and the data, so inner is always body - 4. Six bytes of
  // H.264 give 11 and 7.
  VePut32(b, uint32_t(h264.size() + 5));
  VePut32(b, uint32_t(h264.size() + 1));
  b.push_back(type);
  b.insert(b.end(), h264.begin(), h264.end());
}
// The count is written as given and not compared with the rectangles, which lets a test announce
// more than it sends, or 0xFFFF for an unknown number.
VeBytes VeUpdate(uint16_t count, const VeBytes& rects) {
  VeBytes b = {0, 0};
  VePut16(b, count);
  b.insert(b.end(), rects.begin(), rects.end());
  return b;
}
// Laid out as RFB's ServerInit: width, height, a 16-byte pixel format, then the name's length and
// the name. The 4 must match "Host".
VeBytes VeServerInit() {
  VeBytes b;
  VePut16(b, 64);
  VePut16(b, 32);
  const uint8_t format[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
  b.insert(b.end(), format, format + 16);
  VePut32(b, 4);
  for (char c : std::string("Host")) b.push_back(uint8_t(c));
  return b;
}
VeBytes VeText(const std::string& s) { return VeBytes(s.begin(), s.end()); }

// The VncData media messages of one RFB message: 64,512 payload bytes at most each.
std::vector<VeBytes> VeFragments(const VeBytes& rfb, uint16_t sequence) {
  const size_t step = 64512;
  // Rounds up, and gives an empty message one fragment of header alone. For 150,025 bytes it is
  // 214,536 / 64,512, so 3.
  const size_t count = rfb.empty() ? 1 : (rfb.size() + step - 1) / step;
  std::vector<VeBytes> out;
  for (size_t i = 0; i < count; ++i) {
    // The sequence goes low byte first, unlike the RFB integers. It is the same in all fragments
    // of a message; only the last byte, the index, differs.
    VeBytes m = {0x04, 0x13, uint8_t(sequence), uint8_t(sequence >> 8), uint8_t(count), uint8_t(i)};
    const size_t from = i * step;
    m.insert(m.end(), rfb.begin() + long(from), rfb.begin() + long(std::min(rfb.size(), from + step)));
    out.push_back(m);
  }
  return out;
}

class VncVideoExtractor : public ::testing::Test {
 protected:
  // Feeds each RFB message as the host sends it, fragments in order.
  void Send(const std::vector<VeBytes>& messages) {
    // The sequence rises once per RFB message, not per fragment, because the increment is in the
    // outer loop's call.
    for (const VeBytes& rfb : messages)
      for (const VeBytes& m : VeFragments(rfb, m_sequence++)) extractor.Feed(m.data(), m.size(), &payloads);
  }
  // The shortest opening that gets the extractor to updates: version, one offered security type
  // (None), a zero security result, and ServerInit.
  void Open() { Send({VeText("RFB 003.008\n"), {1, 1}, {0, 0, 0, 0}, VeServerInit()}); }

  testsupport::VncVideoExtractor extractor;
  std::vector<testsupport::VncVideoPayload> payloads;
  uint16_t m_sequence = 7;
};

// All cases go through one opened extractor, so each also checks that the update before it left
// nothing behind.
TEST_F(VncVideoExtractor, TakesTheVideoPayloadsOfWellFormedUpdates) {
  const VeBytes idr = {0, 0, 0, 1, 0x65, 0x88, 0x80};
  const VeBytes big(100000, 0x5A);  // two fragments
  VeBytes raw;
  VeRectHeader(raw, 0);
  // The host puts a length before Raw data too. A full 64 x 32 rectangle at 32 bits per pixel
  // would take 8,192 bytes, so an extractor that worked out the size from the header instead of
  // reading 1,024 would miss the Video rectangle after it.
  VePut32(raw, 1024);
  raw.insert(raw.end(), 1024, 0x11);
  VeBytes resize;
  VeRectHeader(resize, -223);  // no length field
  VeBytes lastRect;
  VeRectHeader(lastRect, -224);
  struct Case {
    const char* name;
    VeBytes update;
    std::vector<std::pair<uint8_t, size_t>> expect;  // type byte, data length
  };
  VeBytes oneVideo, afterRaw, resized, announcedUnknown, twoVideos;
  VeVideo(oneVideo, idr, 49);
  afterRaw = raw;
  VeVideo(afterRaw, idr, 48);
  resized = resize;
  VeVideo(resized, idr, 49);
  VeVideo(announcedUnknown, big, 48);
  // LastRect must come after the Video rectangle: with 0xFFFF announced it is the only sign that
  // the update is complete.
  announcedUnknown.insert(announcedUnknown.end(), lastRect.begin(), lastRect.end());
  VeVideo(twoVideos, idr, 49);
  VeVideo(twoVideos, {0, 0, 1, 0x41}, 48);
  const Case cases[] = {
      {"one Video rectangle", VeUpdate(1, oneVideo), {{49, idr.size()}}},
      {"after a Raw body of 1,024 bytes", VeUpdate(2, afterRaw), {{48, idr.size()}}},
      {"after DesktopSize, which has no length", VeUpdate(2, resized), {{49, idr.size()}}},
      {"joined from two fragments, count 0xFFFF ended by LastRect", VeUpdate(0xFFFF, announcedUnknown),
       {{48, big.size()}}},
      {"two in one update", VeUpdate(2, twoVideos), {{49, idr.size()}, {48, 4}}},
      {"no rectangles", VeUpdate(0, {}), {}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    payloads.clear();
    Send({c.update});
    // Fatal on purpose, as the loop below indexes both lists by the same i.
    ASSERT_EQ(payloads.size(), c.expect.size());
    for (size_t i = 0; i < payloads.size(); ++i) {
      EXPECT_EQ(payloads[i].typeByte, c.expect[i].first);
      EXPECT_EQ(payloads[i].data.size(), c.expect[i].second);
    }
    EXPECT_EQ(extractor.Malformed(), 0u);
  }
  // The last case has no rectangles, so the list is empty here and the next update's payload is
  // the only one in it.
  EXPECT_EQ(payloads.empty(), true);
  Send({VeUpdate(1, oneVideo)});
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0].data, idr) << "the H.264 bytes as they were";
}

TEST_F(VncVideoExtractor, RefusesLengthsThatDoNotAddUp) {
  const VeBytes idr = {0, 0, 0, 1, 0x65, 0x88};
  VeBytes good;
  VeVideo(good, idr, 49);
  VeBytes innerWrong = good;
  // Flips the low bit of the inner length's last byte, turning 7 into 6 while the body length
  // stays 11.
  innerWrong[16 + 3] ^= 1;  // inner length no longer body - 4
  VeBytes bodyPastEnd = good;
  // Changes the third of the four length bytes, so 11 becomes 0x7F0B, or 32,523, in a message of
  // 31 bytes.
  bodyPastEnd[12 + 2] = 0x7F;  // body length far beyond the message
  VeBytes shortBody;
  VeRectHeader(shortBody, 8);
  VePut32(shortBody, 4);  // no room for the inner length and type byte
  VePut32(shortBody, 0);
  VeBytes trailing = good;
  trailing.push_back(0);
  // Ten of the header's twelve bytes, so the cut falls inside the encoding field.
  VeBytes headerCut(good.begin(), good.begin() + 10);
  struct Case {
    const char* name;
    VeBytes update;
  };
  const Case cases[] = {
      {"inner length not body - 4", VeUpdate(1, innerWrong)},
      {"body length past the message", VeUpdate(1, bodyPastEnd)},
      {"body too short for a Video header", VeUpdate(1, shortBody)},
      {"bytes after the last rectangle", VeUpdate(1, trailing)},
      {"more rectangles announced than sent", VeUpdate(2, good)},
      {"rectangle header cut", VeUpdate(1, headerCut)},
      {"update header cut", {0, 0, 0}},
  };
  Open();
  uint64_t malformed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send({c.update});
    EXPECT_TRUE(payloads.empty());
    // Counts exactly one more for each message, so a bad update is neither missed nor counted
    // twice. The list is not cleared between cases, since it has to stay empty throughout.
    EXPECT_EQ(extractor.Malformed(), ++malformed);
  }
  // A refusal drops only its own update: the connection stays open and needs no new opening.
  Send({VeUpdate(1, good)});
  EXPECT_EQ(payloads.size(), 1u) << "a good update after them";
}

TEST_F(VncVideoExtractor, FragmentsJoinOnlyInOrderWithinOneMessage) {
  Open();
  VeBytes big;
  VeVideo(big, VeBytes(150000, 0x33), 48);  // three fragments
  // All cases replay these same three fragments with sequence 40, so the sequence number alone
  // cannot tell one case's fragments from another's.
  const std::vector<VeBytes> parts = VeFragments(VeUpdate(1, big), 40);
  ASSERT_EQ(parts.size(), 3u);
  struct Case {
    const char* name;
    std::vector<size_t> order;
    size_t payloads;
  };
  // The order of the cases matters. "no first" sends 1 and 2 straight after "swapped" sent 0, 2,
  // 1; if the extractor had kept that earlier fragment 0, the message would wrongly complete.
  // "restarted" shows that a new index 0 throws away the half-built message and begins again.
  const Case cases[] = {
      {"in order", {0, 1, 2}, 1},
      {"middle lost", {0, 2}, 0},
      {"swapped", {0, 2, 1}, 0},
      {"no first", {1, 2}, 0},
      {"restarted", {0, 1, 0, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    payloads.clear();
    for (size_t i : c.order) extractor.Feed(parts[i].data(), parts[i].size(), &payloads);
    EXPECT_EQ(payloads.size(), c.payloads);
  }
  VeBytes wrongType = parts[0];
  wrongType[0] = 0x05;
  VeBytes badIndex = parts[0];
  badIndex[5] = 3;  // index past the count
  VeBytes headerOnly(parts[0].begin(), parts[0].begin() + 6);
  VeBytes tooLong = parts[0];
  tooLong.push_back(0);  // 64,513 payload bytes
  // Taken as a baseline, so the check below does not depend on whether the incomplete orders above
  // were counted as malformed.
  const uint64_t before = extractor.Malformed();
  for (const VeBytes* m : {&wrongType, &badIndex, &headerOnly, &tooLong}) extractor.Feed(m->data(), m->size(), &payloads);
  // A null pointer with a length is counted as malformed too, which makes five with the four
  // messages above.
  extractor.Feed(nullptr, 10, &payloads);
  EXPECT_EQ(extractor.Malformed(), before + 5);
}

TEST_F(VncVideoExtractor, NothingIsTakenBeforeServerInitOfEachConnection) {
  VeBytes video;
  VeVideo(video, {0, 0, 0, 1, 0x65}, 49);
  // An update-shaped message among the opening (the security result is 0 0 0 0).
  Send({VeText("RFB 003.008\n"), {1, 1}, VeUpdate(1, video), {0, 0, 0, 0}});
  // The update arrived where the security result belongs, so it was taken as part of the opening.
  EXPECT_TRUE(payloads.empty());
  Send({VeServerInit(), VeUpdate(1, video)});
  EXPECT_EQ(payloads.size(), 1u);
  // Another message type between updates is passed over.
  VeBytes pixelFormat = {10, 0, 0, 0};
  pixelFormat.resize(20, 0);
  // Neither a 20-byte message of type 10 nor a lone Bell (type 2) is an update, and neither may
  // count as malformed.
  Send({pixelFormat, {2}});
  EXPECT_EQ(extractor.Malformed(), 0u);
  // A new connection after a bye starts with its opening again.
  Send({VeText("RFB 003.008\n"), VeUpdate(1, video)});
  // Still the one payload from before: the version text put the extractor back into its opening,
  // so the update that followed it was skipped. The list is never cleared in this test, so the
  // sizes are running totals.
  EXPECT_EQ(payloads.size(), 1u);
  Send({VeServerInit(), VeUpdate(1, video)});
  EXPECT_EQ(payloads.size(), 2u);
  extractor.Reset();
  Send({VeUpdate(1, video)});
  EXPECT_EQ(payloads.size(), 2u) << "after Reset the opening comes first";
}

}  // namespace
