// The erasure code against two independent implementations of the same field: ISA-L
// (its repair bytes from our matrix, its matrix inverse) and a Python reference
// written from the code's definition.
#include "Sonvix/avqostransfer/wfec.h"

#include <gtest/gtest.h>
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/qostool/QosPacketPrinter.h"

namespace {

using Buffers = std::vector<std::vector<uint8_t>>;

// Lets a unique_ptr release the code with wfec_free, also when a failed ASSERT returns early from
// a test.
struct CodeDeleter {
  void operator()(wfec_t* code) const { wfec_free(code); }
};
using Code = std::unique_ptr<wfec_t, CodeDeleter>;

// The generator is taken by reference and moves on, so successive calls give different data while
// a fixed seed keeps a run repeatable.
Buffers RandomData(std::mt19937& rng, int k, int size) {
  Buffers data(k, std::vector<uint8_t>(size));
  for (auto& packet : data) {
    for (auto& b : packet) b = static_cast<uint8_t>(rng());
  }
  return data;
}

// Element i is packet number i of the code: copies of the data for i below k, repairs from k up.
// Tests can therefore use a packet number directly as an index into the result.
Buffers EncodeAll(const wfec_t* code, const Buffers& data, int n, int size) {
  std::vector<const uint8_t*> pointers;
  for (const auto& packet : data) pointers.push_back(packet.data());
  Buffers out(n, std::vector<uint8_t>(size));
  for (int i = 0; i < n; ++i) wfec_encode(code, pointers.data(), out[i].data(), i, size);
  return out;
}

// Decodes the packets at `subset` (given in this order) and returns the k data packets.
bool Decode(const wfec_t* code, const Buffers& packets, const std::vector<int>& subset, int size, Buffers* out) {
  // wfec_decode rebuilds in the buffers it is given and works on the index array, so it gets
  // copies of both. The caller's packets and subset stay usable for the next decode.
  Buffers copies;
  for (int s : subset) copies.push_back(packets[s]);
  std::vector<uint8_t*> pointers;
  for (auto& packet : copies) pointers.push_back(packet.data());
  std::vector<int> index(subset);
  if (wfec_decode(code, pointers.data(), index.data(), size) != 0) return false;
  out->clear();
  // Read through pointers, in slot order, and not from copies: slot i has to lead to data packet i
  // whatever order the packets were given in.
  for (uint8_t* p : pointers) out->emplace_back(p, p + size);
  return true;
}

// The index array wfec_decode works on once every data packet is in place.
std::vector<int> InPlace(const std::vector<int>& subset, int k) {
  // A data packet goes to the slot of its own number, and the repairs fill the gaps, the last one
  // first. With k 4 and subset {5, 0, 6, 2}, slots 1 and 3 are free: slot 1 gets 6 and slot 3 gets
  // 5. The k members are distinct, so there are as many repairs as gaps and back() finds an entry
  // each time.
  std::vector<int> index(k, -1);
  std::vector<int> repairs;
  for (int s : subset) {
    if (s < k) index[s] = s;
    else repairs.push_back(s);
  }
  for (int& slot : index) {
    if (slot < 0) {
      slot = repairs.back();
      repairs.pop_back();
    }
  }
  return index;
}

}  // namespace

// Runs through all 65,536 products, zero included. The comparisons with ISA-L below mean something
// only if both sides compute in the same field.
TEST(Wfec, TheFieldIsIsaLsField) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(wfec_gf_mul(a, b), gf_mul(a, b)) << a << " * " << b;
    }
    // Zero has no inverse, so it is left out.
    if (a) {
      ASSERT_EQ(wfec_gf_inverse(a), gf_inv(a)) << a;
    }
  }
}

TEST(Wfec, RepairBytesEqualIsaLsEncodingWithTheSameMatrix) {
  std::mt19937 rng(46);
  const struct {
    int k, n, size;
  } shapes[] = {{1, 2, 100}, {4, 8, 1000}, {8, 12, 1400}, {11, 20, 333}, {16, 20, 1000}, {16, 32, 17}, {30, 40, 64}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(std::to_string(s.k) + "," + std::to_string(s.n));
    Code code(wfec_new(s.k, s.n));
    ASSERT_NE(code, nullptr);
    const Buffers data = RandomData(rng, s.k, s.size);
    const Buffers ours = EncodeAll(code.get(), data, s.n, s.size);
    const int rows = s.n - s.k;
    // ISA-L expands each matrix coefficient into a 32-byte table, and there are k coefficients per
    // repair row.
    std::vector<uint8_t> tables(32 * s.k * rows);
    // The matrix has n rows of k bytes, and the first k rows stand for the data packets. For k 4
    // and n 8 the repair rows are bytes 16 to 31.
    std::vector<uint8_t> matrix(wfec_matrix(code.get()) + s.k * s.k, wfec_matrix(code.get()) + s.n * s.k);
    ec_init_tables(s.k, rows, matrix.data(), tables.data());
    Buffers theirs(rows, std::vector<uint8_t>(s.size));
    std::vector<uint8_t*> in, out;
    // ec_encode_data takes its sources as non-const pointers although it only reads them.
    for (auto& packet : const_cast<Buffers&>(data)) in.push_back(packet.data());
    for (auto& packet : theirs) out.push_back(packet.data());
    ec_encode_data(s.size, s.k, rows, tables.data(), in.data(), out.data());
    // ISA-L numbers its outputs from the first repair row, so its row r is our packet k + r.
    for (int r = 0; r < rows; ++r) EXPECT_EQ(ours[s.k + r], theirs[r]) << "repair " << s.k + r;
    for (int i = 0; i < s.k; ++i) EXPECT_EQ(ours[i], data[i]);
  }
}

TEST(Wfec, EveryKSubsetOfAn8Of12CodeDecodesWithIsaLsInverse) {
  std::mt19937 rng(8);
  const int k = 8, n = 12, size = 200;
  Code code(wfec_new(k, n));
  ASSERT_NE(code, nullptr);
  const Buffers data = RandomData(rng, k, size);
  const Buffers packets = EncodeAll(code.get(), data, n, size);
  int subsets = 0;
  for (int bits = 0; bits < (1 << n); ++bits) {
    // Of the 4,096 masks only those with exactly 8 bits set name a usable subset. There are 495 of
    // them, 12 choose 8, which the count at the end confirms.
    if (__builtin_popcount(bits) != k) continue;
    ++subsets;
    std::vector<int> subset;
    for (int i = 0; i < n; ++i) {
      if (bits & (1 << i)) subset.push_back(i);
    }
    // The packets are handed over in a random order, as decoding must not depend on it.
    std::shuffle(subset.begin(), subset.end(), rng);
    Buffers rebuilt;
    ASSERT_TRUE(Decode(code.get(), packets, subset, size, &rebuilt)) << bits;
    ASSERT_EQ(rebuilt, data) << bits;

    // The inverse the decoder used is ISA-L's inverse of the same matrix.
    const std::vector<int> index = InPlace(subset, k);
    std::vector<uint8_t> ours(k * k), matrix(k * k), theirs(k * k);
    ASSERT_EQ(wfec_decoding_inverse(code.get(), index.data(), ours.data()), 0);
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j < k; ++j) {
        // The matrix that turns the data into the packets held: a slot with its own data packet
        // has a unit row, and a slot with a repair has that repair's row of the code. Its inverse
        // leads from the packets back to the data.
        matrix[i * k + j] = index[i] < k ? (i == j) : wfec_matrix(code.get())[index[i] * k + j];
      }
    }
    // gf_invert_matrix alters its input, so matrix is built anew for each subset. A result of 0
    // means the matrix could be inverted.
    ASSERT_EQ(gf_invert_matrix(matrix.data(), theirs.data(), k), 0);
    ASSERT_EQ(ours, theirs) << bits;
  }
  EXPECT_EQ(subsets, 495);
}

TEST(Wfec, RandomSubsetsOfLargerShapesDecode) {
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    const int k = 1 + static_cast<int>(rng() % 64);
    // Adds 0 to 63 repairs, so a code with n equal to k can come up too. The 257 - k term would
    // keep n at 256 or below for larger k.
    const int n = k + static_cast<int>(rng() % std::min(64, 257 - k));
    const int size = 1 + static_cast<int>(rng() % 300);
    Code code(wfec_new(k, n));
    ASSERT_NE(code, nullptr) << k << "," << n;
    const Buffers data = RandomData(rng, k, size);
    const Buffers packets = EncodeAll(code.get(), data, n, size);
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    // The first k of a shuffled list are a random subset in random order.
    std::vector<int> subset(all.begin(), all.begin() + k);
    Buffers rebuilt;
    ASSERT_TRUE(Decode(code.get(), packets, subset, size, &rebuilt)) << k << "," << n;
    ASSERT_EQ(rebuilt, data) << k << "," << n;
  }
}

TEST(Wfec, EdgeShapesAndBadInputs) {
  std::mt19937 rng(1);
  Code one(wfec_new(1, 5));
  const Buffers single = RandomData(rng, 1, 50);
  // With a single data packet each repair is a plain copy of it.
  for (const auto& packet : EncodeAll(one.get(), single, 5, 50)) EXPECT_EQ(packet, single[0]);

  Code square(wfec_new(4, 4));
  const Buffers data = RandomData(rng, 4, 32);
  std::vector<const uint8_t*> pointers;
  for (const auto& packet : data) pointers.push_back(packet.data());
  std::vector<uint8_t> dst(32, 0xAB);
  // Packets 0 to 3 are all a 4 of 4 code has. Asking for packet 4 must leave the output as it was.
  wfec_encode(square.get(), pointers.data(), dst.data(), 4, 32);
  EXPECT_EQ(dst, std::vector<uint8_t>(32, 0xAB));

  Code code(wfec_new(4, 8));
  const Buffers packets = EncodeAll(code.get(), data, 8, 32);
  Buffers rebuilt;
  EXPECT_TRUE(Decode(code.get(), packets, {3, 1, 0, 2}, 32, &rebuilt));  // only reordered
  EXPECT_EQ(rebuilt, data);
  EXPECT_FALSE(Decode(code.get(), packets, {1, 1, 5, 6}, 32, &rebuilt));  // two claim index 1
  std::vector<uint8_t*> raw;
  Buffers copies = {packets[0], packets[1], packets[2], packets[5]};
  for (auto& p : copies) raw.push_back(p.data());
  // Valid packet numbers here are 0 to 7, so 8 is the first one past the end. The buffers do not
  // matter, since the index alone has to be refused.
  int badIndex[] = {0, 1, 2, 8};
  EXPECT_EQ(wfec_decode(code.get(), raw.data(), badIndex, 32), 1);
  int negative[] = {0, 1, -1, 5};
  EXPECT_EQ(wfec_decode(code.get(), raw.data(), negative, 32), 1);

  // A code needs 1 <= k <= n <= 256. Each call breaks one or more of these bounds, and the 256 of
  // 256 code below sits right on the upper one.
  EXPECT_EQ(wfec_new(5, 4), nullptr);
  EXPECT_EQ(wfec_new(257, 257), nullptr);
  EXPECT_EQ(wfec_new(4, 257), nullptr);
  EXPECT_EQ(wfec_new(0, 4), nullptr);
  Code largest(wfec_new(256, 256));
  EXPECT_NE(largest, nullptr);
  // Freeing a null code is allowed; the deleter would never show this, because unique_ptr does not
  // call it for null.
  wfec_free(nullptr);
}

TEST(Wfec, PacketsMatchAPythonReferenceByteForByteAndDecodeOnEitherSide) {
  if (testsupport::Shell("test -x /usr/bin/python3") != 0) GTEST_SKIP() << "python3 is not installed";
  std::mt19937 rng(1116);
  const int size = 24;
  std::ostringstream input;
  struct Shape {
    int k, n;
    Buffers data, packets;
    std::vector<int> subset;
  };
  // Holds all 392 shapes until the answers arrive, so that one Python process can handle them in a
  // single run.
  std::vector<Shape> shapes;
  for (int k = 1; k <= 16; ++k) {
    for (int n = k; n <= 32; ++n) {
      Shape s{k, n, RandomData(rng, k, size), {}, {}};
      Code code(wfec_new(k, n));
      ASSERT_NE(code, nullptr);
      s.packets = EncodeAll(code.get(), s.data, n, size);
      std::vector<int> all(n);
      std::iota(all.begin(), all.end(), 0);
      std::shuffle(all.begin(), all.end(), rng);
      s.subset.assign(all.begin(), all.begin() + k);
      // One line per shape: k and n, the subset to decode, the k data packets, then our n packets,
      // all packets in hex. The answer must have its lines in the same order.
      input << k << " " << n << " ";
      for (int i = 0; i < k; ++i) input << (i ? "," : "") << s.subset[i];
      for (const auto& p : s.data) input << " " << qostool::Hex(p.data(), size);
      for (const auto& p : s.packets) input << " " << qostool::Hex(p.data(), size);
      input << "\n";
      shapes.push_back(std::move(s));
    }
  }
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in.txt", input.str());
  const std::string output = testsupport::ShellOutput("timeout 120 /usr/bin/python3 " CORVA_TEST_SOURCE "/wfec_reference.py < " +
                                                      dir / "in.txt");
  std::istringstream lines(output);
  std::string line;
  size_t checked = 0;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.k) + "," + std::to_string(s.n));
    // A Python run that fails or hits the time limit gives too few lines, and the test fails here.
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    Buffers theirs;
    std::string hex;
    while (fields >> hex) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(qostool::ParseHex(hex, &bytes));
      theirs.push_back(bytes);
    }
    // An answer has the n packets Python encoded, followed by the k it rebuilt. The count is
    // checked first because the loops below index into it.
    ASSERT_EQ(theirs.size(), static_cast<size_t>(s.n + s.k));
    for (int i = 0; i < s.n; ++i) ASSERT_EQ(theirs[i], s.packets[i]) << "packet " << i;
    // Python rebuilt our packets; we rebuild Python's.
    for (int i = 0; i < s.k; ++i) ASSERT_EQ(theirs[s.n + i], s.data[i]) << "rebuilt by python " << i;
    Code code(wfec_new(s.k, s.n));
    Buffers rebuilt;
    ASSERT_TRUE(Decode(code.get(), Buffers(theirs.begin(), theirs.begin() + s.n), s.subset, size, &rebuilt));
    ASSERT_EQ(rebuilt, s.data);
    ++checked;
  }
  // Guards against a run in which fewer shapes were compared than were sent.
  EXPECT_EQ(checked, shapes.size());
}

// The shuffle paths give what the table path gives, for lengths around their block
// sizes and unaligned buffers, in encoding and in decoding.
TEST(Wfec, ShufflePathsEqualTheTablePath) {
  std::mt19937 rng(46);
  const int best = wfec_simd_best();
  struct Shape {
    int k, n;
  };
  for (const Shape shape : {Shape{1, 3}, Shape{4, 8}, Shape{11, 22}, Shape{16, 32}, Shape{200, 256}}) {
    Code code(wfec_new(shape.k, shape.n));
    ASSERT_TRUE(code);
    for (int size : {1, 15, 16, 17, 31, 33, 63, 64, 65, 100, 1000, 1399, 1400}) {
      SCOPED_TRACE(std::to_string(shape.k) + "," + std::to_string(shape.n) + " size " + std::to_string(size));
      // One spare byte in front: the packets start off any alignment.
      Buffers data = RandomData(rng, shape.k, size + 1);
      std::vector<const uint8_t*> pointers;
      for (const auto& packet : data) pointers.push_back(packet.data() + 1);
      std::vector<Buffers> encoded, decoded;
      // wfec_use_simd returns the level in force before the call. It is kept and put back after
      // the loop, since the setting outlives this test.
      const int previous = wfec_use_simd(best);
      for (int level = WFEC_SIMD_NONE; level <= best; ++level) {
        wfec_use_simd(level);
        Buffers out(shape.n, std::vector<uint8_t>(size));
        for (int i = 0; i < shape.n; ++i) wfec_encode(code.get(), pointers.data(), out[i].data(), i, size);
        encoded.push_back(out);
        // The last k packets: as many repairs as there are, the rest data.
        std::vector<int> subset;
        // Packets n - k to n - 1. For 4 of 8 these are four repairs and no data; for 200 of 256
        // they are 144 data packets and 56 repairs.
        for (int i = shape.n - shape.k; i < shape.n; ++i) subset.push_back(i);
        Buffers rebuilt;
        ASSERT_TRUE(Decode(code.get(), out, subset, size, &rebuilt));
        decoded.push_back(rebuilt);
      }
      wfec_use_simd(previous);
      // Element 0 comes from the table loops, as the levels start at WFEC_SIMD_NONE.
      for (size_t level = 1; level < encoded.size(); ++level) {
        EXPECT_EQ(encoded[level], encoded[0]) << "level " << level;
        EXPECT_EQ(decoded[level], decoded[0]) << "level " << level;
      }
      // The levels could agree on the same wrong bytes, so the table result is also compared with
      // the source, past its spare byte.
      for (int i = 0; i < shape.k; ++i) {
        EXPECT_TRUE(std::equal(decoded[0][i].begin(), decoded[0][i].end(), data[i].begin() + 1)) << i;
      }
    }
  }
}

namespace {

// The encoders' shapes: k 4..16 with 1..4 repairs.
struct EncoderShape {
  int k, r;
};
// Sixteen shapes, from 4 data packets with 1 repair to 16 with 4, shared by the two tests below.
std::vector<EncoderShape> EncoderShapes() {
  std::vector<EncoderShape> shapes;
  for (int k : {4, 8, 11, 16}) {
    for (int r = 1; r <= 4; ++r) shapes.push_back({k, r});
  }
  return shapes;
}

}  // namespace

// Several repair rows made in one pass give, on every byte loop, the bytes the table loop
// makes one row at a time: units of 1,000 and 1,400 bytes and lengths that end off the
// vector widths.
TEST(Wfec, RepairsMadeTogetherEqualTheTableLoopRowByRow) {
  std::mt19937 rng(47);
  const int best = wfec_simd_best();
  const int previous = wfec_use_simd(best);
  std::vector<EncoderShape> shapes = EncoderShapes();
  shapes.push_back({16, 7});  // more rows than one pass makes
  shapes.push_back({3, 16});
  for (const EncoderShape shape : shapes) {
    const int n = shape.k + shape.r;
    Code code(wfec_new(shape.k, n));
    ASSERT_TRUE(code);
    for (int size : {1000, 1400, 1, 15, 16, 17, 31, 33, 63, 65, 97, 1399}) {
      SCOPED_TRACE(std::to_string(shape.k) + "," + std::to_string(shape.r) + " size " + std::to_string(size));
      Buffers data = RandomData(rng, shape.k, size + 1);
      std::vector<const uint8_t*> pointers;
      for (const auto& packet : data) pointers.push_back(packet.data() + 1);
      // The expected rows are made one at a time on the table loops before any other level is
      // chosen.
      wfec_use_simd(WFEC_SIMD_NONE);
      Buffers expected(shape.r, std::vector<uint8_t>(size));
      for (int j = 0; j < shape.r; ++j) wfec_encode(code.get(), pointers.data(), expected[j].data(), shape.k + j, size);
      for (int level = WFEC_SIMD_NONE; level <= best; ++level) {
        wfec_use_simd(level);
        // Guard bytes around every output catch a write past its end.
        Buffers out(shape.r, std::vector<uint8_t>(size + 2, 0xEE));
        std::vector<uint8_t*> dst;
        // Skipping the front guard byte also puts the outputs off alignment, like the sources.
        for (auto& packet : out) dst.push_back(packet.data() + 1);
        wfec_encode_repairs(code.get(), pointers.data(), dst.data(), shape.k, shape.r, size);
        for (int j = 0; j < shape.r; ++j) {
          EXPECT_EQ(std::vector<uint8_t>(out[j].begin() + 1, out[j].end() - 1), expected[j])
              << "level " << level << " repair " << j;
          EXPECT_EQ(out[j].front(), 0xEE);
          EXPECT_EQ(out[j].back(), 0xEE);
        }
        // A later start, and a count past n, make only the rows that exist.
        if (shape.r >= 2) {
          std::vector<uint8_t> tail(size, 0), spare(size, 0x77);
          uint8_t* two[2] = {tail.data(), spare.data()};
          // Starting at the last packet, n - 1, a count of 2 also asks for packet n, which does
          // not exist. The first output gets the last repair and the second keeps its 0x77 fill.
          wfec_encode_repairs(code.get(), pointers.data(), two, n - 1, 2, size);
          EXPECT_EQ(tail, expected[shape.r - 1]) << "level " << level;
          EXPECT_EQ(spare, std::vector<uint8_t>(size, 0x77)) << "level " << level;
        }
      }
    }
  }
  wfec_use_simd(previous);
}

// Every shape of the encoders rebuilds its data from any k of its n packets, on every
// byte loop (all subsets for 1,000-byte units on the best loop, a sample on every loop).
TEST(Wfec, AnyKOfTheEncodersShapesRebuildsTheData) {
  std::mt19937 rng(48);
  const int best = wfec_simd_best();
  const int previous = wfec_use_simd(best);
  for (const EncoderShape shape : EncoderShapes()) {
    const int n = shape.k + shape.r;
    Code code(wfec_new(shape.k, n));
    ASSERT_TRUE(code);
    for (int size : {1000, 1400}) {
      const Buffers data = RandomData(rng, shape.k, size);
      const Buffers packets = EncodeAll(code.get(), data, n, size);
      // Subsets as masks of n bits with k set, in order.
      std::vector<int> mask(n, 0);
      // next_permutation visits every arrangement only from the sorted one, so the r zeros come
      // first. For k 4 and r 1 it starts at 0 1 1 1 1 and yields five masks.
      std::fill(mask.begin() + shape.r, mask.end(), 1);
      int checked = 0;
      int number = 0;
      do {
        // Takes masks 0, 8, 16 and so on, so even a shape with five masks has one sample.
        const bool sampled = number++ % 8 == 0;
        // In a do-while loop, continue still evaluates the condition, so the mask moves on.
        if (size != 1000 && !sampled) continue;
        std::vector<int> subset;
        for (int i = 0; i < n; ++i) {
          if (mask[i]) subset.push_back(i);
        }
        std::shuffle(subset.begin(), subset.end(), rng);
        // A sampled mask runs on every level from the table loops up; any other runs on the best
        // level alone.
        for (int level = sampled ? WFEC_SIMD_NONE : best; level <= best; ++level) {
          wfec_use_simd(level);
          Buffers rebuilt;
          ASSERT_TRUE(Decode(code.get(), packets, subset, size, &rebuilt)) << shape.k << "," << shape.r;
          ASSERT_EQ(rebuilt, data) << shape.k << "," << shape.r << " size " << size << " level " << level;
        }
        ++checked;
      } while (std::next_permutation(mask.begin(), mask.end()));
      EXPECT_GT(checked, 0);
    }
  }
  wfec_use_simd(previous);
}

// CORVA_WFEC_SIMD=none starts the process on the table loops (a second CTest entry runs
// this suite so); unset, on the processor's best.
TEST(Wfec, TheSettingChoosesTheStartingByteLoops) {
  Code code(wfec_new(4, 6));  // builds the tables and reads the setting
  ASSERT_TRUE(code);
  const char* setting = std::getenv("CORVA_WFEC_SIMD");
  // The level in force can only be read by setting another, so this sets the best, notes what it
  // replaced and puts it back. The answer is the starting level only because the tests before this
  // one restore theirs.
  const int current = wfec_use_simd(wfec_simd_best());
  wfec_use_simd(current);
  // Other values of the setting are not checked.
  if (setting != nullptr && std::string(setting) == "none") {
    EXPECT_EQ(current, WFEC_SIMD_NONE);
  } else if (setting == nullptr) {
    EXPECT_EQ(current, wfec_simd_best());
  }
}

// One code object serves encoders and decoders on several threads at once: its matrix
// and nibble tables are only read after wfec_new, and each thread's repairs and
// rebuilt packets equal those made alone.
TEST(WfecThreads, OneCodeEncodesAndDecodesOnSeveralThreadsAtOnce) {
  constexpr int k = 8, r = 4, n = k + r, size = 1400;
  Code code(wfec_new(k, n));
  ASSERT_TRUE(code);
  std::mt19937 rng(49);
  std::vector<Buffers> data;
  std::vector<Buffers> alone;
  for (int t = 0; t < 4; ++t) {
    data.push_back(RandomData(rng, k, size));
    alone.push_back(EncodeAll(code.get(), data[t], n, size));
  }
  // One counter per thread. Each thread writes only its own element and the vector is not resized,
  // so no lock is needed; the counters are read after the joins.
  std::vector<int> right(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined before the function ends.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const Buffers packets = EncodeAll(code.get(), data[t], n, size);
        // Data packets 0 .. r-1 lost: the repairs stand in for them.
        std::vector<int> subset;
        // Packets 4 to 11: four data packets and four repairs, exactly the k that decoding needs.
        for (int i = r; i < n; ++i) subset.push_back(i);
        Buffers rebuilt;
        // A round counts only if the repairs match those made alone and the data comes back, so
        // one bad round leaves a thread below 20.
        if (packets == alone[t] && Decode(code.get(), packets, subset, size, &rebuilt) && rebuilt == data[t]) {
          ++right[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(right, std::vector<int>(4, 20));
}
