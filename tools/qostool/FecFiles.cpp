/*
 * Cuts a file into groups of k packets, writes the n coded packets of each group as separate
 * files, and rebuilds the file from the packets that remain. The info file carries k, n, size and
 * the byte count to the decoder, which takes its parameters from nowhere else. Both directions
 * must agree on PacketPath and on how the group count is rounded. A failure returns 1 and leaves
 * files already written in place.
 */
#include "tools/qostool/FecFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/wfec.h"

namespace qostool {

namespace {

// Group 3, index 7 gives "/g000003.p07". The widths are minimums, so larger numbers lengthen the
// name and are not cut.
std::string PacketPath(const std::string& dir, size_t group, int index) {
  char name[64];
  std::snprintf(name, sizeof(name), "/g%06zu.p%02d", group, index);
  return dir + name;
}

struct CodeFree {
  void operator()(wfec_t* code) const { wfec_free(code); }
};

}  // namespace

int FecEncodeFile(int k, int n, int size, const std::string& in, const std::string& dir) {
  std::unique_ptr<wfec_t, CodeFree> code(wfec_new(k, n));
  // A size of 0 would also make groupBytes 0, the divisor below.
  if (!code || size < 1) {
    std::fprintf(stderr, "qostool: no code for k %d, n %d, size %d\n", k, n, size);
    return 1;
  }
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "qostool: cannot read %s\n", in.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  std::ofstream info(dir + "/info");
  info << k << " " << n << " " << size << " " << bytes.size() << "\n";
  if (!info) {
    std::fprintf(stderr, "qostool: cannot write %s/info\n", dir.c_str());
    return 1;
  }
  const size_t groupBytes = static_cast<size_t>(k) * size;
  // Rounds up: with k 4 and size 100 a group is 400 bytes, so 1000 bytes give 1399 / 400 = 3
  // groups. An empty input gives 0 groups and leaves just the info file.
  const size_t groups = (bytes.size() + groupBytes - 1) / groupBytes;
  std::vector<std::vector<uint8_t>> data(k, std::vector<uint8_t>(size));
  std::vector<const uint8_t*> pointers(k);
  std::vector<uint8_t> packet(size);
  for (size_t g = 0; g < groups; ++g) {
    for (int i = 0; i < k; ++i) {
      std::fill(data[i].begin(), data[i].end(), 0);  // the last group is zero-padded
      const size_t start = g * groupBytes + static_cast<size_t>(i) * size;
      // start may lie at or past the end of the input, and the packet then stays all zeros.
      for (size_t b = 0; b < static_cast<size_t>(size) && start + b < bytes.size(); ++b) data[i][b] = bytes[start + b];
      pointers[i] = data[i].data();
    }
    for (int index = 0; index < n; ++index) {
      wfec_encode(code.get(), pointers.data(), packet.data(), index, size);
      std::ofstream out(PacketPath(dir, g, index), std::ios::binary);
      out.write(reinterpret_cast<const char*>(packet.data()), size);
      if (!out) {
        std::fprintf(stderr, "qostool: cannot write %s\n", PacketPath(dir, g, index).c_str());
        return 1;
      }
    }
  }
  std::printf("%zu bytes: %zu groups of %d data and %d repair packets of %d bytes in %s\n", bytes.size(), groups, k,
              n - k, size, dir.c_str());
  return 0;
}

int FecDecodeFile(const std::string& dir, const std::string& out) {
  std::ifstream info(dir + "/info");
  int k = 0, n = 0, size = 0;
  size_t length = 0;
  if (!(info >> k >> n >> size >> length)) {
    std::fprintf(stderr, "qostool: cannot read %s/info\n", dir.c_str());
    return 1;
  }
  std::unique_ptr<wfec_t, CodeFree> code(wfec_new(k, n));
  if (!code || size < 1) {
    std::fprintf(stderr, "qostool: no code for k %d, n %d, size %d\n", k, n, size);
    return 1;
  }
  const size_t groupBytes = static_cast<size_t>(k) * size;
  const size_t groups = (length + groupBytes - 1) / groupBytes;
  std::vector<uint8_t> file;
  size_t rebuilt = 0;
  for (size_t g = 0; g < groups; ++g) {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int> index;
    // Indexes are tried in ascending order and the search stops at k packets, so repairs are read
    // only when data packets are missing.
    for (int i = 0; i < n && static_cast<int>(packets.size()) < k; ++i) {
      std::ifstream in(PacketPath(dir, g, i), std::ios::binary);
      if (!in) continue;
      std::vector<uint8_t> packet(size);
      in.read(reinterpret_cast<char*>(packet.data()), size);
      // A truncated packet file counts as lost.
      if (in.gcount() != size) continue;
      packets.push_back(std::move(packet));
      index.push_back(i);
      // With k 4 and packet 1 missing, packets 0, 2, 3 and 4 are taken and this counts one.
      if (i >= k) ++rebuilt;
    }
    if (static_cast<int>(packets.size()) < k) {
      std::fprintf(stderr, "qostool: group %zu has %zu of the %d packets it needs\n", g, packets.size(), k);
      return 1;
    }
    std::vector<uint8_t*> pointers;
    for (auto& packet : packets) pointers.push_back(packet.data());
    if (wfec_decode(code.get(), pointers.data(), index.data(), size) != 0) {
      std::fprintf(stderr, "qostool: group %zu does not decode\n", g);
      return 1;
    }
    // Appends the buffers in pointer order, relying on the decode to leave the data packets there
    // in file order.
    for (uint8_t* p : pointers) file.insert(file.end(), p, p + size);
  }
  // Cuts the zero padding: three groups of 400 bytes go from 1200 back to 1000.
  file.resize(length);
  std::ofstream output(out, std::ios::binary);
  output.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!output) {
    std::fprintf(stderr, "qostool: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%zu bytes from %zu groups, %zu packets rebuilt from repairs\n", length, groups, rebuilt);
  return 0;
}

}  // namespace qostool
