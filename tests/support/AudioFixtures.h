#pragma once
// Audio fixtures shared by the audio tests: 16-bit PCM WAV files read and written,
// speech made by espeak-ng and converted by sox (fixed voice, texts and options, cached
// in the build tree so each is made once), tones, sweeps and noise from fixed seeds, and
// the measures the tests compare with: level in dBFS, SNR after alignment by
// cross-correlation, segmental SNR. Fixtures stay a few seconds long.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Interleaved signed 16-bit PCM.
struct Pcm {
  int rate = 0;
  int channels = 1;
  std::vector<int16_t> samples;

  size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(samples.data()); }
  uint32_t ByteCount() const { return uint32_t(samples.size() * 2); }
};

// Reads a 16-bit PCM WAV file (chunks other than "fmt " and "data" are skipped); false
// when the file is missing or not 16-bit PCM.
bool ReadWav(const std::string& path, Pcm* pcm);
bool WriteWav(const std::string& path, const Pcm& pcm);

// A file of the fixture cache: made by command (with "{out}" standing for the path it
// must write) when missing, then kept. "" when the command fails. Safe for test
// programs that run at the same time: the file appears whole or not at all. A command
// still running after limitSeconds is killed and counts as failed.
std::string CachedFile(const std::string& name, const std::string& command, int limitSeconds = 120);

// Number of fixed speech texts SpeechWav knows.
constexpr int kSpeechTexts = 2;
// Speech text `index` spoken by espeak-ng, converted by sox to rate and channels; the
// cached WAV path, or "" when a tool is missing or fails.
std::string SpeechWav(int index, int rate, int channels);
// A sox-made file: `sox -n -r rate -c channels -b 16 {out} synth <synth>` (no dither).
std::string SoxSynthWav(const std::string& synth, int rate, int channels);
// `sox -D input -r rate -c channels -b 16 {out} <effects>`: sox's own conversion of an
// input, cached under the input's name.
std::string SoxConvertWav(const std::string& input, int rate, int channels, const std::string& effects = "");

// A sine whose peak is peakDbfs below full scale (dB, 32768), mono.
Pcm Tone(int rate, double hz, double peakDbfs, double seconds);
// A logarithmic sweep from fromHz to toHz at the peak level, mono.
Pcm Sweep(int rate, double fromHz, double toHz, double peakDbfs, double seconds);
// White noise of the given RMS level from a fixed seed, mono.
Pcm Noise(int rate, double rmsDbfs, double seconds, uint32_t seed);
// Far-end speech of `seconds` at 48 kHz mono: the fixed texts one after the other with
// short pauses, repeated; empty when SpeechWav cannot make them.
Pcm FarEndSpeech(double seconds);
// What a microphone hears of `far` played in a synthetic room: `bulkMs` of delay, then
// a direct path and 150 ms of decaying reflections from a fixed seed (about -6 dB in
// all), plus white near-end noise at noiseDbfs.
Pcm RoomEcho(const Pcm& far, double bulkMs, double noiseDbfs, uint32_t seed);
// A recording followed by seconds of silence.
Pcm WithSilence(const Pcm& pcm, double seconds);
// One channel of an interleaved recording.
std::vector<int16_t> Channel(const Pcm& pcm, int channel);

// RMS level against full scale (32768): 0 dBFS is a full-scale square wave, a
// full-scale sine reads -3.01. -inf for silence.
double LevelDbfs(const std::vector<int16_t>& samples);
// The lag (samples, within +-maxLag) that best aligns test with reference: test[i + lag]
// matches reference[i].
int BestLag(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int maxLag);
// SNR in dB of test against reference after alignment by cross-correlation, over the
// samples both cover. The lag found is stored when lag is not null.
double AlignedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int maxLag,
                    int* lag = nullptr);
// Mean SNR over segments of segmentSamples, each clamped to [-10, 35] dB, skipping
// segments where the reference is quieter than -60 dBFS; test[i + lag] is compared with
// reference[i].
double SegmentalSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int segmentSamples,
                      int lag = 0);

}  // namespace testsupport
