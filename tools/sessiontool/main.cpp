// Opens sessions through the session manager, for trying it by hand and for tests that
// need a peer in another process.
//   sessiontool server --port P (0: a free one, printed) --app A --sec S [--transport tcp|udp|kcp]
//     accepts sessions for application A (security type S) on 127.0.0.1:P (TCP, or UDP
//     for udp and kcp), echoes every message back on its session and prints one line
//     per event.
//   sessiontool client --addr HOST:PORT --app A --sec S --count N --size BYTES [--transport tcp|udp|kcp]
//                      [--runs R]
//     opens a session (a datagram session over tcp or udp, a stream one over kcp),
//     sends N messages of BYTES bytes (each starting with its number) as fast as the
//     session takes them, and checks the echoes. Over tcp and kcp every echo must come
//     back intact, once and in order; the first that does not ends the run. Over udp,
//     where datagrams may be lost or reordered, the echoes are counted instead: lost,
//     duplicated and reordered, with the receive-buffer drops the kernel counted in the
//     meantime and the datagrams the client's full event queue dropped. It prints
//     "sent S echoes E", then for a mismatch "first mismatch expected X received Y" (Y -1
//     when the echo carried no number), then "ok N" or "FAIL <reason>". With R runs (1 by
//     default) it does this R times, each on a fresh session and after a line "run K",
//     and ends with "runs R passed P". The exit code is 0 when every run passed, else 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/charset.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/paths.h"
#include "tests/support/FakeServer.h"
#include "tests/support/SessionEventPump.h"
#include "tools/common/FrameworkHost.h"

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(15);
constexpr auto kEchoTimeout = std::chrono::seconds(60);
constexpr auto kSendRetry = std::chrono::seconds(10);
// Over udp, echoes that stop for this long are taken as all that will come.
constexpr auto kDatagramQuiet = std::chrono::seconds(2);
constexpr long kMaxCount = 10000000;
constexpr long kMaxRuns = 100000;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  std::string mode;
  std::map<std::string, std::string> values;
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
};

bool ParseOptions(int argc, char** argv, Options* out) {
  if (argc < 2) return false;
  out->mode = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return false;
    out->values[argv[i] + 2] = argv[i + 1];
  }
  return (argc % 2) == 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: sessiontool server --port P --app A --sec S [--transport tcp|udp|kcp]\n"
               "       sessiontool client --addr HOST:PORT --app A --sec S --count N --size BYTES "
               "[--transport tcp|udp|kcp] [--runs R]\n");
  return 2;
}

const char* EventName(uint32_t code) {
  switch (code) {
    case SESSION_EVENT_ACCEPTED:
      return "accepted";
    case SESSION_EVENT_CREATED:
      return "created";
    case SESSION_EVENT_CREATEFAIL:
      return "createfail";
    case SESSION_EVENT_CLOSED:
      return "closed";
    case SESSION_EVENT_DATA:
      return "data";
    case SESSION_EVENT_RECONNECTING:
      return "reconnecting";
    case SESSION_EVENT_RECONNECTED:
      return "reconnected";
    case SESSION_EVENT_SENDREADY:
      return "sendready";
    default:
      return "other";
  }
}

// The link protocol and session type of a --transport value; false for an unknown one.
bool ParseTransport(const std::string& text, std::string* protocol, int32_t* sessionType) {
  if (text == "tcp" || text == "udp") {
    *protocol = text == "tcp" ? "TCP" : "UDP";
    *sessionType = SESSION_TYPE_DATAGRAM;
    return true;
  }
  if (text == "kcp") {
    *protocol = "KCP";
    *sessionType = SESSION_TYPE_STREAM;
    return true;
  }
  return false;
}

bool ValidSecurity(const std::string& text, uint8_t* out) {
  const int value = std::atoi(text.c_str());
  if (text.empty() || !IsValidSecurityType(uint32_t(value))) return false;
  *out = uint8_t(value);
  return true;
}

int RunServer(const Options& options) {
  const int port = std::atoi(options.Get("port").c_str());
  const int app = std::atoi(options.Get("app").c_str());
  uint8_t security = 0;
  std::string protocol;
  int32_t sessionType = 0;
  if (options.Get("port").empty() || port < 0 || port > 65535 || app <= 0 || app > 65535 ||
      !ValidSecurity(options.Get("sec"), &security) ||
      !ParseTransport(options.Get("transport", "tcp"), &protocol, &sessionType))
    return Usage();
  tools::FrameworkHost framework(/*serverMode=*/true);
  if (!framework.get()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  testsupport::FakeServer server(framework.get());
  // It runs until stopped: every event is printed, none is kept.
  server.KeepRecords(false);
  server.SetEventObserver([](const testsupport::FakeServerEvent& e) {
    std::printf("event %s session %u app %u length %u\n", EventName(e.code), unsigned(e.sessionId),
                unsigned(e.appId), unsigned(e.length));
    std::fflush(stdout);
  });
  // Every message goes back, in order, however long the session's send queue stays full:
  // the echo waits (holding the messages behind it) until the session takes it, closes,
  // or the server is stopped.
  ISessionManager2* manager = server.Manager();
  server.SetResponder([manager](const testsupport::FakeServerReceived& message) {
    const uint32_t length = uint32_t(message.data.size());
    HRESULT hr = manager->SendData(message.sessionId, message.data.data(), length);
    while (hr == E_PENDING && !g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hr = manager->SendData(message.sessionId, message.data.data(), length);
    }
    if (FAILED(hr))
      std::printf("echo on session %u failed: %u\n", unsigned(message.sessionId), unsigned(hr));
    return std::vector<testsupport::FakeServerAction>{};
  });
  const uint16_t listening =
      protocol == "TCP" ? server.ListenTcp(uint16_t(port)) : server.ListenUdp(uint16_t(port));
  if (!server.AddApplication(uint16_t(app), security) || listening == 0) {
    std::printf("FAIL listen on %d\n", port);
    return 1;
  }
  std::printf("listening %d\n", int(listening));
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

std::vector<uint8_t> Message(uint32_t index, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t j = 0; j < size; ++j) bytes[j] = uint8_t(index * 31 + j * 7);
  for (int k = 0; k < 4; ++k) bytes[k] = uint8_t(index >> (24 - 8 * k));
  return bytes;
}

// The number a message carries in its first four bytes; -1 when it is too short.
int64_t NumberOf(const uint8_t* data, uint32_t length) {
  if (length < 4) return -1;
  return int64_t(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
}

// The kernel's count of UDP datagrams dropped for a full receive buffer (this network
// namespace, every socket); -1 when it cannot be read.
int64_t KernelUdpRcvbufErrors() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names;
  std::string line;
  while (std::getline(snmp, line)) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
      continue;
    }
    std::istringstream keys(names);
    std::istringstream values(line);
    std::string key;
    std::string value;
    while (keys >> key && values >> value)
      if (key == "RcvbufErrors") return std::atoll(value.c_str());
    return -1;
  }
  return -1;
}

// What the client has seen so far; written on the pump's thread.
struct ClientState {
  std::mutex mutex;
  std::condition_variable changed;
  bool created = false;
  std::string failure;
  uint32_t echoed = 0;  // echoes received, good or not
  uint32_t inOrder = 0;  // leading echoes that came intact and in order
  // The first echo that was not the one expected.
  bool mismatch = false;
  uint32_t expected = 0;
  int64_t received = -1;
  // Datagram counts (udp): each number's arrivals, the highest number seen.
  std::vector<uint8_t> seen;
  uint32_t distinct = 0;
  uint32_t duplicated = 0;
  uint32_t reordered = 0;
  int64_t highest = -1;
  std::chrono::steady_clock::time_point lastEcho = std::chrono::steady_clock::now();
};

// One client session: connect, send, check the echoes, print the verdict; 0 when it passed.
struct ClientRun {
  std::string addr;
  std::string protocol;
  int32_t sessionType = 0;
  int app = 0;
  long count = 0;
  long size = 0;
};

int RunClientSession(ISessionManager2* manager, const ClientRun& run) {
  const std::string& addr = run.addr;
  const std::string& protocol = run.protocol;
  const int32_t sessionType = run.sessionType;
  const int app = run.app;
  const long count = run.count;
  const long size = run.size;
  const bool datagrams = protocol == "UDP";
  ClientState state;
  if (datagrams) state.seen.assign(size_t(count), 0);
  const int64_t kernelDropsBefore = datagrams ? KernelUdpRcvbufErrors() : -1;
  // Datagrams the client's own session queue had no room for.
  auto* concrete = dynamic_cast<CWSessionManager*>(manager);
  const uint64_t queueDropsBefore = concrete ? concrete->GetDroppedEventCount() : 0;
  auto fail = [&state](const std::string& reason) {
    if (state.failure.empty()) state.failure = reason;
  };
  auto mismatch = [&state](uint32_t expected, int64_t received) {
    if (state.mismatch) return;
    state.mismatch = true;
    state.expected = expected;
    state.received = received;
  };
  testsupport::SessionEventPump pump(manager, [&](uint32_t, SESSION_EVENT2* event) {
    std::lock_guard<std::mutex> hold(state.mutex);
    switch (event->type) {
      case SESSION_EVENT_CREATED:
        state.created = true;
        break;
      case SESSION_EVENT_CREATEFAIL:
        fail("connect failed");
        break;
      case SESSION_EVENT_CLOSED:
        fail("session closed after " + std::to_string(state.echoed) + " echoes");
        break;
      case SESSION_EVENT_DATA: {
        ++state.echoed;
        state.lastEcho = std::chrono::steady_clock::now();
        const int64_t number = NumberOf(event->data, event->length);
        const bool intact = number >= 0 && number < count && event->length == uint32_t(size) &&
                            std::memcmp(event->data, Message(uint32_t(number), uint32_t(size)).data(),
                                        event->length) == 0;
        if (!datagrams) {
          if (intact && number == int64_t(state.inOrder)) {
            ++state.inOrder;
          } else {
            mismatch(state.inOrder, number);
            fail("echo " + std::to_string(state.inOrder) + " differs");
          }
          break;
        }
        if (!intact) {
          // A datagram arrives whole or not at all: a damaged one is a fault, not a loss.
          mismatch(uint32_t(state.highest + 1), number);
          fail("echo of " + std::to_string(number) + " damaged");
          break;
        }
        if (state.seen[size_t(number)]++ > 0) {
          ++state.duplicated;
          mismatch(uint32_t(state.highest + 1), number);
          break;
        }
        ++state.distinct;
        if (number < state.highest) {
          ++state.reordered;
          mismatch(uint32_t(state.highest + 1), number);
        } else {
          if (number > state.highest + 1) mismatch(uint32_t(state.highest + 1), number);
          state.highest = number;
        }
        if (!state.mismatch) state.inOrder = state.distinct;
        break;
      }
      default:
        break;
    }
    state.changed.notify_all();
  });

  const std::string link = protocol + ":" + addr + ";";
  const WBASE_NOTIFY notify = pump.Notify();
  const uint16_t id = manager->CreateSession(link.c_str(), sessionType, uint16_t(app), &notify);
  int result = 1;
  if (id == 0) {
    std::printf("FAIL create session\n");
  } else {
    std::unique_lock<std::mutex> hold(state.mutex);
    state.changed.wait_for(hold, kConnectTimeout, [&] { return state.created || !state.failure.empty(); });
    if (!state.created) fail("connect timed out");
    const bool created = state.created;
    hold.unlock();
    long sent = 0;
    for (long i = 0; i < count && created; ++i) {
      const std::vector<uint8_t> bytes = Message(uint32_t(i), uint32_t(size));
      const auto deadline = std::chrono::steady_clock::now() + kSendRetry;
      HRESULT hr = manager->SendData(id, bytes.data(), uint32_t(bytes.size()));
      while (hr == E_PENDING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hr = manager->SendData(id, bytes.data(), uint32_t(bytes.size()));
      }
      if (FAILED(hr)) {
        hold.lock();
        fail("send " + std::to_string(i) + " failed: " + std::to_string(unsigned(hr)));
        hold.unlock();
        break;
      }
      ++sent;
    }
    hold.lock();
    if (datagrams) {
      // Lost datagrams never come: wait until all are in or the echoes stop for a while.
      const auto end = std::chrono::steady_clock::now() + kEchoTimeout;
      while (state.distinct < uint32_t(sent) && state.failure.empty() && std::chrono::steady_clock::now() < end &&
             std::chrono::steady_clock::now() - state.lastEcho < kDatagramQuiet)
        state.changed.wait_for(hold, std::chrono::milliseconds(100));
    } else {
      state.changed.wait_for(hold, kEchoTimeout,
                             [&] { return state.inOrder >= uint32_t(count) || !state.failure.empty(); });
    }
    std::printf("sent %ld echoes %u\n", sent, state.echoed);
    if (state.mismatch)
      std::printf("first mismatch expected %u received %lld\n", state.expected, (long long)state.received);
    if (datagrams) {
      const int64_t kernelDropsAfter = KernelUdpRcvbufErrors();
      const long long kernelDrops =
          kernelDropsBefore < 0 || kernelDropsAfter < 0 ? -1 : (long long)(kernelDropsAfter - kernelDropsBefore);
      const uint32_t lost = uint32_t(sent) - state.distinct;
      const long long queueDrops = concrete ? (long long)(concrete->GetDroppedEventCount() - queueDropsBefore) : -1;
      std::printf("lost %u duplicated %u reordered %u kernel receive-buffer drops %lld client queue drops %lld\n",
                  lost, state.duplicated, state.reordered, kernelDrops, queueDrops);
      if (state.failure.empty() && (lost > 0 || state.duplicated > 0 || state.reordered > 0))
        fail("lost " + std::to_string(lost) + " duplicated " + std::to_string(state.duplicated) + " reordered " +
             std::to_string(state.reordered));
    }
    if (state.failure.empty() && state.inOrder < uint32_t(count))
      fail("timed out after " + std::to_string(state.inOrder) + " echoes");
    if (state.failure.empty()) {
      std::printf("ok %ld\n", count);
      result = 0;
    } else {
      std::printf("FAIL %s\n", state.failure.c_str());
    }
  }
  pump.Stop();
  if (id != 0) manager->CloseSession(id);
  return result;
}

int RunClient(const Options& options) {
  const std::string addr = options.Get("addr");
  const size_t colon = addr.rfind(':');
  const int app = std::atoi(options.Get("app").c_str());
  const long count = std::atol(options.Get("count").c_str());
  const long size = std::atol(options.Get("size").c_str());
  const long runs = std::atol(options.Get("runs", "1").c_str());
  uint8_t security = 0;
  std::string protocol;
  int32_t sessionType = 0;
  // A message carries its number in 32 bits, and a datagram run keeps a byte per number.
  if (colon == std::string::npos || app <= 0 || app > 65535 || count < 0 || count > kMaxCount || size < 4 ||
      size > 65000 || runs < 1 || runs > kMaxRuns ||
      !ValidSecurity(options.Get("sec"), &security) ||
      !ParseTransport(options.Get("transport", "tcp"), &protocol, &sessionType))
    return Usage();

  tools::FrameworkHost framework(/*serverMode=*/false);
  ISessionManager2* manager = nullptr;
  if (!framework.get() ||
      FAILED(framework.get()->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager)))) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  // Each run is a fresh session on the one framework, so that many runs do not each pay
  // for starting and stopping it.
  const ClientRun run{addr, protocol, sessionType, app, count, size};
  long passed = 0;
  for (long i = 0; i < runs && !g_stop; ++i) {
    if (runs > 1) std::printf("run %ld\n", i + 1);
    if (RunClientSession(manager, run) == 0) ++passed;
  }
  manager->Release();
  if (runs > 1) std::printf("runs %ld passed %ld\n", runs, passed);
  return passed == runs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (options.mode == "server") return RunServer(options);
  if (options.mode == "client") return RunClient(options);
  return Usage();
}
