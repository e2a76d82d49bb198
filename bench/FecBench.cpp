// Throughput of the FEC erasure code beside ISA-L on the same matrix and buffers, in MB/s
// of protected data (k data packets of L bytes per group): making r repair packets, and
// rebuilding one and r lost data packets. Ends with one ratio line per shape: ours over
// ISA-L's (above 1: faster). A small driver: ours and ISA-L's take turns, five rounds of
// about 16 ms each, and each prints its median round, so that a change of clock or load
// during the run (and the first shape's warm-up) falls on both alike.
#include <isa-l/erasure_code.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Sonvix/avqostransfer/wfec.h"
#include "bench/Percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

// Runs `work` (one group) until 16 ms passed; MB/s of k * L bytes per call.
double MegabytesPerSecond(const std::function<void()>& work, size_t groupBytes) {
  for (int i = 0; i < 3; ++i) work();
  size_t calls = 0;
  const auto start = Clock::now();
  auto now = start;
  while (now - start < std::chrono::milliseconds(16)) {
    for (int i = 0; i < 8; ++i) work();
    calls += 8;
    now = Clock::now();
  }
  const double seconds = std::chrono::duration<double>(now - start).count();
  return static_cast<double>(calls * groupBytes) / seconds / 1e6;
}

// Ours and the peer's in turns; the median MB/s of each into out[0] and out[1].
void Compare(const std::function<void()>& ours, const std::function<void()>& peer, size_t groupBytes, double* out) {
  std::vector<double> rounds[2];
  for (int i = 0; i < kRounds; ++i) {
    rounds[0].push_back(MegabytesPerSecond(ours, groupBytes));
    rounds[1].push_back(MegabytesPerSecond(peer, groupBytes));
  }
  out[0] = bench::Percentile(&rounds[0], 500);
  out[1] = bench::Percentile(&rounds[1], 500);
}

struct Shape {
  int k, r, size;
};

struct Result {
  double encode[2], decodeOne[2], decodeAll[2];  // ours, ISA-L
};

Result Measure(const Shape& s) {
  const int k = s.k, r = s.r, n = k + r, size = s.size;
  std::mt19937 rng(static_cast<unsigned>(k * 100 + r * 10 + size));
  std::unique_ptr<wfec_t, void (*)(wfec_t*)> code(wfec_new(k, n), wfec_free);
  std::vector<std::vector<uint8_t>> packets(n, std::vector<uint8_t>(size));
  for (int i = 0; i < k; ++i) {
    for (auto& b : packets[i]) b = static_cast<uint8_t>(rng());
  }
  std::vector<const uint8_t*> data(k);
  std::vector<uint8_t*> dataMutable(k), repairs(r);
  for (int i = 0; i < k; ++i) data[i] = dataMutable[i] = packets[i].data();
  for (int i = 0; i < r; ++i) repairs[i] = packets[k + i].data();
  const size_t groupBytes = static_cast<size_t>(k) * size;
  Result result{};

  // Encoding: r repair packets, in one call as the encoders make them.
  std::vector<uint8_t> tables(32 * k * r);
  ec_init_tables(k, r, const_cast<uint8_t*>(wfec_matrix(code.get())) + k * k, tables.data());
  Compare([&] { wfec_encode_repairs(code.get(), data.data(), repairs.data(), k, r, size); },
          [&] { ec_encode_data(size, k, r, tables.data(), dataMutable.data(), repairs.data()); }, groupBytes,
          result.encode);

  // Decoding: the first `lost` data packets replaced by repair packets.
  auto decode = [&](int lost, double* out) {
    std::vector<std::vector<uint8_t>> work(k, std::vector<uint8_t>(size));
    std::vector<uint8_t*> pkt(k);
    std::vector<int> index(k);
    const auto ours = [&] {
      for (int i = 0; i < k; ++i) {
        const int source = i < lost ? k + i : i;
        std::memcpy(work[i].data(), packets[source].data(), size);
        pkt[i] = work[i].data();
        index[i] = source;
      }
      wfec_decode(code.get(), pkt.data(), index.data(), size);
    };
    // ISA-L: invert the same decoding matrix, then make the lost packets from the rows.
    std::vector<uint8_t*> present(k), rebuilt(lost);
    std::vector<std::vector<uint8_t>> outputs(lost, std::vector<uint8_t>(size));
    std::vector<uint8_t> matrix(k * k), inverse(k * k), rows(lost * k), decodeTables(32 * k * lost);
    const auto peer = [&] {
      for (int i = 0; i < k; ++i) {
        const int source = i < lost ? k + i : i;
        std::memcpy(work[i].data(), packets[source].data(), size);
        present[i] = work[i].data();
        for (int j = 0; j < k; ++j) matrix[i * k + j] = wfec_matrix(code.get())[source * k + j];
      }
      gf_invert_matrix(matrix.data(), inverse.data(), k);
      std::memcpy(rows.data(), inverse.data(), lost * k);
      for (int i = 0; i < lost; ++i) rebuilt[i] = outputs[i].data();
      ec_init_tables(k, lost, rows.data(), decodeTables.data());
      ec_encode_data(size, k, lost, decodeTables.data(), present.data(), rebuilt.data());
    };
    Compare(ours, peer, groupBytes, out);
  };
  decode(1, result.decodeOne);
  decode(r, result.decodeAll);
  return result;
}

}  // namespace

int main() {
  std::vector<Shape> shapes;
  for (int size : {1000, 1400}) {
    for (int k : {4, 8, 11, 16}) {
      for (int r = 1; r <= 4; ++r) shapes.push_back({k, r, size});
    }
  }
  const char* const loops[] = {"table lookup", "SSSE3 shuffle", "AVX2 shuffle", "AVX-512 shuffle"};
  const int level = wfec_use_simd(wfec_simd_best());
  wfec_use_simd(level);
  std::printf("wfec byte loops: %s\n", loops[level]);
  std::printf("%-14s %10s %10s %10s %10s %10s %10s\n", "shape k,r,L", "enc ours", "enc isal", "dec1 ours", "dec1 isal",
              "decr ours", "decr isal");
  std::vector<Result> results;
  for (const Shape& s : shapes) {
    results.push_back(Measure(s));
    const Result& m = results.back();
    std::printf("%2d,%d,%-9d %10.0f %10.0f %10.0f %10.0f %10.0f %10.0f\n", s.k, s.r, s.size, m.encode[0],
                m.encode[1], m.decodeOne[0], m.decodeOne[1], m.decodeAll[0], m.decodeAll[1]);
  }
  std::printf("\nratio ours / ISA-L (MB/s of protected data)\n");
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Result& m = results[i];
    std::printf("ratio k=%d r=%d L=%d: encode %.3f, decode one %.3f, decode r %.3f\n", shapes[i].k, shapes[i].r,
                shapes[i].size, m.encode[0] / m.encode[1], m.decodeOne[0] / m.decodeOne[1],
                m.decodeAll[0] / m.decodeAll[1]);
  }
  return 0;
}
