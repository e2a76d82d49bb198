#pragma once
// Measurements on converted audio for the resampler tests and benchmarks: tone levels,
// test signals from the shared audio fixtures (sox and espeak-ng), libsoxr's conversion
// as the reference, and the SNR of a conversion against it after alignment by a
// fraction of a sample and the best single gain (the fixtures' SNR aligns by whole
// samples at unit gain, which the converters' DC gains would mark as noise).
#include <cstdint>
#include <string>
#include <vector>

namespace aecmeasure {

// Amplitude (relative to full scale 32768) of an integer-Hz frequency in one second of
// `samples` starting at `skip`, through a Hann window (every integer-Hz tone of the
// second falls on a bin of its own).
double ToneAmplitude(const std::vector<int16_t>& samples, int rate, int frequency, int skip);

// `seconds` of a sine at `amplitude` of full scale.
std::vector<int16_t> SoxTone(int rate, int frequency, double seconds, double amplitude);
// A linear sweep from 100 Hz to `top`, at half scale.
std::vector<int16_t> SoxSweep(int rate, int top, double seconds);
// The first fixture sentence spoken by espeak-ng, converted by sox to `rate` and
// low-passed at `top`.
std::vector<int16_t> SpeechAt(int rate, int top);

// libsoxr's conversion, as doubles on the 16-bit scale; very high quality unless
// `quick` (its quick and its high-quality settings serve the benchmarks).
enum class SoxrQuality { Quick, High, VeryHigh };
std::vector<double> SoxrConvert(const std::vector<int16_t>& in, int fromRate, int toRate,
                                SoxrQuality quality = SoxrQuality::VeryHigh);

struct Comparison {
  double snrDb = 0;  // of `signal` against gain x the delayed reference
  double gain = 0;
  double delay = 0;  // samples by which `signal` lags the reference
};
// Aligns `signal` with `reference` (integer lag by correlation within +-maxLag, then a
// fraction by windowed-sinc interpolation), scales the reference by the best single gain
// and gives the SNR over the middle of the signals (at most about 100000 samples, and
// `edge` samples left out at each end).
Comparison CompareAligned(const std::vector<int16_t>& signal, const std::vector<double>& reference, int maxLag,
                          int edge);

}  // namespace aecmeasure
