// Encryption throughput of the session payload ciphers (AES-128-ECB with AES-NI and with
// the portable tables, SM4-ECB) over whole 16 KiB payloads, beside `openssl speed -evp`
// of the same ciphers measured in the same run. Ends with one ratio line per cipher:
// our bytes per second over openssl's (above 1: faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/Aes128.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionSecurityKeys.h"
#include "gantrel/sessionmanager/Sm4.h"

namespace {

// A multiple of the 16-byte block, so the portable AES run gets 16384 / 16 = 1024 whole blocks.
// The openssl run is given the same size, which keeps the ratios comparable.
constexpr uint32_t kPayload = 16384;

// Times one-shot encryption through the session security interface. The buffers are allocated
// before the loop, and the output is sized by SessionBlockCipherTextLen because the cipher text
// can be longer than the payload.
void ModeEncrypt(benchmark::State& state, uint8_t type) {
  std::vector<uint8_t> in(kPayload, 0x5a), out(SessionBlockCipherTextLen(kPayload));
  ISessionSecurity* sec = GetSessionSecurity(type);
  uint32_t used = 0;
  for (auto _ : state) {
    sec->Encrypt(in.data(), kPayload, nullptr, out.data(), uint32_t(out.size()), &used);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts payload bytes, not cipher text bytes. This call also makes the library produce the
  // bytes_per_second counter that RecordingReporter looks up.
  state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// Calls the table-based block routine directly with the current session AES key, going around
// ISessionSecurity. Input and output are both exactly kPayload bytes.
void AesPortable(benchmark::State& state) {
  std::vector<uint8_t> in(kPayload, 0x5a), out(kPayload);
  const auto& key = CurrentSessionSecurityKeys().aes;
  for (auto _ : state) {
    sessionsecurity::Aes128EncryptBlocksPortable(key, in.data(), out.data(), kPayload / 16);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

void ModeDecrypt(benchmark::State& state, uint8_t type) {
  std::vector<uint8_t> in(kPayload, 0x5a), cipher(SessionBlockCipherTextLen(kPayload)), out(cipher.size());
  ISessionSecurity* sec = GetSessionSecurity(type);
  uint32_t cipherLen = 0, used = 0;
  // Encrypts once outside the timed loop, so only decryption is measured. cipherLen then holds the
  // real cipher text length, which Decrypt needs rather than the buffer's size.
  sec->Encrypt(in.data(), kPayload, nullptr, cipher.data(), uint32_t(cipher.size()), &cipherLen);
  for (auto _ : state) {
    if (!sec->Decrypt(cipher.data(), cipherLen, nullptr, out.data(), uint32_t(out.size()), &used)) {
      state.SkipWithError("decrypt refused");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// Prints the usual console table and also keeps each benchmark's rate by name, so main can compute
// ratios after the run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregate rows such as mean or median are left out. With repetitions, the last one under a
      // name replaces the earlier ones.
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) m_rate[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a name without a recorded rate, for example one excluded by --benchmark_filter.
  double Rate(const std::string& name) const {
    auto it = m_rate.find(name);
    return it == m_rate.end() ? 0.0 : double(it->second);
  }

 private:
  std::map<std::string, double> m_rate;
};

// Bytes per second of `openssl speed -evp <cipher>` on 16 KiB blocks; 0 when it cannot run.
double OpensslSpeed(const char* cipher) {
  const std::string cmd =
      std::string("openssl speed -evp ") + cipher + " -bytes " + std::to_string(kPayload) + " -seconds 2 -mr 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[512];
  double rate = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // "+F:<index>:<NAME>:<bytes per second>"
    if (std::strncmp(line, "+F:", 3) != 0) continue;
    // The rate is the field after the last colon: "+F:0:NAME:2500000.00" gives 2500000.
    const char* last = std::strrchr(line, ':');
    if (last != nullptr) rate = std::strtod(last + 1, nullptr);
  }
  pclose(pipe);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  // The names registered here are the keys the pairs below look up, so both places must change
  // together.
  benchmark::RegisterBenchmark("aes128_ecb_encrypt", ModeEncrypt, SESSION_SECURITY_AES_ECB);
  benchmark::RegisterBenchmark("aes128_ecb_encrypt_portable", AesPortable);
  benchmark::RegisterBenchmark("aes128_ecb_decrypt", ModeDecrypt, SESSION_SECURITY_AES_ECB);
  benchmark::RegisterBenchmark("sm4_ecb_encrypt", ModeEncrypt, SESSION_SECURITY_SM4_ECB);
  benchmark::RegisterBenchmark("sm4_ecb_decrypt", ModeDecrypt, SESSION_SECURITY_SM4_ECB);
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("AES-NI in use: %s\n", sessionsecurity::Aes128HardwareAvailable() ? "yes" : "no");
  struct Pair {
    const char* ours;
    const char* openssl;
  };
  const Pair pairs[] = {{"aes128_ecb_encrypt", "aes-128-ecb"},
                        {"aes128_ecb_encrypt_portable", "aes-128-ecb"},
                        {"sm4_ecb_encrypt", "sm4-ecb"}};
  std::map<std::string, double> peer;
  for (const auto& p : pairs) {
    // Each openssl cipher is measured once and reused: the three pairs need two runs. A failed
    // measurement is kept as 0 too.
    if (!peer.count(p.openssl)) peer[p.openssl] = OpensslSpeed(p.openssl);
    const double ours = reporter.Rate(p.ours);
    const double theirs = peer[p.openssl];
    if (ours <= 0 || theirs <= 0) {
      std::printf("ratio %s/openssl %s: not measured\n", p.ours, p.openssl);
      continue;
    }
    // For example, 3e9 against 4e9 bytes per second prints 0.75 (3000 MB/s vs 4000 MB/s).
    std::printf("ratio %s/openssl %s: %.2f (%.0f MB/s vs %.0f MB/s)\n", p.ours, p.openssl, ours / theirs, ours / 1e6,
                theirs / 1e6);
  }
  benchmark::Shutdown();
  return 0;
}
