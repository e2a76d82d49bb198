#include "tests/aec_common/measure/AudioMeasure.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/support/AudioFixtures.h"

namespace aecmeasure {

double ToneAmplitude(const std::vector<int16_t>& samples, int rate, int frequency, int skip) {
  if (static_cast<int>(samples.size()) < skip + rate) return -1;
  double re = 0, im = 0;
  for (int n = 0; n < rate; ++n) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / rate);
    const double phase = 2 * std::numbers::pi * double(frequency) * n / rate;
    re += samples[skip + n] * window * std::cos(phase);
    im += samples[skip + n] * window * std::sin(phase);
  }
  // The Hann window's coherent gain is 1/2.
  return 4 * std::hypot(re, im) / rate / 32768.0;
}

namespace {

// The mono samples of a fixture file; empty when it could not be made or read.
std::vector<int16_t> MonoSamples(const std::string& path) {
  testsupport::Pcm pcm;
  if (path.empty() || !testsupport::ReadWav(path, &pcm) || pcm.channels != 1) return {};
  return std::move(pcm.samples);
}

}  // namespace

std::vector<int16_t> SoxTone(int rate, int frequency, double seconds, double amplitude) {
  return MonoSamples(testsupport::SoxSynthWav(
      std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol " + std::to_string(amplitude), rate, 1));
}

std::vector<int16_t> SoxSweep(int rate, int top, double seconds) {
  return MonoSamples(
      testsupport::SoxSynthWav(std::to_string(seconds) + " sine 100-" + std::to_string(top) + " vol 0.5", rate, 1));
}

std::vector<int16_t> SpeechAt(int rate, int top) {
  const std::string speech = testsupport::SpeechWav(0, rate, 1);
  if (speech.empty()) return {};
  // Half scale after the low-pass, so that neither sox nor the converters clip.
  return MonoSamples(testsupport::SoxConvertWav(speech, rate, 1, "norm -6 sinc -" + std::to_string(top)));
}

std::vector<double> SoxrConvert(const std::vector<int16_t>& in, int fromRate, int toRate, SoxrQuality quality) {
  const std::vector<double> input(in.begin(), in.end());
  std::vector<double> out(static_cast<size_t>(double(in.size()) * toRate / fromRate) + 1);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const unsigned long recipe = quality == SoxrQuality::Quick ? SOXR_QQ
                               : quality == SoxrQuality::High ? SOXR_HQ
                                                              : SOXR_VHQ;
  const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
  size_t done = 0;
  if (soxr_oneshot(fromRate, toRate, 1, input.data(), input.size(), nullptr, out.data(), out.size(), &done, &io, &q,
                   nullptr) != nullptr)
    return {};
  out.resize(done);
  return out;
}

namespace {

// The two loops below are nearly all of a comparison's cost; the sanitizers'
// instrumentation of every access multiplied it several times over. Their bounds are
// those of the vectors they are handed, checked by the callers.
#if defined(__clang__)
#define CORVA_MEASURE_LOOP __attribute__((no_sanitize("address", "undefined", "thread", "coverage")))
#elif defined(__GNUC__)
#define CORVA_MEASURE_LOOP __attribute__((no_sanitize("address", "undefined", "thread")))
#else
#define CORVA_MEASURE_LOOP
#endif

// out[i] for i in [first, last): the 64 taps of kernel over reference[i - whole - k].
CORVA_MEASURE_LOOP void Filter(const double* kernel, const double* reference, int n, int whole, int first, int last,
                               double* out) {
  for (int i = first; i < last; ++i) {
    double sum = 0;
    for (int k = -31; k <= 32; ++k) {
      const int j = i - whole - k;
      if (j >= 0 && j < n) sum += kernel[k + 31] * reference[j];
    }
    out[i] = sum;
  }
}

// The correlation of signal[i] with reference[i - lag] for i in [from, to).
CORVA_MEASURE_LOOP double Correlation(const int16_t* signal, const double* reference, int lag, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += signal[i] * reference[i - lag];
  return sum;
}

// reference delayed by `delay` samples (windowed sinc, 32 taps each side), over
// [first, last) only.
std::vector<double> Delayed(const std::vector<double>& reference, double delay, size_t first, size_t last) {
  const int whole = static_cast<int>(std::floor(delay));
  const double frac = delay - whole;
  std::vector<double> kernel;
  for (int k = -31; k <= 32; ++k) {
    const double x = k - frac;  // output n reads reference[n - whole - k] ... weighted by sinc(k - frac)
    const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / 33.0);
    kernel.push_back((x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x)) * w);
  }
  std::vector<double> out(reference.size(), 0.0);
  if (last > first)
    Filter(kernel.data(), reference.data(), static_cast<int>(reference.size()), whole, static_cast<int>(first),
           static_cast<int>(last), out.data());
  return out;
}

Comparison Measure(const std::vector<int16_t>& signal, const std::vector<double>& reference, double delay, int edge) {
  const size_t end = std::min(signal.size(), reference.size()) - edge;
  const std::vector<double> ref = Delayed(reference, delay, edge, end);
  double sr = 0, rr = 0, ss = 0;
  for (size_t i = edge; i < end; ++i) {
    sr += signal[i] * ref[i];
    rr += ref[i] * ref[i];
    ss += double(signal[i]) * signal[i];
  }
  Comparison c;
  c.gain = rr > 0 ? sr / rr : 0;
  const double noise = ss - 2 * c.gain * sr + c.gain * c.gain * rr;
  c.snrDb = 10 * std::log10(c.gain * c.gain * rr / std::max(noise, 1e-9));
  c.delay = delay;
  return c;
}

}  // namespace

Comparison CompareAligned(const std::vector<int16_t>& signal, const std::vector<double>& reference, int maxLag,
                          int edge) {
  // The middle of the signals is enough to measure, and takes the alignment's cost down.
  const size_t length = std::min(signal.size(), reference.size());
  const size_t keep = std::min(length, size_t(4 * edge + 96000));
  const size_t start = (length - keep) / 2;
  if (start > 0)
    return CompareAligned(std::vector<int16_t>(signal.begin() + start, signal.begin() + start + keep),
                          std::vector<double>(reference.begin() + start, reference.begin() + start + keep), maxLag,
                          edge);
  // Whole-sample lag with the strongest correlation.
  int bestLag = 0;
  double bestCorrelation = -1e300;
  const int n = static_cast<int>(std::min(signal.size(), reference.size()));
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    const int from = std::max(edge, lag);
    const int to = std::min(n - edge, n + lag);
    const double sum = to > from ? Correlation(signal.data(), reference.data(), lag, from, to) : 0;
    if (sum > bestCorrelation) bestCorrelation = sum, bestLag = lag;
  }
  // The fraction: a grid of twelfths around it, then a narrowing search.
  Comparison best = Measure(signal, reference, bestLag, edge);
  for (int step = -6; step <= 6; ++step) {
    const Comparison c = Measure(signal, reference, bestLag + step / 12.0, edge);
    if (c.snrDb > best.snrDb) best = c;
  }
  for (double width = 1 / 24.0; width > 2e-3; width /= 2) {
    for (double d : {best.delay - width, best.delay + width}) {
      const Comparison c = Measure(signal, reference, d, edge);
      if (c.snrDb > best.snrDb) best = c;
    }
  }
  return best;
}

}  // namespace aecmeasure
