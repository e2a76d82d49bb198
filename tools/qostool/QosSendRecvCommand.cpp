/*
 * Implements the send, recv and relay commands. Each one reads its options from argv[2] on, starts
 * the framework, opens its worker, runs it and closes it; send and recv then print totals. Bad
 * usage returns 2, a failed start or run 1, and success 0. A signal only sets g_interrupted: recv
 * and relay poll it through the function they pass to Run, while send needs a helper thread that
 * turns it into Stop.
 */
#include "tools/qostool/QosSendRecvCommand.h"

#include <chrono>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/common/FrameworkHost.h"
#include "tools/qostool/QosReceiver.h"
#include "tools/qostool/QosRelay.h"
#include "tools/qostool/QosSender.h"

namespace qostool {

namespace {

// Of this type because a signal handler may write little else. RunQosSendCommand also sets it, to
// end its helper thread.
volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int) { g_interrupted = 1; }

int SendUsage() {
  std::fprintf(stderr,
               "usage: qostool send --to HOST:PORT --video layered|IN.h264 [--audio-frames N] --transport udp|tcp|kcp\n"
               "                    [--seconds S] [--spatial 1|2] [--generation 0|1]\n");
  return 2;
}

int RelayUsage() {
  std::fprintf(stderr, "usage: qostool relay --port P\n");
  return 2;
}

int RecvUsage() {
  std::fprintf(stderr, "usage: qostool recv --port P|--from HOST:PORT --out DIR [--generation 0|1] [--window WxH]\n");
  return 2;
}

// The whole text must be a number within low and high, both included: "90x" fails on the leftover
// character and an empty text is refused. The range test is negated so that "nan", which strtod
// accepts, fails too. On failure *out is left as it was.
bool Number(const std::string& text, double low, double high, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

// "HOST:PORT".
bool HostPort(const std::string& text, std::string* host, uint16_t* port) {
  // The last colon splits, so "a:b:90" gives host "a:b" and port 90. Both outputs are written only
  // when the whole text is valid.
  const size_t colon = text.rfind(':');
  double number = 0;
  if (colon == std::string::npos || colon == 0 || !Number(text.substr(colon + 1), 1, 65535, &number)) return false;
  *host = text.substr(0, colon);
  *port = uint16_t(number);
  return true;
}

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed line by line, so that a reader on a pipe sees each line at once and not when the
  // buffer fills.
  std::fflush(stdout);
}

}  // namespace

int RunQosSendCommand(int argc, char** argv) {
  QosSendOptions options;
  std::string to, video;
  bool haveTransport = false;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    // Every option takes a value, so a name at the very end is a usage error.
    if (i + 1 >= argc) return SendUsage();
    const std::string value = argv[++i];
    double number = 0;
    if (name == "--to") {
      to = value;
    } else if (name == "--video") {
      video = value;
    } else if (name == "--audio-frames" && Number(value, 0, 1e6, &number)) {
      options.audioFrames = uint32_t(number);
    } else if (name == "--transport" && ParseQosTransport(value, &options.transport)) {
      haveTransport = true;
    } else if (name == "--spatial" && Number(value, 1, 2, &number)) {
      options.spatialLayers = int(number);
    } else if (name == "--seconds" && Number(value, 1, 3600, &number)) {
      options.seconds = uint32_t(number);
    } else if (name == "--generation" && Number(value, 0, 1, &number)) {
      options.v0 = number == 0;
    } else {
      // Also reached by a known option whose value fails its check, such as --spatial 3, because
      // the check is part of the condition.
      return SendUsage();
    }
  }
  // Checked after the loop, since options may come in any order. Without --to the text is empty,
  // no colon is found and the usage is shown.
  const size_t colon = to.rfind(':');
  double port = 0;
  if (video.empty() || !haveTransport || colon == std::string::npos || colon == 0 ||
      !Number(to.substr(colon + 1), 1, 65535, &port))
    return SendUsage();
  options.host = to.substr(0, colon);
  options.port = uint16_t(port);
  if (options.v0 && video == "layered") return SendUsage();  // layers need the second generation
  // Any value but "layered" is a file path. It is read and cut before the framework starts, so a
  // bad file ends the command before any session is opened.
  if (video != "layered") {
    std::vector<uint8_t> stream;
    if (!ReadFileBytes(video, &stream)) {
      std::fprintf(stderr, "qostool: cannot read %s\n", video.c_str());
      return 1;
    }
    options.file = CutAtAccessUnitDelimiters(stream);
    if (options.file.empty()) {
      std::fprintf(stderr, "qostool: no access-unit delimiter in %s\n", video.c_str());
      return 1;
    }
  }
  // Declared before the sender, so it is destroyed after it.
  tools::FrameworkHost framework;
  if (!framework.get()) {
    std::fprintf(stderr, "qostool: cannot start the framework\n");
    return 1;
  }
  // From here on an interrupt sets the flag instead of ending the process, so the run can close
  // its sessions and print its totals.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  QosSender sender(options, PrintLine);
  std::string error;
  if (!sender.Open(framework.get(), &error)) {
    std::fprintf(stderr, "qostool: send: %s\n", error.c_str());
    return 1;
  }
  // Run occupies this thread and takes no interrupt function, and a signal handler can't call Stop
  // itself. The helper looks at the flag every 50 ms and calls Stop from ordinary thread context.
  std::thread interrupt([&sender] {
    // Ends with the run: Stop after Run returned does nothing.
    while (!g_interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sender.Stop();
  });
  const bool ok = sender.Run(&error);
  // Needed when Run ended by itself: without it the helper would go on waiting for a signal and
  // the join would not return.
  g_interrupted = 1;
  interrupt.join();
  const QosSendCounts counts = sender.Counts();
  sender.Close();
  std::printf("sent %u video frames, %u audio frames; temporal drops %u, restores %u; spatial requests %u; "
              "probes %u; encoder information %s\n",
              counts.framesWritten, counts.audioWritten, counts.temporalDrops, counts.temporalRestores,
              counts.spatialRequests, counts.probes, counts.encInfoAcked ? "acknowledged" : "not acknowledged");
  // Tested after the totals are printed, so a failed run still shows how far it got.
  if (!ok) {
    std::fprintf(stderr, "qostool: send: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunQosRecvCommand(int argc, char** argv) {
  QosRecvOptions options;
  bool havePort = false;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return RecvUsage();
    const std::string value = argv[++i];
    double number = 0;
    if (name == "--port" && Number(value, 1, 65535, &number)) {
      options.port = uint16_t(number);
      havePort = true;
    } else if (name == "--out") {
      options.outDir = value;
    } else if (name == "--from" && HostPort(value, &options.relayHost, &options.relayPort)) {
      // --from counts as the port. If both options are given the relay wins, because Open listens
      // only when relayHost is empty.
      havePort = true;
    } else if (name == "--generation" && Number(value, 0, 1, &number)) {
      options.v0 = number == 0;
    } else if (name == "--window") {
      unsigned width = 0, height = 0;
      char tail = 0;
      // The %c is there to catch leftovers: "352x288" fills two fields and passes, "352x288p"
      // fills three and is refused. The upper limit keeps the casts to 16 bits from changing the
      // size.
      if (std::sscanf(value.c_str(), "%ux%u%c", &width, &height, &tail) != 2 || width == 0 || height == 0 ||
          width > 0xFFFF || height > 0xFFFF)
        return RecvUsage();
      options.windowWidth = uint16_t(width);
      options.windowHeight = uint16_t(height);
    } else {
      return RecvUsage();
    }
  }
  if (!havePort || options.outDir.empty()) return RecvUsage();
  // Asked up front because the layer files are opened only when a first frame arrives, long after
  // the command has started.
  if (access(options.outDir.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "qostool: cannot write into %s\n", options.outDir.c_str());
    return 1;
  }
  tools::FrameworkHost framework;
  if (!framework.get()) {
    std::fprintf(stderr, "qostool: cannot start the framework\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  QosReceiver receiver(options, PrintLine);
  std::string error;
  if (!receiver.Open(framework.get(), &error)) {
    std::fprintf(stderr, "qostool: recv: %s\n", error.c_str());
    return 1;
  }
  PrintLine(options.relayHost.empty() ? "listening on port " + std::to_string(options.port)
                                     : "connected to " + options.relayHost + ":" + std::to_string(options.relayPort));
  // Ends on a signal, but also by itself when the sessions have closed or data has stopped coming.
  receiver.Run([] { return g_interrupted != 0; });
  const QosRecvCounts counts = receiver.Counts();
  receiver.Close();
  std::printf("delivered %u video frames, %u audio frames; %u State reports, %u NACK rows, %u feedback records; "
              "encoder information %s, window sizes %s\n",
              counts.framesDelivered, counts.audioDelivered, counts.states, counts.nackRows, counts.feedbacks,
              counts.encInfoSeen ? "received" : "not received", counts.wndInfoAcked ? "acknowledged" : "not acknowledged");
  // Zero even when nothing was delivered; a script has to read the totals to tell.
  return 0;
}

int RunQosRelayCommand(int argc, char** argv) {
  uint16_t port = 0;
  // Walks name and value pairs. If --port is repeated, the last one counts.
  for (int i = 2; i + 1 < argc; i += 2) {
    double number = 0;
    if (std::string(argv[i]) != "--port" || !Number(argv[i + 1], 1, 65535, &number)) return RelayUsage();
    port = uint16_t(number);
  }
  // The program name, the command and whole pairs make argc even, so "relay --port" with its 3
  // arguments is refused here. The loop skips that lone name without looking at it.
  if (port == 0 || argc % 2 != 0) return RelayUsage();
  tools::FrameworkHost framework;
  if (!framework.get()) {
    std::fprintf(stderr, "qostool: cannot start the framework\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  QosRelay relay(PrintLine);
  std::string error;
  // Address 0 listens on every local address.
  if (!relay.Open(framework.get(), 0, port, &error)) {
    std::fprintf(stderr, "qostool: relay: %s\n", error.c_str());
    return 1;
  }
  PrintLine("relaying on port " + std::to_string(port));
  // Only a signal ends the relay; sessions that close leave it running for the next ones.
  relay.Run([] { return g_interrupted != 0; });
  relay.Close();
  return 0;
}

}  // namespace qostool
