// Media units per second and MB/s from a media sender through the fake stream server to
// a media receiver on loopback over UDP sessions (1,200-byte video units, 120-byte audio
// frames), beside iperf3 -u sending datagrams of the unit's length in the same run; then
// the evenness of the sender's pacing at 800 kbit/s (coefficient of variation of the
// bytes arriving per 10 ms) beside iperf3 -u -b 800k, whose datagrams a forwarder of this
// program times the same way.
//
// Each row runs twice: flooded (units as fast as the sender takes them) and at the highest
// offered rate of which 99 % arrive, found by doubling and then halving the gap. A video
// receiver takes no unit after an unrepaired loss until a key frame, so a flooded path
// that loses shows its stall more than its rate; the paced figure is what it carries.
//
// What each figure counts:
//   units/s        flooded: whole units (samples) the receiver handed on, each once,
//                  over the longer of the send time and the time to the last unit (a
//                  path that stalls cannot report its burst rate); paced: the units that
//                  arrived while the sender went on after its first quarter second, per
//                  second;
//   delivered      units handed on over units offered to the sender; audio frames carry
//                  their number, and one handed on again is counted once and printed
//                  beside;
//   datagrams/s    what crossed the wire over the same time, sender to stream server and
//                  stream server to receiver, from the fake server's forwarding counts
//                  (media and QoS messages; a session message is one datagram). The
//                  packer runs the units on into frames of at most 1,000 bytes, one a
//                  datagram, so a 1,200-byte unit crosses in more than one datagram, each
//                  shorter than iperf3's. Beside them, the packets the sender refused
//                  (no free buffer, or too long), which never reached the wire;
//   namespace UDP  when the program's network namespace has no interface but loopback
//                  (unshare -n),
//                  the namespace's UDP datagrams sent during the media run (both hops,
//                  acknowledgements and feedback), from /proc/net/snmp;
//   iperf3         datagrams of the unit's length received per second, and received over
//                  sent bytes.
// The headline ratio is units/s at 99 % delivered over the datagrams/s iperf3 -b 0 gets
// through at the same length (what its server received: on a loaded machine it loses
// some of what it sends); the datagram ratio beside it is
// datagrams/s from the sender over iperf3's. The flooded ratios follow.
//
// Runs as a gtest program because the media path's fixture lives on the test framework;
// nothing here asserts a speed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/wmultiavmp/MediaPathFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using avmptest::MediaPath;
using avmptest::PathCase;
using avmptest::WaitFor;

constexpr double kSendSeconds = 2.0;
constexpr double kPacedSeconds = 3.0;
constexpr uint32_t kPacedKbps = 800;
constexpr int kBinMs = 10;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Counts what reaches the receiver: samples handed to the engines and session payloads
// with their arrival times.
class CountingReceiver final : public wmultiavmp::CMediaReceiver {
 public:
  using CMediaReceiver::CMediaReceiver;
  ~CountingReceiver() override { StopAndUnregister(); }
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override {
    Count(length);
    // The benchmark's frames carry their number after the 6-byte header.
    if (length >= 10) {
      const uint32_t number =
          uint32_t(data[6]) | uint32_t(data[7]) << 8 | uint32_t(data[8]) << 16 | uint32_t(data[9]) << 24;
      std::lock_guard<std::mutex> hold(m_lock);
      if (number < m_numbers.size() && m_numbers[number]++ != 0) ++m_repeats;
    }
    CMediaReceiver::OnAudioSample(data, length, channelId, sessionId);
  }
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override {
    Count(length);
    CMediaReceiver::OnVideoSample(data, length, channelId, sessionId);
  }
  void OnMediaDataReceived(const uint8_t* data, uint32_t length) override {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_timing) m_arrivals.emplace_back(Clock::now(), length);
    }
    CMediaReceiver::OnMediaDataReceived(data, length);
  }
  void StartTiming() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_arrivals.clear();
    m_timing = true;
  }
  std::vector<std::pair<Clock::time_point, uint32_t>> StopTiming() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_timing = false;
    return m_arrivals;
  }
  uint64_t samples() const { return m_samples.load(); }
  // Audio frames handed on more than once (each repeat counted).
  uint64_t repeats() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_repeats;
  }
  uint64_t bytes() const { return m_bytes.load(); }
  Clock::time_point last() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_last;
  }

 private:
  void Count(uint32_t length) {
    m_samples.fetch_add(1);
    m_bytes.fetch_add(length);
    std::lock_guard<std::mutex> hold(m_lock);
    m_last = Clock::now();
  }
  std::vector<uint8_t> m_numbers = std::vector<uint8_t>(1u << 22);  // times each frame number arrived
  uint64_t m_repeats = 0;
  std::atomic<uint64_t> m_samples{0};
  std::atomic<uint64_t> m_bytes{0};
  std::mutex m_lock;
  bool m_timing = false;
  Clock::time_point m_last;
  std::vector<std::pair<Clock::time_point, uint32_t>> m_arrivals;
};

// Coefficient of variation of the bytes per bin over the arrivals.
double BinCv(const std::vector<std::pair<Clock::time_point, uint32_t>>& arrivals, Clock::time_point from,
             Clock::time_point to) {
  const auto bins = size_t(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count() / kBinMs);
  if (bins < 2) return -1;
  std::vector<double> bytes(bins, 0);
  for (const auto& [when, length] : arrivals) {
    if (when < from) continue;
    const auto bin = size_t(std::chrono::duration_cast<std::chrono::milliseconds>(when - from).count() / kBinMs);
    if (bin < bins) bytes[bin] += length;
  }
  double mean = 0;
  for (double b : bytes) mean += b;
  mean /= double(bins);
  if (mean <= 0) return -1;
  double variance = 0;
  for (double b : bytes) variance += (b - mean) * (b - mean);
  return std::sqrt(variance / double(bins)) / mean;
}

struct Rate {
  double packetsPerSecond = 0;  // units of the media path, datagrams of iperf3
  double megabytesPerSecond = 0;
  std::string error;
  double delivered = 0;  // delivered over offered
  uint64_t repeats = 0;  // audio frames handed on again (not in delivered)
  // The media path's datagrams per second on each hop; the namespace's UDP datagrams per
  // second (negative: not in a namespace of its own).
  double toServer = 0;
  double toReceiver = 0;
  double namespaceUdp = -1;
  uint64_t senderDrops = 0;  // media packets the sender could not send
};

// True when the program's network namespace has no interface but loopback (as one made
// by unshare -n), so that its UDP counters count this program and its peers alone.
bool OwnNetNamespace() {
  std::ifstream dev("/proc/net/dev");
  std::string line;
  int interfaces = 0;
  bool loopback = false;
  while (std::getline(dev, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream name(line.substr(0, colon));
    std::string word;
    name >> word;
    ++interfaces;
    loopback = loopback || word == "lo";
  }
  return interfaces == 1 && loopback;
}

// The namespace's UDP OutDatagrams (/proc/net/snmp), or -1.
double UdpOutDatagrams() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names, values, line;
  while (std::getline(snmp, line)) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) names = line;
    else values = line;
  }
  std::istringstream n(names), v(values);
  std::string name, value;
  while (n >> name && v >> value) {
    if (name == "OutDatagrams") return std::stod(value);
  }
  return -1;
}

// What the wire carried up to a point of the run.
struct WireCount {
  testsupport::StreamServerCounts server;
  double namespaceUdp = -1;
};

WireCount CountWire(MediaPath& path) {
  return {path.server.Counts(), OwnNetNamespace() ? UdpOutDatagrams() : -1};
}

// The receiver's count once it stops growing, over the longer of the send time and the
// time from the first send to the last sample.
Rate Settle(CountingReceiver* receiver, MediaPath& path, const WireCount& before, Clock::time_point start,
            double sendSeconds, uint64_t offered) {
  uint64_t seen = receiver->samples();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint64_t now = receiver->samples();
    if (now == seen) break;
    seen = now;
  }
  const WireCount after = CountWire(path);
  const double toLast = std::chrono::duration<double>(receiver->last() - start).count();
  const double seconds = std::max(sendSeconds, toLast);
  if (seen == 0 || seconds <= 0) return {0, 0, "nothing arrived"};
  // A frame handed on again is not delivered twice.
  const uint64_t repeats = std::min(seen, receiver->repeats());
  const double once = double(seen - repeats) / double(seen);
  Rate rate{double(seen - repeats) / seconds, double(receiver->bytes()) * once / seconds / 1e6, ""};
  rate.repeats = repeats;
  rate.delivered = offered > 0 ? double(seen - repeats) / double(offered) : 0;
  rate.toServer = double(after.server.fromPublishers - before.server.fromPublishers) / seconds;
  rate.toReceiver = double(after.server.toSubscribers - before.server.toSubscribers) / seconds;
  if (before.namespaceUdp >= 0 && after.namespaceUdp >= 0)
    rate.namespaceUdp = (after.namespaceUdp - before.namespaceUdp) / seconds;
  return rate;
}

struct MediaRig {
  testsupport::FakeAudioEncSource audioSource;
  testsupport::FakeVideoEncSource videoSource;
  MediaPath path;
  CountingReceiver* receiver = nullptr;

  std::string Open(uint8_t mediaType) {
    if (!path.executors.started || path.engines != S_OK || !path.Listen("udp")) return "no path";
    path.config.Set("sonvix.trans.audioheader.v1", "true");
    path.Open<wmultiavmp::CMediaSender, CountingReceiver>(PathCase{"udp", 1, false}, mediaType);
    receiver = static_cast<CountingReceiver*>(path.receiver.get());
    const bool init = mediaType == 1 ? path.sender->InitAudio(&audioSource) : path.sender->InitVideo(&videoSource);
    if (!init || !path.ConnectSender() || !path.ConnectReceiver() || !path.BothLoggedIn()) return "no login";
    // A stream server keeps no copy of what it forwards; the fake's records are for tests.
    path.server.KeepRecords(false);
    const bool sink = WaitFor([&] {
      return mediaType == 1 ? audioSource.SinkCount() == 1 : videoSource.SinkCount() == 1;
    });
    return sink ? "" : "the sender never took the source";
  }
  void SendVideo(const Bytes& unit, uint32_t number) {
    VideoEncodedFrame frame{};
    frame.outputTag = 1;
    frame.captureTime = number;
    frame.layerCount = 1;
    frame.layers[0].data = unit.data();
    frame.layers[0].length = uint32_t(unit.size());
    frame.layers[0].width = 320;
    frame.layers[0].height = 240;
    frame.layers[0].keyFrame = number == 0 ? 1 : 0;
    path.sender->OnVideoEncFrame(&frame);
  }
};

// Units offered at unitsPerSecond for seconds, or as fast as the sender takes them when
// unitsPerSecond is 0. Offered at a rate, units/s counts what arrived while the sender
// went on after its first quarter second: a path that keeps up takes the offered rate,
// one that falls behind less, and the units a group holds past the end of the stream
// (as the FEC decoder holds an incomplete group) are latency, not lost rate.
Rate MediaThroughput(bool video, uint32_t length, double unitsPerSecond = 0, double seconds = kSendSeconds) {
  MediaRig rig;
  const std::string error = rig.Open(video ? 2 : 1);
  if (!error.empty()) return {0, 0, error};
  const Bytes unit(length, 0x5A);
  const WireCount before = CountWire(rig.path);
  const auto start = Clock::now();
  uint32_t number = 0;
  constexpr double kWarm = 0.25;
  double windowFrom = -1;
  uint64_t arrivedFrom = 0;
  for (double elapsed = 0; elapsed < seconds; elapsed = SecondsSince(start)) {
    if (windowFrom < 0 && elapsed >= kWarm) {
      windowFrom = elapsed;
      arrivedFrom = rig.receiver->samples();
    }
    const uint32_t due = unitsPerSecond > 0 ? uint32_t(unitsPerSecond * elapsed) + 1 : number + 64;
    if (due <= number) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    for (int i = 0; i < 64 && number < due; ++i, ++number) {
      if (video) {
        rig.SendVideo(unit, number);
      } else {
        const Bytes frame = testsupport::MakeAudioFrame(number, 2, 1, Bytes(length - 6, uint8_t(number)));
        rig.audioSource.Replay({frame});
      }
    }
  }
  const double sendSeconds = SecondsSince(start);
  const uint64_t arrivedTo = rig.receiver->samples();
  Rate rate = Settle(rig.receiver, rig.path, before, start, sendSeconds, number);
  if (unitsPerSecond > 0 && windowFrom >= 0 && rate.error.empty()) {
    const double window = sendSeconds - windowFrom, kept = rate.packetsPerSecond;
    rate.packetsPerSecond = double(arrivedTo - arrivedFrom) / window;
    rate.megabytesPerSecond *= rate.packetsPerSecond / std::max(kept, 1.0);
  }
  rate.senderDrops = rig.path.sender->DroppedDataUnits();
  return rate;
}

// The highest offered rate of which the path delivers 99 % or more: from 4,000 units a
// second, doubling to the first rate that loses more, then halving the gap four times. A
// rate that loses more is tried once again before it counts, so that one hiccup of a
// loaded machine does not end the search. Prints each try.
Rate SustainedThroughput(bool video, uint32_t length) {
  constexpr double kDelivered = 0.99;
  constexpr double kStepSeconds = 1.5;
  constexpr double kHighest = 1'000'000;
  Rate best{0, 0, "no rate delivered 99 %"};
  auto carries = [&](double offered) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Rate rate = MediaThroughput(video, length, offered, kStepSeconds);
      std::printf("    offered %8.0f units/s: %8.0f delivered, %.3f of them%s\n", offered, rate.packetsPerSecond,
                  rate.delivered, rate.error.empty() ? "" : (" (" + rate.error + ")").c_str());
      if (rate.error.empty() && rate.delivered >= kDelivered) {
        if (rate.packetsPerSecond > best.packetsPerSecond) best = rate;
        return true;
      }
    }
    return false;
  };
  double carried = 0, lost = 0;
  for (double offered = 4000; offered <= kHighest; offered *= 2) {
    if (!carries(offered)) {
      lost = offered;
      break;
    }
    carried = offered;
  }
  for (int step = 0; step < 4 && lost > 0 && carried > 0; ++step) {
    const double middle = (carried + lost) / 2;
    (carries(middle) ? carried : lost) = middle;
  }
  return best;
}

// The coefficient of variation of what arrives per 10 ms while 25 frames a second make
// 800 kbit/s through the sender's byte pacer.
double MediaPacingCv(std::string* error) {
  MediaRig rig;
  *error = rig.Open(2);
  if (!error->empty()) return -1;
  rig.path.sender->Pacer().UpdatePacingRate(kPacedKbps - 32, WBASELIB::WGetTickCount());
  if (!rig.path.sender->Pacer().V0PacingOn()) {
    *error = "pacing did not come on";
    return -1;
  }
  const Bytes unit(kPacedKbps * 1000 / 8 / 25, 0x3C);
  rig.receiver->StartTiming();
  const auto start = Clock::now();
  for (uint32_t number = 0; SecondsSince(start) < kPacedSeconds; ++number) {
    rig.SendVideo(unit, number);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * (number + 1)));
  }
  const auto end = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto arrivals = rig.receiver->StopTiming();
  return BinCv(arrivals, start + std::chrono::milliseconds(500), end);
}

// --- iperf3 ---

class Iperf3Server {
 public:
  Iperf3Server() : m_port(testsupport::FreePort()) {
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"iperf3", "-s", "-B", "127.0.0.1", "-p", std::to_string(m_port)}, "");
  }
  bool Started() const { return m_port != 0 && m_server->Started(); }
  uint16_t port() const { return m_port; }

  // Runs a client against port (this server's or a forwarder's); the JSON it printed.
  static std::string Client(uint16_t port, const std::string& args) {
    const std::string command = "timeout 20 iperf3 -c 127.0.0.1 -p " + std::to_string(port) + " -u " + args +
                                " --json 2>/dev/null";
    std::string json;
    // The server may still be starting: it answers with an error until it listens.
    for (int attempt = 0; attempt < 30; ++attempt) {
      json = testsupport::ShellOutput(command);
      if (json.find("\"sum_received\"") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return json;
  }

 private:
  uint16_t m_port;
  std::unique_ptr<testsupport::ChildProcess> m_server;
};

// iperf3 -b 0 against port: the server's own, or a forwarder's in front of it.
Rate IperfThroughput(uint16_t port, uint32_t length) {
  if (port == 0) return {0, 0, "no forwarder"};
  const std::string json =
      Iperf3Server::Client(port, "-b 0 -l " + std::to_string(length) + " -t " + std::to_string(int(kSendSeconds)));
  rapidjson::Document doc;
  if (doc.Parse(json.c_str()).HasParseError() || !doc.IsObject() || !doc.HasMember("end") ||
      !doc["end"].HasMember("sum_received"))
    return {0, 0, "iperf3 gave no result"};
  const rapidjson::Value& sum = doc["end"]["sum_received"];
  if (!sum.HasMember("bytes") || !sum.HasMember("seconds") || !sum["seconds"].IsNumber() ||
      sum["seconds"].GetDouble() <= 0)
    return {0, 0, "iperf3 measured nothing"};
  const double bytes = sum["bytes"].GetDouble();
  const double seconds = sum["seconds"].GetDouble();
  Rate rate{bytes / length / seconds, bytes / seconds / 1e6, ""};
  if (doc["end"].HasMember("sum_sent") && doc["end"]["sum_sent"].HasMember("bytes")) {
    const double sent = doc["end"]["sum_sent"]["bytes"].GetDouble();
    rate.delivered = sent > 0 ? bytes / sent : 0;
  }
  return rate;
}

// Forwards iperf3's datagrams from a client to the server both ways, one read and one
// send a datagram, timing those of the client when asked; its control connection goes
// through socat on the same port number.
class TimingForwarder {
 public:
  explicit TimingForwarder(uint16_t serverPort, bool timing = true) : m_timing(timing) {
    m_front = socket(AF_INET, SOCK_DGRAM, 0);
    m_back = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_front, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) return;
    socklen_t size = sizeof(any);
    getsockname(m_front, reinterpret_cast<sockaddr*>(&any), &size);
    m_port = ntohs(any.sin_port);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort);
    if (connect(m_back, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0) return;
    m_socat = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"socat", "TCP-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr,fork",
                                 "TCP:127.0.0.1:" + std::to_string(serverPort)},
        "");
    m_thread = std::thread([this] { Run(); });
  }
  ~TimingForwarder() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    close(m_front);
    close(m_back);
  }
  uint16_t port() const { return m_socat && m_socat->Started() ? m_port : 0; }
  std::vector<std::pair<Clock::time_point, uint32_t>> Arrivals() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_arrivals;
  }

 private:
  void Run() {
    std::vector<uint8_t> buffer(65536);
    sockaddr_in client{};
    socklen_t clientSize = 0;
    while (!m_stop.load()) {
      pollfd fds[2] = {{m_front, POLLIN, 0}, {m_back, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        clientSize = sizeof(client);
        const ssize_t n = recvfrom(m_front, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&client),
                                   &clientSize);
        if (n > 0) {
          if (m_timing) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_arrivals.emplace_back(Clock::now(), uint32_t(n));
          }
          send(m_back, buffer.data(), size_t(n), 0);
        }
      }
      if ((fds[1].revents & POLLIN) && clientSize > 0) {
        const ssize_t n = recv(m_back, buffer.data(), buffer.size(), 0);
        if (n > 0) sendto(m_front, buffer.data(), size_t(n), 0, reinterpret_cast<sockaddr*>(&client), clientSize);
      }
    }
  }
  const bool m_timing;
  int m_front = -1;
  int m_back = -1;
  uint16_t m_port = 0;
  std::unique_ptr<testsupport::ChildProcess> m_socat;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::pair<Clock::time_point, uint32_t>> m_arrivals;
};

double IperfPacingCv(const Iperf3Server& server, std::string* error) {
  TimingForwarder forwarder(server.port());
  if (forwarder.port() == 0) {
    *error = "no forwarder";
    return -1;
  }
  const auto start = Clock::now();
  const std::string json = Iperf3Server::Client(
      forwarder.port(), "-b " + std::to_string(kPacedKbps) + "k -l 1200 -t " + std::to_string(int(kPacedSeconds)));
  const auto arrivals = forwarder.Arrivals();
  if (arrivals.size() < 10) {
    *error = "iperf3 sent nothing through the forwarder";
    return -1;
  }
  // iperf3 starts its data after the control exchange: time from its first datagram.
  const auto first = arrivals.front().first;
  (void)start;
  return BinCv(arrivals, first + std::chrono::milliseconds(500), first + std::chrono::milliseconds(int(kPacedSeconds * 1000)));
}

void PrintRow(const char* name, const char* unit, const Rate& rate) {
  if (!rate.error.empty()) {
    std::printf("%-28s skipped: %s\n", name, rate.error.c_str());
    return;
  }
  std::printf("%-28s %12.0f %s/s %9.2f MB/s, delivered / offered %.3f", name, rate.packetsPerSecond, unit,
              rate.megabytesPerSecond, rate.delivered);
  if (rate.repeats > 0) std::printf(" (%llu frames handed on again)", static_cast<unsigned long long>(rate.repeats));
  std::printf("\n");
}

void PrintWire(const Rate& rate) {
  if (!rate.error.empty()) return;
  std::printf("%-28s %12.0f datagrams/s sender -> server, %.0f server -> receiver (%.2f a unit); "
              "%llu packets the sender could not send\n",
              "  on the wire", rate.toServer, rate.toReceiver,
              rate.packetsPerSecond > 0 ? rate.toServer / rate.packetsPerSecond : 0,
              static_cast<unsigned long long>(rate.senderDrops));
  if (rate.namespaceUdp >= 0)
    std::printf("%-28s %12.0f UDP datagrams/s sent in the namespace\n", "", rate.namespaceUdp);
}

TEST(MediaPathBench, ThroughputAndPacingBesideIperf3) {
  Iperf3Server server;
  if (!server.Started()) GTEST_SKIP() << "iperf3 could not start";
  struct Row {
    const char* what;
    bool video;
    uint32_t length;
  };
  std::vector<std::string> ratios;
  for (const Row row : {Row{"video units, 1200 B", true, 1200}, Row{"audio frames, 120 B", false, 120}}) {
    const Rate media = MediaThroughput(row.video, row.length);
    std::printf("-- %s over UDP sessions\n", row.what);
    PrintRow("media path, flooded", "units", media);
    PrintWire(media);
    std::printf("  the highest rate with 99 %% delivered:\n");
    const Rate sustained = SustainedThroughput(row.video, row.length);
    PrintRow("media path, 99 % delivered", "units", sustained);
    PrintWire(sustained);
    const Rate iperf = IperfThroughput(server.port(), row.length);
    PrintRow("iperf3 -u -b 0", "datagrams", iperf);
    // The media path crosses loopback twice, through the stream server; so does iperf3
    // through a forwarder that only reads and sends each datagram.
    TimingForwarder hop(server.port(), false);
    const Rate twoHops = IperfThroughput(hop.port(), row.length);
    PrintRow("iperf3 through a forwarder", "datagrams", twoHops);
    if (iperf.error.empty()) {
      char line[240];
      for (const auto& [how, rate] : {std::pair<const char*, const Rate&>{"99 % delivered", sustained},
                                      std::pair<const char*, const Rate&>{"flooded", media}}) {
        if (!rate.error.empty()) continue;
        std::snprintf(line, sizeof(line), "ratio media path / iperf3, %s, %s: %.3f (units/s over datagrams/s)",
                      row.what, how, rate.packetsPerSecond / iperf.packetsPerSecond);
        ratios.push_back(line);
        std::snprintf(line, sizeof(line),
                      "  datagrams/s sender -> server over iperf3's: %.3f; delivered / offered %.3f against %.3f",
                      rate.toServer / iperf.packetsPerSecond, rate.delivered, iperf.delivered);
        ratios.push_back(line);
        if (twoHops.error.empty() && twoHops.packetsPerSecond > 0) {
          std::snprintf(line, sizeof(line), "  over iperf3 through a forwarder (two hops, as the media path): %.3f",
                        rate.packetsPerSecond / twoHops.packetsPerSecond);
          ratios.push_back(line);
        }
      }
    }
  }
  std::string mediaError, iperfError;
  const double mediaCv = MediaPacingCv(&mediaError);
  const double iperfCv = IperfPacingCv(server, &iperfError);
  std::printf("-- pacing at %u kbit/s, coefficient of variation of bytes per %d ms\n", kPacedKbps, kBinMs);
  if (mediaError.empty()) std::printf("%-28s %.3f\n", "media sender", mediaCv);
  else std::printf("%-28s skipped: %s\n", "media sender", mediaError.c_str());
  if (iperfError.empty()) std::printf("%-28s %.3f\n", "iperf3 -u -b 800k", iperfCv);
  else std::printf("%-28s skipped: %s\n", "iperf3 -u -b 800k", iperfError.c_str());
  if (mediaError.empty() && iperfError.empty() && iperfCv > 0) {
    char line[160];
    std::snprintf(line, sizeof(line), "ratio media sender / iperf3, pacing CV: %.3f (below 1: more even)",
                  mediaCv / iperfCv);
    ratios.push_back(line);
  }
  for (const std::string& line : ratios) std::printf("%s\n", line.c_str());
}

}  // namespace
