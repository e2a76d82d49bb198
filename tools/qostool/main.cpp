// qostool: QoS packets and FEC by hand, and the QoS parts on simulated paths.
//   qostool dump [FILE]   reads packets as hex, one per line (stdin without FILE), and
//                         prints one line per packet: what the reader made of it.
//   qostool fec encode --k K --n N --size L IN DIR
//                         cuts IN into groups of K packets of L bytes and writes all N
//                         packets of each group into DIR.
//   qostool fec decode DIR OUT
//                         rebuilds the file from any K packets of each group.
//   qostool fecsim --loss P --burst B [--nack --rtt MS] --seconds S [--seed N]
//                         an audio stream through FEC and a Gilbert-Elliott channel that
//                         loses P percent in runs of B packets on average, on a simulated
//                         clock; one line per simulated second.
//   qostool ccsim --capacity KBPS[:SECONDS],... --rtt MS --loss P [--seed N]
//                         a video sender under the send-side congestion controller
//                         through a bottleneck of the given capacity steps (60 s for a
//                         step without length) on a simulated clock; one line per 100 ms.
//   qostool v1bwe --capacity KBPS[:SECONDS],... --rtt MS --loss P [--probe] [--seed N]
//                         a layered-video sender under the bandwidth estimator, with
//                         retransmission, through the same bottleneck to a receiver
//                         that asks for lost segments and reports every 100 ms; one
//                         line per 100 ms: estimator state, the four statuses, send
//                         rate, active probe, resends and requests.
//   qostool v1sim --seconds S --loss P --dup P --reorder N [--fec auto|off]
//                         layered video through packers, V1 FEC, a seeded channel
//                         (loss and duplication in percent, reordering within N
//                         packets), the FEC decoder and the sample buffer; one line
//                         per second.
//   qostool v0loop --video IN.h264 --audio-frames N --loss P --delay MS [--nack]
//                  [--out OUT.h264] [--burst B] [--reorder P] [--fps N] [--seed N]
//                         the video (cut at access-unit delimiters) and N numbered audio
//                         frames through the V0 clients over UDP sessions and a relay
//                         that loses P percent (in runs of B on average), reorders P
//                         percent and delays by MS both ways, in real time; once a
//                         second a line per stream with the receiver's State, the NACK
//                         packets it sent and the frames delivered. OUT gets the
//                         delivered video.
//   qostool send --to HOST:PORT --video layered|IN.h264 [--audio-frames N]
//                --transport udp|tcp|kcp [--seconds S] [--spatial 1|2] [--generation 0|1]
//                         layered video (2 spatial layers, or 1, and 3 temporal
//                         layers; S seconds, 10 by default) or the frames of IN.h264, and N audio frames,
//                         through the QoS manager's send clients over sessions to a
//                         qostool recv; prints over-use, temporal layer changes, probe
//                         results and the receiver's State reports. Generation 0 sends
//                         the file through a first-generation video client.
//   qostool recv --port P|--from HOST:PORT --out DIR [--generation 0|1]
//                         takes the sessions of qostool send, writes the delivered video
//                         per spatial layer to DIR/layerN.h264 and prints the
//                         handshakes, State reports, NACK rows and feedback; ends when
//                         the sender's sessions close. With --from it connects to a
//                         qostool relay instead and says hello until data comes.
//   qostool relay --port P
//                         takes one source's sessions from qostool send and any number
//                         of receivers' from qostool recv --from, relays each stream
//                         through a first-generation relay server and prints each
//                         receiver's r, rscale, verdict and REMB and the upstream State
//                         once a second.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qostool/CcSim.h"
#include "tools/qostool/FecFiles.h"
#include "tools/qostool/FecSim.h"
#include "tools/qostool/QosPacketPrinter.h"
#include "tools/qostool/V1BweSim.h"
#ifdef QOSTOOL_V1SIM
#include "tools/qostool/V1Sim.h"
#endif
#ifdef QOSTOOL_V0LOOP
#include "tools/qostool/V0LoopCommand.h"
#endif
#ifdef QOSTOOL_SENDRECV
#include "tools/qostool/QosSendRecvCommand.h"
#endif

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qostool dump [FILE]\n"
               "       qostool fec encode --k K --n N --size L IN DIR\n"
               "       qostool fec decode DIR OUT\n"
               "       qostool fecsim --loss P --burst B [--nack --rtt MS] --seconds S [--seed N]\n"
               "       qostool ccsim --capacity KBPS[:SECONDS],... --rtt MS --loss P [--seed N]\n"
               "       qostool v1bwe --capacity KBPS[:SECONDS],... --rtt MS --loss P [--probe] [--seed N]\n"
               "       qostool v1sim --seconds S --loss P --dup P --reorder N [--fec auto|off]\n"
               "       qostool v0loop --video IN.h264 --audio-frames N --loss P --delay MS [--nack] [--out OUT.h264]\n"
               "                      [--burst B] [--reorder P] [--fps N] [--seed N]\n"
               "       qostool send --to HOST:PORT --video layered|IN.h264 [--audio-frames N] --transport udp|tcp|kcp\n"
               "                    [--seconds S] [--spatial 1|2] [--generation 0|1]\n"
               "       qostool recv --port P|--from HOST:PORT --out DIR [--generation 0|1]\n"
               "       qostool relay --port P\n");
  return 2;
}

int Dump(std::istream& in) {
  qostool::QosPacketPrinter printer;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<uint8_t> bytes;
    if (!qostool::ParseHex(line, &bytes)) {
      std::printf("line %d: not hex\n", number);
      continue;
    }
    std::printf("%s\n", printer.Describe(bytes.data(), static_cast<uint32_t>(bytes.size())).c_str());
  }
  return 0;
}

int Fec(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[2], "decode") == 0 && argc == 5) return qostool::FecDecodeFile(argv[3], argv[4]);
  if (argc != 11 || std::strcmp(argv[2], "encode") != 0) return Usage();
  int k = 0, n = 0, size = 0;
  for (int i = 3; i < 9; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--k") == 0) k = value;
    else if (std::strcmp(argv[i], "--n") == 0) n = value;
    else if (std::strcmp(argv[i], "--size") == 0) size = value;
    else return Usage();
  }
  return qostool::FecEncodeFile(k, n, size, argv[9], argv[10]);
}

// The simulated path's options, shared by ccsim and v1bwe: --capacity, --rtt and --loss
// (all three needed) and --seed; `flag` takes an option without a value it knows.
template <class Options>
bool ParsePathOptions(int argc, char** argv, Options* options, bool (*flag)(const std::string&, Options*)) {
  bool haveCapacity = false, haveRtt = false, haveLoss = false;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (flag && flag(name, options)) continue;
    if (i + 1 >= argc) return false;
    const char* text = argv[++i];
    if (name == "--capacity") {
      if (!qostool::ParseCcSimCapacity(text, &options->capacity)) return false;
      haveCapacity = true;
      continue;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0) || value > 1e9) return false;
    if (name == "--rtt") {
      options->rttMs = static_cast<uint32_t>(value);
      haveRtt = true;
    } else if (name == "--loss") {
      options->lossPercent = value;
      haveLoss = true;
    } else if (name == "--seed") {
      options->seed = static_cast<uint64_t>(value);
    } else {
      return false;
    }
  }
  return haveCapacity && haveRtt && haveLoss;
}

int CcSim(int argc, char** argv) {
  qostool::CcSimOptions options;
  if (!ParsePathOptions<qostool::CcSimOptions>(argc, argv, &options, nullptr)) return Usage();
  return qostool::RunCcSimCommand(options, stdout);
}

int V1Bwe(int argc, char** argv) {
  qostool::V1BweSimOptions options;
  const auto probe = [](const std::string& name, qostool::V1BweSimOptions* o) {
    if (name != "--probe") return false;
    o->probe = true;
    return true;
  };
  if (!ParsePathOptions<qostool::V1BweSimOptions>(argc, argv, &options, probe)) return Usage();
  return qostool::RunV1BweCommand(options, stdout);
}

int FecSim(int argc, char** argv) {
  qostool::FecSimOptions options;
  bool haveLoss = false, haveBurst = false, haveSeconds = false;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--nack") {
      options.nack = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    char* end = nullptr;
    const double value = std::strtod(argv[++i], &end);
    if (end == argv[i] || *end != '\0' || !(value >= 0) || value > 1e9) return Usage();
    if (name == "--loss") {
      options.lossPercent = value;
      haveLoss = true;
    } else if (name == "--burst") {
      options.burst = value;
      haveBurst = true;
    } else if (name == "--rtt") {
      options.rttMs = static_cast<uint32_t>(value);
    } else if (name == "--seconds") {
      options.seconds = static_cast<int>(value);
      haveSeconds = true;
    } else if (name == "--seed") {
      options.seed = static_cast<uint64_t>(value);
    } else {
      return Usage();
    }
  }
  if (!haveLoss || !haveBurst || !haveSeconds) return Usage();
  return qostool::RunFecSim(options, stdout);
}
#ifdef QOSTOOL_V1SIM
int V1Sim(int argc, char** argv) {
  qostool::V1SimOptions options;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--seconds") options.seconds = std::atoi(value.c_str());
    else if (name == "--loss") options.loss = std::atof(value.c_str()) / 100;
    else if (name == "--dup") options.dup = std::atof(value.c_str()) / 100;
    else if (name == "--reorder") options.reorder = std::atoi(value.c_str());
    else if (name == "--fec" && (value == "auto" || value == "off")) options.fec = value == "auto";
    else return Usage();
  }
  if (options.seconds <= 0 || options.loss < 0 || options.loss > 1 || options.dup < 0 || options.dup > 1 ||
      options.reorder < 0) {
    return Usage();
  }
  const qostool::V1SimResult result = qostool::RunV1Sim(options);
  qostool::PrintV1Sim(result, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
  if (!result.ok) {
    std::fprintf(stderr, "qostool: v1sim: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "fec") == 0) return Fec(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "fecsim") == 0) return FecSim(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "ccsim") == 0) return CcSim(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "v1bwe") == 0) return V1Bwe(argc, argv);
#ifdef QOSTOOL_V1SIM
  if (argc >= 2 && std::strcmp(argv[1], "v1sim") == 0) return V1Sim(argc, argv);
#endif
#ifdef QOSTOOL_V0LOOP
  if (argc >= 2 && std::strcmp(argv[1], "v0loop") == 0) return qostool::RunV0LoopCommand(argc, argv);
#endif
#ifdef QOSTOOL_SENDRECV
  if (argc >= 2 && std::strcmp(argv[1], "send") == 0) return qostool::RunQosSendCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "recv") == 0) return qostool::RunQosRecvCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "relay") == 0) return qostool::RunQosRelayCommand(argc, argv);
#endif
  if (argc < 2 || std::strcmp(argv[1], "dump") != 0 || argc > 3) return Usage();
  if (argc == 3) {
    std::ifstream file(argv[2]);
    if (!file) {
      std::fprintf(stderr, "qostool: cannot read %s\n", argv[2]);
      return 1;
    }
    return Dump(file);
  }
  return Dump(std::cin);
}
