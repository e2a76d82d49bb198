/*
 * Makes, stores and compares 16-bit PCM for audio tests. Speech and sox material comes through
 * CachedFile, which runs a command once and returns the stored file's path on later calls; the
 * functions built on it return an empty string when a tool fails. Other signals are computed in
 * memory, with seeded generators making the random ones repeatable. For comparison, BestLag finds
 * the shift between two signals and AlignedSnrDb measures the error at that shift, while
 * SegmentalSnrDb takes the lag from its caller.
 */
#include "tests/support/AudioFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <utility>

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

// Little-endian read without a bounds check; the caller makes sure four bytes exist. The uint8_t
// casts stop bytes of 0x80 and above from sign-extending into the higher bits.
uint32_t U32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}

std::string CacheFolder() {
  const std::string folder = CORVA_AUDIO_CACHE;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // cannot loop forever.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string SafeName(const std::string& text) {
  std::string name;
  for (char c : text) name.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_');
  return name;
}

// Clamping comes before the narrowing, so 40000 becomes 32767 instead of wrapping to a negative
// sample.
int16_t Clip(double v) { return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))); }

const char* const kSpeechTexts_[kSpeechTexts] = {
    "The quick brown fox jumps over the lazy dog. Please call Stella and ask her to bring these things.",
    "Seven silver bells rang twice at noon, and the market slowly filled with voices.",
};
const char* const kSpeechVoices[kSpeechTexts] = {"en-us", "en-gb"};

}  // namespace

// Walks the RIFF chunks and stops at the first data chunk that follows a format chunk. A false
// return can leave the rate and channel count already overwritten.
bool ReadWav(const std::string& path, Pcm* pcm) {
  const std::string data = ReadFile(path);
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return false;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= data.size();) {
    const std::string id = data.substr(at, 4);
    const uint32_t size = U32(data, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= data.size()) {
      const uint16_t tag = U16(data, body);
      // WAVE_FORMAT_EXTENSIBLE (0xFFFE) as sox writes for more than two channels.
      if ((tag != 1 && tag != 0xFFFE) || U16(data, body + 14) != 16) return false;
      pcm->channels = U16(data, body + 2);
      pcm->rate = int(U32(data, body + 4));
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      // A truncated file can declare more data than it holds: with 1000 bytes declared and 501
      // left, 500 bytes or 250 samples are read. Clearing the low bit drops half a sample.
      const size_t bytes = std::min<size_t>(size, data.size() - body) & ~size_t(1);
      pcm->samples.resize(bytes / 2);
      std::memcpy(pcm->samples.data(), data.data() + body, bytes);
      return pcm->channels > 0;
    }
    // RIFF chunks are padded to an even length, so a 5-byte chunk moves the position by 8 + 5 + 1.
    at = body + size + (size & 1);
  }
  return false;
}

bool WriteWav(const std::string& path, const Pcm& pcm) {
  const uint32_t bytes = pcm.ByteCount();
  std::string out = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  PutU32(out, 36 + bytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, uint16_t(pcm.channels));
  PutU32(out, uint32_t(pcm.rate));
  PutU32(out, uint32_t(pcm.rate * pcm.channels * 2));
  PutU16(out, uint16_t(pcm.channels * 2));
  PutU16(out, 16);
  out += "data";
  PutU32(out, bytes);
  out.append(reinterpret_cast<const char*>(pcm.samples.data()), bytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  return bool(file);
}

// The name alone is the cache key, so it must reflect whatever shapes the content; a changed
// command under an old name still returns the old file. {out} in the command marks where the
// output path goes.
std::string CachedFile(const std::string& name, const std::string& command, int limitSeconds) {
  const std::string folder = CacheFolder();
  const std::string path = folder + "/" + name;
  if (std::filesystem::exists(path)) return path;
  // The name keeps its extension: the tools pick the file type by it.
  const std::string partial = folder + "/part" + std::to_string(getpid()) + "-" + name;
  // A hung converter must not hang the suite.
  const std::string bounded = "timeout -k 5 " + std::to_string(limitSeconds) + " " + command;
  if (Shell(Replace(bounded, "{out}", "'" + partial + "'") + " >/dev/null 2>&1") != 0) {
    std::remove(partial.c_str());
    return "";
  }
  // Renaming within one folder is atomic, so another test process sees either no file or a
  // complete one. The process id keeps their partial files apart.
  if (std::rename(partial.c_str(), path.c_str()) != 0) return "";
  return path;
}

std::string SpeechWav(int index, int rate, int channels) {
  if (index < 0 || index >= kSpeechTexts) return "";
  // The synthesizer's own output is cached once per text, and the requested rates and channel
  // counts are derived from it.
  const std::string raw = CachedFile("speech" + std::to_string(index) + ".espeak.wav",
                                     std::string("espeak-ng -v ") + kSpeechVoices[index] + " -s 150 -w {out} \"" +
                                         kSpeechTexts_[index] + "\"");
  if (raw.empty()) return "";
  return SoxConvertWav(raw, rate, channels);
}

std::string SoxSynthWav(const std::string& synth, int rate, int channels) {
  const std::string name = "synth-" + SafeName(synth) + "-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav";
  // -D turns off sox's dither, which would add random noise to the samples.
  return CachedFile(name, "sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 {out} synth " + synth);
}

std::string SoxConvertWav(const std::string& input, int rate, int channels, const std::string& effects) {
  // Only the stem enters the cache name: speech0.espeak.wav at 48000 Hz mono becomes
  // speech0.espeak-48000-1.wav. Inputs from different folders therefore need distinct file names.
  const std::string base = std::filesystem::path(input).stem().string();
  const std::string name = base + "-" + std::to_string(rate) + "-" + std::to_string(channels) +
                           (effects.empty() ? "" : "-" + SafeName(effects)) + ".wav";
  return CachedFile(name, "sox -D '" + input + "' -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                              " -b 16 {out} " + effects);
}

Pcm Tone(int rate, double hz, double peakDbfs, double seconds) {
  Pcm pcm{rate, 1, {}};
  // Peak level, not RMS: -20 dBFS gives an amplitude of 3276.8.
  const double amplitude = 32768.0 * std::pow(10.0, peakDbfs / 20.0);
  const size_t n = size_t(seconds * rate);
  for (size_t i = 0; i < n; ++i) pcm.samples.push_back(Clip(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
  return pcm;
}

Pcm Sweep(int rate, double fromHz, double toHz, double peakDbfs, double seconds) {
  Pcm pcm{rate, 1, {}};
  const double amplitude = 32768.0 * std::pow(10.0, peakDbfs / 20.0);
  // Frequency grows exponentially as fromHz * exp(k * t), and the sine below uses its integral as
  // phase. From 100 to 10000 Hz in 2 s, k is about 2.303 and the sweep passes 1000 Hz after 1 s.
  // The two frequencies must be positive and different, as k is a divisor.
  const double k = std::log(toHz / fromHz) / seconds;
  const size_t n = size_t(seconds * rate);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    pcm.samples.push_back(Clip(amplitude * std::sin(2 * M_PI * fromHz * (std::exp(k * t) - 1) / k)));
  }
  return pcm;
}

Pcm Noise(int rate, double rmsDbfs, double seconds, uint32_t seed) {
  Pcm pcm{rate, 1, {}};
  std::mt19937 random(seed);
  // Box-Muller over the generator's raw output keeps the sequence the same on every
  // standard library.
  const double sigma = 32768.0 * std::pow(10.0, rmsDbfs / 20.0);
  const size_t n = size_t(seconds * rate);
  while (pcm.samples.size() < n) {
    // Adding 1 keeps u1 above zero, where the logarithm would be infinite. The draws sit in
    // separate statements so that their order is fixed.
    const double u1 = (double(random()) + 1.0) / 4294967297.0;
    const double u2 = double(random()) / 4294967296.0;
    pcm.samples.push_back(Clip(sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2)));
  }
  return pcm;
}

Pcm FarEndSpeech(double seconds) {
  std::vector<Pcm> texts(kSpeechTexts);
  for (int i = 0; i < kSpeechTexts; ++i)
    if (!ReadWav(SpeechWav(i, 48000, 1), &texts[i])) return {};
  Pcm out{48000, 1, {}};
  const size_t n = size_t(seconds * 48000);
  // Alternates the texts with 0.3 s of silence (14400 samples) after each; the last round usually
  // overshoots and is trimmed below.
  for (int i = 0; out.samples.size() < n; i = (i + 1) % kSpeechTexts) {
    out.samples.insert(out.samples.end(), texts[i].samples.begin(), texts[i].samples.end());
    out.samples.resize(out.samples.size() + 48000 * 3 / 10, 0);
  }
  out.samples.resize(n);
  return out;
}

// Expects mono input. The result has the input's length, so echo that would ring on past the end
// is cut.
Pcm RoomEcho(const Pcm& far, double bulkMs, double noiseDbfs, uint32_t seed) {
  // Sparse response: a direct path, then a reflection every 1 to 3 ms decaying by 60 dB
  // over 200 ms, with random signs.
  std::mt19937 random(seed);
  std::vector<std::pair<size_t, double>> taps;
  const size_t bulk = size_t(bulkMs * far.rate / 1000.0);
  taps.push_back({bulk, 0.35});
  // At 48000 Hz the spacing is 48 plus 0 to 95 samples, and reflections stop 150 ms after the
  // direct path.
  for (size_t at = bulk + size_t(far.rate / 1000); at < bulk + size_t(far.rate * 0.15);
       at += size_t(far.rate / 1000) + random() % size_t(far.rate / 500)) {
    const double t = double(at - bulk) / far.rate;
    const double sign = random() % 2 ? 1.0 : -1.0;
    taps.push_back({at, sign * 0.12 * std::pow(10.0, -3.0 * t / 0.2)});
  }
  // The extra second guarantees a noise sample for every index below, despite the truncated length
  // calculation.
  const Pcm noise = Noise(far.rate, noiseDbfs, double(far.samples.size()) / far.rate + 1, seed + 1);
  Pcm out{far.rate, 1, std::vector<int16_t>(far.samples.size())};
  for (size_t n = 0; n < far.samples.size(); ++n) {
    double sum = noise.samples[n];
    for (const auto& [lag, gain] : taps)
      if (n >= lag) sum += gain * far.samples[n - lag];
    out.samples[n] = Clip(sum);
  }
  return out;
}

Pcm WithSilence(const Pcm& pcm, double seconds) {
  Pcm out = pcm;
  out.samples.resize(pcm.samples.size() + size_t(seconds * pcm.rate) * size_t(pcm.channels), 0);
  return out;
}

// The channel must be from 0 up to one less than pcm.channels, which must be positive for the loop
// to advance.
std::vector<int16_t> Channel(const Pcm& pcm, int channel) {
  std::vector<int16_t> out;
  out.reserve(pcm.Frames());
  for (size_t i = size_t(channel); i < pcm.samples.size(); i += size_t(pcm.channels)) out.push_back(pcm.samples[i]);
  return out;
}

double LevelDbfs(const std::vector<int16_t>& samples) {
  double energy = 0;
  for (int16_t s : samples) energy += double(s) * s;
  if (samples.empty() || energy == 0) return -std::numeric_limits<double>::infinity();
  // Relative to a full-scale square wave, so a sine reads about 3 dB under its peak: Tone at -20
  // dBFS measures near -23.
  return 10 * std::log10(energy / double(samples.size()) / (32768.0 * 32768.0));
}

namespace {

// The correlation of one lag, reference[i] * test[i + lag] over their overlap. It is the
// comparisons' whole cost: left out of the sanitizers' instrumentation (the callers'
// bounds are checked in BestLag), which multiplied it tenfold.
#if defined(__clang__)
__attribute__((no_sanitize("address", "undefined", "thread", "coverage")))
#elif defined(__GNUC__)
__attribute__((no_sanitize("address", "undefined", "thread")))
#endif
int64_t Correlation(const int16_t* reference, const int16_t* test, long count) {
  // A product of two samples fits 31 bits, a sum of fewer than 2^32 of them 63.
  int64_t sum = 0;
  for (long i = 0; i < count; ++i) sum += int32_t(reference[i]) * int32_t(test[i]);
  return sum;
}

}  // namespace

// A positive lag means test runs late: a click at reference[1] and test[2] gives lag 1. Scores are
// not normalised by overlap length.
int BestLag(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int maxLag) {
  const long n = long(reference.size());
  const long m = long(test.size());
  // Integer sums are exact; the double sums these replace are exact too while every
  // partial sum stays below 2^53, which an overlap under 2^23 samples guarantees. Past
  // that, the double sums (and their rounding) decide, so the chosen lag never changes.
  if (std::min(n, m) >= (1L << 23)) {
    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
      double score = 0;
      for (long i = std::max(0L, -long(lag)); i < n && i + lag < m; ++i) score += double(reference[size_t(i)]) * test[size_t(i + lag)];
      if (score > bestScore) {
        bestScore = score;
        best = lag;
      }
    }
    return best;
  }
  // The first lag wins ties, as the first score always beats -infinity.
  int best = 0;
  int64_t bestScore = 0;
  bool first = true;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    // These bounds keep both i and i + lag in range. With 100 samples on both sides and lag -10, i
    // runs from 10 to 99.
    const long start = std::max(0L, -long(lag));
    const long end = std::min(n, m - long(lag));
    const int64_t score = end > start ? Correlation(reference.data() + start, test.data() + start + lag, end - start) : 0;
    // Without the flag, a search whose scores are all negative would never beat the initial 0 and
    // would report lag 0.
    if (first || score > bestScore) {
      bestScore = score;
      best = lag;
      first = false;
    }
  }
  return best;
}

// Levels are not matched first, so a perfectly aligned copy at half amplitude scores about 6 dB.
double AlignedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int maxLag, int* lagOut) {
  const int lag = BestLag(reference, test, maxLag);
  if (lagOut) *lagOut = lag;
  double signal = 0;
  double noise = 0;
  const long n = long(reference.size());
  const long m = long(test.size());
  for (long i = std::max(0L, -long(lag)); i < n && i + lag < m; ++i) {
    const double r = reference[size_t(i)];
    const double d = r - test[size_t(i + lag)];
    signal += r * r;
    noise += d * d;
  }
  if (noise == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(signal / noise);
}

double SegmentalSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int segmentSamples,
                      int lag) {
  // The energy of a segment at -60 dBFS, about 1074 per sample. Quieter reference segments are
  // skipped, as near-silence would give meaningless ratios.
  const double quiet = double(segmentSamples) * std::pow(10.0, -60.0 / 10.0) * 32768.0 * 32768.0;
  double sum = 0;
  int segments = 0;
  const long n = long(reference.size());
  const long m = long(test.size());
  // Only whole segments inside both signals count; segmentSamples must be positive.
  for (long start = std::max(0L, -long(lag)); start + segmentSamples <= n && start + lag + segmentSamples <= m;
       start += segmentSamples) {
    double signal = 0;
    double noise = 0;
    for (long i = start; i < start + segmentSamples; ++i) {
      const double r = reference[size_t(i)];
      const double d = r - test[size_t(i + lag)];
      signal += r * r;
      noise += d * d;
    }
    if (signal < quiet) continue;
    const double snr = noise == 0 ? 35.0 : 10 * std::log10(signal / noise);
    // The limits keep one flawless or ruined segment from dominating the average; an exact match
    // counts as 35 dB.
    sum += std::clamp(snr, -10.0, 35.0);
    ++segments;
  }
  return segments ? sum / segments : 0;
}

}  // namespace testsupport
