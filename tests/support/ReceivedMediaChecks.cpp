/*
 * Measures how closely recorded video and sound match what was sent. For video, the number drawn
 * into each received picture is read back, the same picture is drawn again, and the two are
 * compared by luma PSNR. For sound, recordings are mixed to mono and compared by their loudness in
 * 10 ms steps instead of sample by sample, which allows for different sample rates and altered
 * waveforms. The file readers return false with a message in *error, so that pointer must be
 * valid.
 */
#include "tests/support/ReceivedMediaChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <libyuv.h>

#include "mac/CorvalinkMac/TestPicture.h"

namespace testsupport {

namespace {

constexpr double kEnvelopeStepMs = 10;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift, because shifting it as an int could reach the sign
// bit.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24); }

uint8_t Clamp(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// The loudness of each 10 ms step.
std::vector<double> Envelope(const Sound& sound) {
  // At 48000 Hz a step is 480 samples. The minimum of 1 keeps the loop advancing at very low
  // rates, and an incomplete step at the end is dropped.
  const size_t step = std::max<size_t>(1, size_t(sound.rate * kEnvelopeStepMs / 1000));
  std::vector<double> envelope;
  for (size_t at = 0; at + step <= sound.samples.size(); at += step) {
    double sum = 0;
    for (size_t i = at; i < at + step; ++i) sum += double(sound.samples[i]) * sound.samples[i];
    envelope.push_back(std::sqrt(sum / double(step)));
  }
  return envelope;
}

// Subtracting the means and dividing by the spread makes the result independent of volume: a copy
// at half the loudness still gives 1. A flat input has no spread and gives 0 instead of a division
// by zero.
double Correlation(const double* a, const double* b, size_t n) {
  double meanA = 0, meanB = 0;
  for (size_t i = 0; i < n; ++i) meanA += a[i], meanB += b[i];
  meanA /= double(n), meanB /= double(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

bool ReadY4m(const std::string& path, Y4mVideo* video, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  // The comma expression stores the message first and then returns false; the other failures here
  // use the same form.
  if (!file) return *error = path + ": cannot be opened", false;
  std::string header;
  if (!std::getline(file, header) || header.rfind("YUV4MPEG2 ", 0) != 0) return *error = path + ": not a y4m file", false;
  // Skips the 10 characters of the signature and its blank, leaving words such as "W640 H480
  // C420jpeg". A header without a C word passes, as 4:2:0 is the format's default.
  std::istringstream words(header.substr(10));
  video->width = video->height = 0;
  video->frames.clear();
  for (std::string word; words >> word;) {
    if (word[0] == 'W') video->width = std::atoi(word.c_str() + 1);
    if (word[0] == 'H') video->height = std::atoi(word.c_str() + 1);
    if (word[0] == 'C' && word.rfind("C420", 0) != 0) return *error = path + ": not 4:2:0 (" + word + ")", false;
  }
  // Both sides must be even because the chroma planes have half the width and height; the upper
  // limit bounds the allocation for each frame.
  if (video->width <= 0 || video->height <= 0 || video->width > 8192 || video->height > 8192 || video->width % 2 ||
      video->height % 2)
    return *error = path + ": no size it can read", false;
  // For 640x480 this is 460800 bytes: 307200 of luma and 76800 for each chroma plane.
  const size_t size = size_t(video->width) * size_t(video->height) * 3 / 2;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("FRAME", 0) != 0) return *error = path + ": a frame without its FRAME line", false;
    std::vector<uint8_t> frame(size);
    if (!file.read(reinterpret_cast<char*>(frame.data()), std::streamsize(size)))
      return *error = path + ": the last frame is cut short", false;
    video->frames.push_back(std::move(frame));
  }
  return true;
}

double LumaPsnr(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double sum = 0;
  for (size_t i = 0; i < pixels; ++i) sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
  // Identical pictures would divide by zero, so they get the cap of 99. If every pixel is off by
  // 5, the mean square error is 25 and the result about 34.2 dB.
  if (sum == 0) return 99;
  return std::min(99.0, 10 * std::log10(255.0 * 255.0 * double(pixels) / sum));
}

std::vector<uint8_t> SentPictureI420(uint32_t number, int width, int height) {
  std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
  corvalinkmac::DrawTestPicture(number, bgra.data(), width, height);
  const size_t pixels = size_t(width) * size_t(height);
  std::vector<uint8_t> i420(pixels * 3 / 2);
  uint8_t* u = &i420[pixels];
  uint8_t* v = u + pixels / 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
      // The bytes are in the order blue, green, red. White gives 56228 / 256 = 219, plus 16 is
      // 235; black gives 16, so luma spans 16 to 235.
      i420[size_t(y) * size_t(width) + size_t(x)] = Clamp((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) / 256 + 16);
    }
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) {
      // Each chroma sample covers a 2x2 block, so the colours of its four pixels are averaged
      // first. For a grey block the weights cancel out and both planes get 128.
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = &bgra[(size_t(2 * y + dy) * size_t(width) + size_t(2 * x + dx)) * 4];
          b += p[0], g += p[1], r += p[2];
        }
      r /= 4, g /= 4, b /= 4;
      u[size_t(y) * size_t(width / 2) + size_t(x)] = Clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
      v[size_t(y) * size_t(width / 2) + size_t(x)] = Clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
    }
  return i420;
}

// The picture is drawn at the camera's size and then scaled, not drawn at the received size, so
// that the reference is shrunk from the same source picture.
std::vector<uint8_t> SentPictureI420At(uint32_t number, int width, int height) {
  const int cw = corvalinkmac::kVirtualCameraWidth, ch = corvalinkmac::kVirtualCameraHeight;
  std::vector<uint8_t> camera = SentPictureI420(number, cw, ch);
  if (width == cw && height == ch) return camera;
  const size_t pixels = size_t(width) * size_t(height), cameraPixels = size_t(cw) * size_t(ch);
  std::vector<uint8_t> fitted(pixels * 3 / 2);
  // The planes lie one after another: U starts after all luma pixels, V a quarter of that count
  // later. At 640x360 the offsets are 230400 and 288000.
  libyuv::I420Scale(camera.data(), cw, &camera[cameraPixels], cw / 2, &camera[cameraPixels * 5 / 4], cw / 2, cw, ch,
                    fitted.data(), width, &fitted[pixels], width / 2, &fitted[pixels * 5 / 4], width / 2, width, height,
                    libyuv::kFilterBox);
  return fitted;
}

int FrameNumberOfI420(const uint8_t* i420, int width, int height) {
  // A smaller picture is read at the camera's size, each point from its nearest pixel.
  const int w = std::max(width, corvalinkmac::kVirtualCameraWidth), h = std::max(height, corvalinkmac::kVirtualCameraHeight);
  // The band is black and white: its luma, stretched back to full range, is its grey.
  std::vector<uint8_t> grey(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division picks the source pixel: if the picture is enlarged to twice its width,
      // column 5 reads column 2.
      const uint8_t luma = i420[size_t(y * height / h) * size_t(width) + size_t(x * width / w)];
      uint8_t* p = &grey[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // Undoes the luma range: 16 becomes 0 and 235 becomes 255, while values outside that range
      // are clamped.
      p[0] = p[1] = p[2] = Clamp((int(luma) - 16) * 255 / 219);
      p[3] = 255;
    }
  return corvalinkmac::ReadFrameNumber(grey.data(), w, h, w * 4);
}

VideoMatch MatchReceivedVideo(const Y4mVideo& video, std::vector<int>* numbers) {
  VideoMatch match;
  match.frames = video.frames.size();
  if (numbers) numbers->clear();
  const size_t pixels = size_t(video.width) * size_t(video.height);
  double sum = 0;
  for (const std::vector<uint8_t>& frame : video.frames) {
    const int number = FrameNumberOfI420(frame.data(), video.width, video.height);
    // Unreadable frames are listed too, with their negative number, so the list lines up with
    // video.frames. They are left out of the PSNR figures.
    if (numbers) numbers->push_back(number);
    if (number < 0) continue;
    const double psnr = LumaPsnr(frame.data(), SentPictureI420At(uint32_t(number), video.width, video.height).data(), pixels);
    // The first numbered frame sets the minimum, so the field's initial value never takes part in
    // the comparison.
    match.worstPsnr = match.numbered == 0 ? psnr : std::min(match.worstPsnr, psnr);
    sum += psnr;
    ++match.numbered;
  }
  if (match.numbered) match.meanPsnr = sum / double(match.numbered);
  return match;
}

bool ReadWavFile(const std::string& path, Sound* sound, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return *error = path + ": cannot be opened", false;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return *error = path + ": not a WAV file", false;
  int channels = 0, bits = 0, format = 0;
  // Walks the chunks after the 12-byte RIFF header; each has a 4-byte name and a 4-byte size
  // before its body.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    size_t size = Le32(&bytes[at + 4]);
    const size_t body = at + 8;
    const bool data = std::memcmp(&bytes[at], "data", 4) == 0;
    // A writer that ended before it could patch the data size leaves it 0 or too large.
    if (data && (size == 0 || size > bytes.size() - body)) size = bytes.size() - body;
    if (size > bytes.size() - body) break;
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      format = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      sound->rate = int(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
    } else if (data) {
      // The format chunk must come before the data: until it is read these values are 0 and the
      // file is refused here.
      if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1 || channels > 8 || sound->rate < 8000 ||
          sound->rate > 192000)
        return *error = path + ": not 16-bit PCM at 8000 to 192000 Hz", false;
      const size_t frames = size / (2 * size_t(channels));
      sound->samples.resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        // The mean of the channels becomes one mono sample. With at most 8 channels the sum fits
        // an int and the mean fits 16 bits.
        for (int c = 0; c < channels; ++c) sum += int16_t(Le16(&bytes[body + (i * size_t(channels) + size_t(c)) * 2]));
        sound->samples[i] = int16_t(sum / channels);
      }
      return true;
    }
    // Chunks are padded to an even length, so a body of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  return *error = path + ": no sound data", false;
}

SpeechMatch MatchSpeech(const Sound& sent, const Sound& received, double maxLagMs) {
  SpeechMatch match;
  const std::vector<double> a = Envelope(sent), b = Envelope(received);
  if (a.empty() || b.size() < a.size()) return match;
  // The whole sent envelope must fit inside the received one at each lag. With 300 steps sent, 350
  // received and 1000 ms allowed, lags 0 to 50 are tried.
  const size_t lags = std::min(size_t(maxLagMs / kEnvelopeStepMs), b.size() - a.size());
  for (size_t lag = 0; lag <= lags; ++lag) {
    const double c = Correlation(a.data(), b.data() + lag, a.size());
    // A later lag must be strictly better, so on a tie the shortest delay stays.
    if (c > match.correlation) match.correlation = c, match.lagMs = double(lag) * kEnvelopeStepMs;
  }
  return match;
}

SpeechWindows MatchLoopedSpeech(const Sound& sent, const Sound& received, double receivedAfterSentMs, double settleMs) {
  SpeechWindows result;
  if (sent.rate <= 0 || received.rate <= 0 || sent.samples.empty()) return result;
  // Loudness of each 10 ms, its window's bounds from the exact times (the rates differ).
  const auto loudness = [](auto sampleAt, int64_t from, int64_t to) {
    double sum = 0;
    for (int64_t i = from; i < to; ++i) sum += double(sampleAt(i)) * sampleAt(i);
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
  };
  // Computing each bound from the step number keeps rounding from adding up: at 22050 Hz the
  // bounds are 0, 220, 441, although a step is 220.5 samples.
  const auto bound = [](const Sound& sound, int64_t step) { return step * sound.rate / 100; };
  std::vector<double> heard;
  for (int64_t k = 0; bound(received, k + 1) <= int64_t(received.samples.size()); ++k)
    heard.push_back(loudness([&](int64_t i) { return received.samples[size_t(i)]; }, bound(received, k),
                             bound(received, k + 1)));
  if (heard.empty()) return result;
  // The sender's file looped from its start, in the same 10 ms steps of the one clock.
  const int64_t loopSteps = std::max<int64_t>(1, int64_t(sent.samples.size()) * 100 / sent.rate);
  // The step on the sender's clock at which the recording begins. Floor rounds early starts
  // downwards too: -25 ms becomes step -3.
  const int64_t offset = int64_t(std::floor(receivedAfterSentMs / kEnvelopeStepMs));
  // The limit of 0 keeps the table from being empty when the recording ends before the sender
  // starts; saidAt gives silence for steps outside the table.
  const int64_t lastStep = std::max<int64_t>(0, offset + int64_t(heard.size()));
  std::vector<double> said(size_t(lastStep) + 1);
  const auto sentAt = [&](int64_t i) { return sent.samples[size_t(i % int64_t(sent.samples.size()))]; };
  for (int64_t q = 0; q <= lastStep; ++q) said[size_t(q)] = loudness(sentAt, bound(sent, q), bound(sent, q + 1));
  const auto saidAt = [&](int64_t q) { return q >= 0 && q <= lastStep ? said[size_t(q)] : 0.0; };

  const double loudest = *std::max_element(heard.begin(), heard.end());
  size_t first = heard.size(), last = 0;
  // Steps above 5 percent of the loudest one mark where sound begins and ends. In a silent
  // recording none qualifies, first stays at heard.size() and the loop below does not run.
  for (size_t k = 0; k < heard.size(); ++k)
    if (heard[k] > loudest * 0.05) first = std::min(first, k), last = k;
  constexpr size_t kWindow = 200, kStep = 100;
  const size_t settle = size_t(settleMs / kEnvelopeStepMs);
  // Windows last 2 s and start every 1 s. With first 50, last 449 and a settle time of 1000 ms,
  // they start at steps 150 and 250; one at 350 would run past the end.
  for (size_t from = first + settle; first < heard.size() && from + kWindow <= last + 1; from += kStep) {
    double best = -1, bestDelay = 0;
    // One loop length of delays is enough, since the sent sound repeats after it; a longer real
    // delay therefore shows up shortened by whole loops.
    for (int64_t delay = 0; delay < loopSteps; ++delay) {
      // What is heard now was said delay steps earlier: with offset 100, from 150 and delay 20 the
      // sender's window starts at step 230.
      const int64_t q0 = offset + int64_t(from) - delay;
      double hMean = 0, sMean = 0;
      for (size_t j = 0; j < kWindow; ++j) hMean += heard[from + j], sMean += saidAt(q0 + int64_t(j));
      hMean /= double(kWindow), sMean /= double(kWindow);
      double hs = 0, hh = 0, ss = 0;
      for (size_t j = 0; j < kWindow; ++j) {
        const double h = heard[from + j] - hMean, s = saidAt(q0 + int64_t(j)) - sMean;
        hs += h * s, hh += h * h, ss += s * s;
      }
      const double c = hh > 0 && ss > 0 ? hs / std::sqrt(hh * ss) : 0;
      if (c > best) best = c, bestDelay = double(delay) * kEnvelopeStepMs;
    }
    result.correlations.push_back(best);
    result.delaysMs.push_back(bestDelay);
  }
  if (result.correlations.empty()) return result;
  // Takes a copy, so the lists in the result stay in time order. For an even count it returns the
  // upper of the two middle values. A median keeps one bad window from dragging the result, and as
  // the two medians are taken separately they may come from different windows.
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  result.correlation = median(result.correlations);
  result.delayMs = median(result.delaysMs);
  return result;
}

}  // namespace testsupport
