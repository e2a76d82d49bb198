// Reports built by the recorder, checked by an independent decoder: each body goes
// behind an RTCP transport-wide feedback header into a capture (text2pcap), and tshark
// decodes it. The decoded base, count, reference time, feedback count, statuses and
// deltas must be what the recorder was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/congestionController/TransportFeedback.h"
#include "Sonvix/congestionController/TransportFeedbackProxy.h"
#include "tests/support/TempDir.h"

using bitrate_controller::TransportFeedback;
using bitrate_controller::TransportFeedbackProxy;

namespace {

// One "Recv Delta" line of tshark's text. The ms value is already scaled by tshark, where one tick
// on the wire is 0.25 ms.
struct DecodedDelta {
  std::string kind;  // "Small", "Large" or "Negative"
  uint16_t sequence;
  double ms;
};

// A field keeps its default when tshark prints no matching line. For the counts and the base, -1
// marks that case; a reference time of -1 is a real value, as the "two bit" case below shows.
struct DecodedReport {
  int baseSequence = -1;
  int statusCount = -1;
  int referenceTime = 0;
  int feedbackCount = -1;
  std::vector<uint16_t> chunks;
  std::vector<DecodedDelta> deltas;
};

bool HaveTshark() { return testsupport::Shell("command -v tshark >/dev/null && command -v text2pcap >/dev/null") == 0; }

// Decodes each body (a multiple of 4 bytes) as one RTCP packet of its own frame.
std::vector<DecodedReport> DecodeWithTshark(const std::vector<std::vector<uint8_t>>& bodies) {
  testsupport::TempDir dir;
  std::string hex;
  for (const auto& body : bodies) {
    // 0x8F is RTCP version 2 with format 15, and 0xCD is type 205, transport-layer feedback. The
    // length field counts 32-bit words minus one: a 40-byte body makes 44 bytes, 11 words, so 10
    // is written. Its high byte is fixed at 0, so a body may not exceed 1020 bytes.
    std::vector<uint8_t> packet = {0x8F, 0xCD, 0, static_cast<uint8_t>((4 + body.size()) / 4 - 1)};
    packet.insert(packet.end(), body.begin(), body.end());
    // Offsets restart at 000000 for each body, which is how text2pcap knows that a new frame
    // begins.
    for (size_t offset = 0; offset < packet.size(); offset += 16) {
      char line[32];
      std::snprintf(line, sizeof(line), "%06zx", offset);
      hex += line;
      for (size_t i = offset; i < packet.size() && i < offset + 16; ++i) {
        std::snprintf(line, sizeof(line), " %02x", packet[i]);
        hex += line;
      }
      hex += "\n";
    }
  }
  testsupport::WriteFile(dir / "in.txt", hex);
  const std::string pcap = dir / "out.pcap";
  // The dummy UDP header's destination port, 40001, is the one the tshark call maps to RTCP, so
  // the two must change together. This has to be an EXPECT, since ASSERT macros need a function
  // returning void; callers compare the number of reports before indexing.
  EXPECT_EQ(testsupport::Shell("timeout 60 text2pcap -q -u 40000,40001 " + dir / "in.txt" + " " + pcap), 0);
  const std::string text =
      testsupport::ShellOutput("timeout 60 tshark -n -r " + pcap + " -d udp.port==40001,rtcp -V 2>/dev/null");

  std::vector<DecodedReport> reports;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string body = line.substr(first);
    int a = 0;
    unsigned bits = 0, value = 0;
    char kind[16] = {};
    double ms = 0;
    // Tested on the unstripped line: only the unindented heading of a frame opens a report, while
    // nested lines such as "Frame Number" are indented and pass by.
    if (line.rfind("Frame ", 0) == 0) {
      reports.emplace_back();
    } else if (reports.empty()) {
      continue;
    } else if (std::sscanf(body.c_str(), "Base Sequence Number: %d", &a) == 1) {
      reports.back().baseSequence = a;
    } else if (std::sscanf(body.c_str(), "Packet Status Count: %d", &a) == 1) {
      reports.back().statusCount = a;
    } else if (std::sscanf(body.c_str(), "Reference Time: %d", &a) == 1) {
      reports.back().referenceTime = a;
    } else if (std::sscanf(body.c_str(), "Feedback Packets Count: %d", &a) == 1) {
      reports.back().feedbackCount = a;
    } else if (std::sscanf(body.c_str(), "Packet Chunk: %u (0x%x)", &value, &bits) == 2) {
      reports.back().chunks.push_back(static_cast<uint16_t>(bits));
    } else if (std::sscanf(body.c_str(), "Recv Delta: 0x%x %15s Delta: [seq: %u] %lf ms", &bits, kind, &value, &ms) == 4) {
      // All four conversions must succeed for the line to count. The width of 15 leaves room for
      // the terminator in kind, and the raw hex value is dropped in favour of the milliseconds.
      reports.back().deltas.push_back({kind, static_cast<uint16_t>(value), ms});
    }
  }
  return reports;
}

// One report body written at position 4 of a buffer (behind the room an RTCP header takes).
std::vector<uint8_t> BuildBody(TransportFeedbackProxy& proxy, bool* built) {
  // The position goes in as 4 and comes back as the end of the written data, so the returned slice
  // holds the body without the header room.
  std::vector<uint8_t> buffer(4096);
  uint32_t position = 4;
  *built = proxy.BuildFeedbackPacket(buffer.data(), &position, static_cast<uint32_t>(buffer.size()));
  return std::vector<uint8_t>(buffer.begin() + 4, buffer.begin() + position);
}

}  // namespace

TEST(TransportFeedbackTshark, RecordedArrivalsDecodeToWhatTheRecorderWasGiven) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark and text2pcap are installed by scripts/install-deps.sh";
  // A fixed seed with plain modulo draws gives the same streams on each run, so a failure can be
  // repeated.
  std::mt19937 rng(45);
  struct Stream {
    // The second stream crosses the sequence wrap: 65500 plus 119 ends at 83.
    uint16_t firstSequence;
    int packets;
    int lossPercent;
    int jitterMs;  // arrival order may differ from sequence order by this much
  } streams[] = {{0, 60, 0, 0}, {65500, 120, 10, 3}, {40000, 80, 30, 40}, {1234, 200, 5, 200}};

  std::vector<std::vector<uint8_t>> bodies;
  std::vector<std::map<uint16_t, int64_t>> given;  // per report: sequence -> arrival ms
  std::vector<int> firstOfReport;
  for (const Stream& stream : streams) {
    TransportFeedbackProxy proxy;
    std::map<uint16_t, int64_t> arrivals;
    int64_t clock = 10000 + rng() % 100000;
    for (int i = 0; i < stream.packets; ++i) {
      clock += 1 + rng() % 5;
      // A lost packet has already advanced the clock, so it leaves a gap in time as well as in
      // sequence.
      if (static_cast<int>(rng() % 100) < stream.lossPercent) continue;
      // The test for zero avoids a modulo by zero. A jitter of 3 adds 0 to 2 ms; larger values can
      // make a later sequence arrive earlier, which yields negative deltas.
      const int64_t arrival = clock + (stream.jitterMs ? static_cast<int64_t>(rng() % stream.jitterMs) : 0);
      const auto sequence = static_cast<uint16_t>(stream.firstSequence + i);
      proxy.OnPacketArrival(sequence, arrival);
      arrivals[sequence] = arrival;
    }
    bool built = false;
    auto body = BuildBody(proxy, &built);
    ASSERT_TRUE(built);
    bodies.push_back(body);
    given.push_back(arrivals);
  }

  const auto reports = DecodeWithTshark(bodies);
  ASSERT_EQ(reports.size(), bodies.size());
  for (size_t r = 0; r < reports.size(); ++r) {
    SCOPED_TRACE("report " + std::to_string(r));
    const DecodedReport& report = reports[r];
    const auto& arrivals = given[r];
    // The sequences a report covers run from the first recorded one; with wrap-around
    // the map's order is not the stream's, so walk the stream's own order.
    const uint16_t first = streams[r].firstSequence;
    // This search and the one for the last sequence end only if the stream has at least one
    // arrival.
    uint16_t firstReceived = first;
    while (!arrivals.count(firstReceived)) ++firstReceived;
    EXPECT_EQ(report.baseSequence, firstReceived);
    uint16_t last = static_cast<uint16_t>(first + streams[r].packets - 1);
    while (!arrivals.count(last)) --last;
    // The cast undoes the wrap: from 65500 to 83 the int result is -65416, which becomes 120.
    EXPECT_EQ(report.statusCount, static_cast<uint16_t>(last - firstReceived + 1));
    // Each stream has its own proxy, which has built just one report.
    EXPECT_EQ(report.feedbackCount, 0);
    // The reference time counts whole 64 ms units. An arrival at 10100 ms gives 157, or 10048 ms,
    // and the first delta carries the remaining 52 ms.
    EXPECT_EQ(report.referenceTime, arrivals.at(firstReceived) * 1000 / 64000);

    // Every received sequence is reported, each arrival rebuilt from the deltas.
    double clockMs = report.referenceTime * 64.0;
    std::vector<uint16_t> reported;
    for (const DecodedDelta& d : report.deltas) {
      clockMs += d.ms;
      reported.push_back(d.sequence);
      ASSERT_TRUE(arrivals.count(d.sequence)) << d.sequence;
      // Quarter milliseconds are exact in binary, so the running sum gathers no rounding error.
      EXPECT_DOUBLE_EQ(clockMs, static_cast<double>(arrivals.at(d.sequence))) << d.sequence;
      const double ticks = d.ms * 4;
      // A small delta is one unsigned byte, 0 to 255 ticks or up to 63.75 ms. So 52 ms (208 ticks)
      // is "Small", 70 ms (280) is "Large" and -3 ms (-12) is "Negative".
      EXPECT_EQ(d.kind, ticks >= 0 && ticks <= 255 ? "Small" : (ticks < 0 ? "Negative" : "Large")) << d.sequence;
    }
    std::vector<uint16_t> expected;
    // The exit test follows the push so that last is included; a condition like s <= last would
    // fail across the wrap.
    for (uint16_t s = firstReceived;; ++s) {
      if (arrivals.count(s)) expected.push_back(s);
      if (s == last) break;
    }
    EXPECT_EQ(reported, expected);

    // The recorder's own reader agrees with tshark on every chunk and delta.
    auto parsed = TransportFeedback::ParseFrom(bodies[r].data(), static_cast<uint32_t>(bodies[r].size()));
    ASSERT_NE(parsed, nullptr);
    std::vector<uint16_t> chunks = parsed->GetChunks();
    // The chunk after those in the list is read from the body itself before comparing. The fixed
    // fields take 16 bytes and each chunk two, high byte first, so after three chunks it lies at
    // bytes 22 and 23.
    chunks.push_back(static_cast<uint16_t>((bodies[r][16 + 2 * chunks.size()] << 8) | bodies[r][17 + 2 * chunks.size()]));
    EXPECT_EQ(chunks, report.chunks);
    ASSERT_EQ(parsed->GetReceivedPackets().size(), report.deltas.size());
    for (size_t i = 0; i < report.deltas.size(); ++i) {
      EXPECT_EQ(parsed->GetReceivedPackets()[i].sequence, report.deltas[i].sequence);
      EXPECT_DOUBLE_EQ(parsed->GetReceivedPackets()[i].deltaTicks * 0.25, report.deltas[i].ms);
    }
  }
}

TEST(TransportFeedbackTshark, HandBuiltBodiesReadTheSameInBothDecoders) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark and text2pcap are installed by scripts/install-deps.sh";
  // In "one bit", the received sequences are 65533, 65535, 0, 2, 3 and 4, with deltas from 2.5 to
  // 15 ms. In "two bit", sequences 1, 2 and 4 carry 2.25, -4 and 8191.75 ms.
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
  } cases[] = {
      // run of 20 small, base 7, reference 3, count 1
      {"run length", {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 20, 0, 0, 3, 1, 0x20, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                      11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0}},
      // one-bit vector 1,0,1,1,0,1,1,1 (8 statuses), base 65533 across the wrap
      {"one bit", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFD, 0, 8, 0, 1, 0, 2, 0xAD, 0xC0, 10, 20, 30, 40, 50, 60, 0, 0}},
      // two-bit vector: 1, 2, 0, 2 with a negative and a large delta, reference -1
      {"two bit", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0xFF, 0xFF, 0xFF, 255, 0xD8, 0x80, 9, 0xFF, 0xF0, 0x7F, 0xFF, 0}},
  };
  std::vector<std::vector<uint8_t>> bodies;
  for (const Case& c : cases) bodies.push_back(c.body);
  const auto reports = DecodeWithTshark(bodies);
  ASSERT_EQ(reports.size(), bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto parsed = TransportFeedback::ParseFrom(bodies[i].data(), static_cast<uint32_t>(bodies[i].size()));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetBaseSequence(), reports[i].baseSequence);
    EXPECT_EQ(parsed->GetStatusCount(), reports[i].statusCount);
    // The field is 24 bits and signed: 0xFFFFFF must read as -1, not 16777215.
    EXPECT_EQ(parsed->GetBaseTimeTicks(), reports[i].referenceTime);
    EXPECT_EQ(parsed->GetFeedbackSequenceNumber(), reports[i].feedbackCount);
    ASSERT_EQ(parsed->GetReceivedPackets().size(), reports[i].deltas.size());
    for (size_t j = 0; j < reports[i].deltas.size(); ++j) {
      EXPECT_EQ(parsed->GetReceivedPackets()[j].sequence, reports[i].deltas[j].sequence);
      EXPECT_DOUBLE_EQ(parsed->GetReceivedPackets()[j].deltaTicks * 0.25, reports[i].deltas[j].ms);
    }
  }
}
