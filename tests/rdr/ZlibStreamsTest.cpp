#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/FdInStream.h"
#include "rdr/MemOutStream.h"
#include "rdr/ZlibInStream.h"
#include "rdr/ZlibOutStream.h"

namespace {

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/rdr_zlib_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::vector<rdr::U8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<rdr::U8> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<rdr::U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text-like bytes that compress, with some noise.
std::vector<rdr::U8> Sample(size_t n, unsigned seed) {
  std::vector<rdr::U8> bytes(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = (seed >> 24) % 7 == 0 ? rdr::U8(seed >> 16) : rdr::U8("screen sharing "[i % 15]);
  }
  return bytes;
}

// The bytes of one compressed stream, read from the stream's own buffer.
std::vector<rdr::U8> Compress(const std::vector<std::vector<rdr::U8>>& items, size_t bufSize,
                              std::vector<size_t>* itemEnds = nullptr) {
  rdr::MemOutStream sink;
  rdr::ZlibOutStream zout(&sink, bufSize, 6);
  for (const auto& item : items) {
    zout.writeBytes(item.data(), item.size());
    zout.flush();
    if (itemEnds) itemEnds->push_back(sink.length());
  }
  const auto* data = static_cast<const rdr::U8*>(sink.data());
  return std::vector<rdr::U8>(data, data + sink.length());
}

}  // namespace

TEST(ZlibInStream, ReadsAStreamPigzMadeWhole) {
  const std::vector<rdr::U8> plain = Sample(300000, 1);
  const std::string in = TempPath("plain"), out = TempPath("plain.zz");
  WriteFile(in, plain);
  ASSERT_EQ(std::system(("pigz -z -9 -c " + in + " > " + out).c_str()), 0);
  const std::vector<rdr::U8> compressed = ReadFile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  ASSERT_GT(compressed.size(), 10u);

  rdr::FdInStream source(-1);
  source.setBlock(compressed.data(), compressed.size());
  rdr::ZlibInStream zin(4096);
  zin.setSource(&source, compressed.size());
  std::vector<rdr::U8> got(plain.size());
  // Items of several sizes, then the rest in one read.
  got[0] = zin.readUInt8();
  const rdr::U32 word = zin.readUInt32();
  got[1] = rdr::U8(word >> 24), got[2] = rdr::U8(word >> 16), got[3] = rdr::U8(word >> 8), got[4] = rdr::U8(word);
  zin.readBytes(got.data() + 5, got.size() - 5);
  EXPECT_EQ(got, plain);
  zin.reset();
  EXPECT_EQ(zin.compressedLeft, 0u);
  EXPECT_EQ(source.ptr, compressed.data() + compressed.size());
}

TEST(ZlibOutStream, FullFlushedItemsInflateByteExactlyInAFreshInflater) {
  std::vector<std::vector<rdr::U8>> items;
  std::vector<rdr::U8> all;
  for (unsigned i = 0; i < 40; ++i) {
    // Some items are larger than the stream's buffer, which compresses them in parts.
    items.push_back(Sample(i % 5 == 0 ? 20000 : 1 + i * 37, i + 7));
    all.insert(all.end(), items.back().begin(), items.back().end());
  }
  std::vector<size_t> ends;
  const std::vector<rdr::U8> compressed = Compress(items, 4096, &ends);
  const std::string in = TempPath("items.z"), out = TempPath("items.plain");
  // A fresh zlib inflate of the bytes up to each item's end gives exactly the items so
  // far: every flush is a full flush.
  for (size_t k : {size_t(0), size_t(19), items.size() - 1}) {
    WriteFile(in, std::vector<rdr::U8>(compressed.begin(), compressed.begin() + std::ptrdiff_t(ends[k])));
    const std::string inflate =
        "/usr/bin/python3 -c 'import sys,zlib; d=zlib.decompressobj(); "
        "sys.stdout.buffer.write(d.decompress(sys.stdin.buffer.read()))' < " + in + " > " + out;
    ASSERT_EQ(std::system(inflate.c_str()), 0);
    size_t expected = 0;
    for (size_t i = 0; i <= k; ++i) expected += items[i].size();
    EXPECT_EQ(ReadFile(out), std::vector<rdr::U8>(all.begin(), all.begin() + std::ptrdiff_t(expected))) << k;
  }
  std::remove(in.c_str());
  std::remove(out.c_str());

  // And our own inflating stream reads the items one by one.
  rdr::FdInStream source(-1);
  rdr::ZlibInStream zin;
  size_t from = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    source.setBlock(compressed.data() + from, ends[i] - from);
    zin.setSource(&source, ends[i] - from);
    std::vector<rdr::U8> got(items[i].size());
    zin.readBytes(got.data(), got.size());
    EXPECT_EQ(got, items[i]) << i;
    zin.reset();
    from = ends[i];
  }
}

TEST(ZlibOutStream, FlushOfAnEmptyBufferWritesNothing) {
  rdr::MemOutStream sink;
  rdr::ZlibOutStream zout(&sink);
  zout.flush();
  EXPECT_EQ(sink.length(), 0u);
  zout.writeUInt32(7);
  zout.flush();
  const size_t afterItem = sink.length();
  const size_t length = zout.length();
  EXPECT_EQ(length, 4u);
  zout.flush();
  EXPECT_EQ(sink.length(), afterItem);
  EXPECT_EQ(zout.length(), length);
}

// A compressed item cut short: every way of reading it ends in EndOfStream at once.
TEST(ZlibInStream, ATruncatedItemEndsTheStreamInsteadOfWaiting) {
  const std::vector<rdr::U8> item = Sample(50000, 3);
  const std::vector<rdr::U8> compressed = Compress({item}, 0);
  struct Case {
    const char* what;
    void (*read)(rdr::ZlibInStream&);
  };
  const Case cases[] = {
      {"readBytes", [](rdr::ZlibInStream& z) {
         std::vector<rdr::U8> out(50000);
         z.readBytes(out.data(), out.size());
       }},
      {"skip", [](rdr::ZlibInStream& z) { z.skip(50000); }},
      {"readUInt32 loop", [](rdr::ZlibInStream& z) {
         for (int i = 0; i < 12500; ++i) z.readUInt32();
       }},
      {"reset", [](rdr::ZlibInStream& z) { z.reset(); }},
  };
  // reset needs only the item's own bytes, so an item that claims too few is no
  // truncation for it; a source that holds too few is.
  for (const Case& c : cases) {
    for (const bool sourceShort : {false, true}) {
      if (!sourceShort && std::string(c.what) == "reset") continue;
      // Either the source holds only half the bytes the item claims, or the item
      // claims only half the bytes that would make it whole.
      const size_t half = compressed.size() / 2;
      rdr::FdInStream source(-1);
      source.setBlock(compressed.data(), sourceShort ? half : compressed.size());
      rdr::ZlibInStream zin;
      zin.setSource(&source, sourceShort ? compressed.size() : half);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_THROW(c.read(zin), rdr::EndOfStream) << c.what << (sourceShort ? " short source" : " short item");
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.what;
    }
  }
}

TEST(ZlibInStream, GarbageIsRefusedAsAnInflateFailure) {
  const std::vector<rdr::U8> garbage = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  rdr::FdInStream source(-1);
  source.setBlock(garbage.data(), garbage.size());
  rdr::ZlibInStream zin;
  zin.setSource(&source, garbage.size());
  try {
    zin.readUInt8();
    FAIL() << "no exception";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "ZlibInStream: inflate failed");
  }
}

// A sink of a single byte that fails with something other than an rdr exception.
class FailingSink : public rdr::OutStream {
 public:
  FailingSink() {
    ptr = byte;
    end = byte + 1;
  }
  size_t length() override { return 0; }

 protected:
  size_t overrun(size_t, size_t) override { throw std::runtime_error("sink failed"); }

 private:
  rdr::U8 byte[1];
};

// Destroying the stream flushes what is buffered; a failing sink must not take the
// process down from the destructor.
TEST(ZlibOutStream, DestroyingItSwallowsAnyFailureOfItsSink) {
  FailingSink sink;
  {
    rdr::ZlibOutStream zout(&sink);
    zout.writeUInt32(0x01020304);
  }
  SUCCEED();
}
