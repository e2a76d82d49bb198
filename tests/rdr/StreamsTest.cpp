/*
 * Exercises the streams' item handling without files or sockets: byte order, length limits,
 * refills, buffer growth, and the texts of their exceptions. Input tests lay bytes out in a block
 * and read them back, or use a stream that counts how often it is asked for more; output tests
 * compare the memory stream's length, capacity and content. The random stream is the exception, as
 * its bytes come from the kernel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rdr/InStream.h"
#include "rdr/MemOutStream.h"
#include "rdr/RandomStream.h"

namespace {

// Hands out a block and counts the refills asked of it; each refill gives `refill`.
class CountingInStream : public rdr::InStream {
 public:
  explicit CountingInStream(std::vector<rdr::U8> first, std::vector<rdr::U8> refill_ = {})
      : block(std::move(first)), refill(std::move(refill_)) {
    // The base class reads through ptr and end, so both must point into the block this object now
    // owns.
    ptr = block.data();
    end = block.data() + block.size();
  }
  size_t pos() override { return 0; }
  int overruns = 0;

 protected:
  // Keeps the unread bytes in front of the refill, because an item may begin in one and end in the
  // other. With 3 bytes left and a refill of 12, the 15 bytes hold three whole 4-byte items. The
  // refill is used once; a later call can only offer what remains.
  size_t overrun(size_t itemSize, size_t nItems) override {
    ++overruns;
    // Copied before the block is replaced, since ptr and end point into it.
    std::vector<rdr::U8> rest(ptr, end);
    rest.insert(rest.end(), refill.begin(), refill.end());
    refill.clear();
    block = rest;
    ptr = block.data();
    end = block.data() + block.size();
    // Only whole items count, so the result is 0 when not even one fits.
    const size_t fit = block.size() / itemSize;
    return fit < nItems ? fit : nItems;
  }

 private:
  std::vector<rdr::U8> block;
  std::vector<rdr::U8> refill;
};

// A string as the reader expects it: a four-byte length, high byte first, then that many
// characters. A length of 65536 starts with 0, 1, 0, 0.
std::vector<rdr::U8> StringItem(uint32_t length) {
  std::vector<rdr::U8> bytes = {rdr::U8(length >> 24), rdr::U8(length >> 16), rdr::U8(length >> 8), rdr::U8(length)};
  bytes.resize(4 + size_t(length), 'a');
  return bytes;
}

}  // namespace

TEST(InStream, ReadStringTakesTheLongestAllowedAndRefusesOneMore) {
  {
    const std::vector<rdr::U8> item = StringItem(65535);
    // There is no descriptor behind this stream, so everything must come from the block.
    rdr::FdInStream in(-1);
    in.setBlock(item.data(), item.size());
    char* text = in.readString();
    EXPECT_EQ(std::strlen(text), 65535u);
    // The caller owns the returned array.
    delete[] text;
  }
  const std::vector<rdr::U8> item = StringItem(65536);
  rdr::FdInStream in(-1);
  in.setBlock(item.data(), item.size());
  try {
    delete[] in.readString();
    FAIL() << "no exception";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "InStream max string length exceeded");
  }
}

TEST(InStream, CheckCountsWholeBufferedItemsAndRefillsOnlyWhenNoneIsThere) {
  struct Case {
    size_t buffered;
    size_t expected;
    int overruns;
  };
  // With 9 bytes buffered, two whole 4-byte items are reported although three were asked for, and
  // no refill happens. With 12 all three are there. With 3 not one is complete, so a single refill
  // brings 15 bytes and the answer is three.
  for (const Case c : {Case{9, 2, 0}, Case{12, 3, 0}, Case{3, 3, 1}}) {
    CountingInStream in(std::vector<rdr::U8>(c.buffered, 1), std::vector<rdr::U8>(12, 2));
    EXPECT_EQ(in.check(4, 3), c.expected) << c.buffered;
    EXPECT_EQ(in.overruns, c.overruns) << c.buffered;
  }
}

TEST(InStream, ReadersAreBigEndian) {
  const std::vector<rdr::U8> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xff, 0xfe};
  rdr::FdInStream in(-1);
  in.setBlock(bytes.data(), bytes.size());
  EXPECT_EQ(in.readUInt32(), 0x01020304u);
  EXPECT_EQ(in.readUInt16(), 0x0506u);
  EXPECT_EQ(in.readUInt8(), 0x07u);
  // The bytes ff fe are 65534 unsigned, which is -2 as a signed 16-bit value.
  EXPECT_EQ(in.readSInt16(), -2);
  EXPECT_EQ(in.pos(), 9u);
}

TEST(OutStream, WritersAreBigEndianAndPadWithZeros) {
  // Starting with a single byte makes the very first item outgrow the buffer.
  rdr::MemOutStream out(1);
  out.writeUInt32(0x01020304);
  out.writeUInt16(0x0506);
  out.writeSInt8(-1);
  out.pad(3);
  const std::vector<rdr::U8> expected = {1, 2, 3, 4, 5, 6, 0xff, 0, 0, 0};
  // Must hold before the comparison below, which would otherwise read past the shorter of the two.
  ASSERT_EQ(out.length(), expected.size());
  EXPECT_EQ(std::memcmp(out.data(), expected.data(), expected.size()), 0);
}

TEST(MemOutStream, GrowsToWhatIsNeededThenDoubles) {
  rdr::MemOutStream out;
  EXPECT_EQ(out.capacity(), 1024u);
  const std::vector<rdr::U8> bytes(3000, 7);
  out.writeBytes(bytes.data(), bytes.size());
  // Twice 1024 is only 2048, too little for 3000 bytes, so the capacity becomes exactly 3000. One
  // more byte needs 3001, which doubling to 6000 covers.
  EXPECT_EQ(out.capacity(), 3000u);
  out.writeUInt8(1);
  EXPECT_EQ(out.capacity(), 6000u);
  // Needing more than twice: exactly what is needed.
  const std::vector<rdr::U8> big(20000, 9);
  out.writeBytes(big.data(), big.size());
  // 3001 bytes held plus 20000 new ones is more than twice 6000.
  EXPECT_EQ(out.capacity(), 23001u);
  EXPECT_EQ(out.length(), 23001u);
  out.clear();
  EXPECT_EQ(out.length(), 0u);
  // An empty write, as of an empty vector, whose data is null.
  out.writeBytes(std::vector<rdr::U8>().data(), 0);
  EXPECT_EQ(out.length(), 0u);
}

TEST(Exception, TextsAreCutTo255CharactersAndNeverEmpty) {
  EXPECT_STREQ(rdr::Exception().str(), "Exception");
  EXPECT_STREQ(rdr::Exception("").str(), "Exception");
  const std::string longText(300, 'x');
  EXPECT_EQ(std::string(rdr::Exception(longText.c_str()).str()), std::string(255, 'x'));
  const rdr::SystemException interrupted("select", EINTR);
  EXPECT_EQ(std::string(interrupted.str()), "select: " + std::string(strerror(EINTR)) + " (" + std::to_string(EINTR) + ")");
  EXPECT_EQ(interrupted.err, EINTR);
  const rdr::SystemException longSystem(longText.c_str(), EINTR);
  // The 300-character prefix uses up all 255 places, so nothing of the system's error text is
  // left.
  EXPECT_EQ(std::string(longSystem.str()), std::string(255, 'x'));
  EXPECT_STREQ(rdr::TimedOut().str(), "Timed out");
}

TEST(RandomStream, HandsOutKernelBytesBeyondItsBuffer) {
  rdr::RandomStream random;
  std::vector<rdr::U8> first(16), second(16);
  random.readBytes(first.data(), first.size());
  random.readBytes(second.data(), second.size());
  // Two equal draws of 16 random bytes, or one of all zeros, are possible but far too unlikely to
  // make this test unstable.
  EXPECT_NE(first, second);
  EXPECT_NE(first, std::vector<rdr::U8>(16, 0));
  // More than one buffer's worth goes through several refills.
  std::vector<rdr::U8> many(1000);
  random.readBytes(many.data(), many.size());
  // The position counts the bytes handed out: 16 + 16 + 1000.
  EXPECT_EQ(random.pos(), 1032u);
  try {
    // A bulk read can be split over refills, but a single item must fit in the buffer whole, so
    // 257 bytes are refused at once.
    random.check(257);
    FAIL() << "no exception";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "RandomStream overrun: max itemSize exceeded");
  }
}
