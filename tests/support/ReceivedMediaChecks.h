#pragma once
// What a client received, measured against what the other sent: its y4m video (I420)
// frame by frame against the virtual camera's picture of the same frame number, read
// from the received frame's own band, at the camera's size or fitted to a smaller one as
// the sender fits it; its WAV against the sent speech file, by the normalised
// cross-correlation of the two loudness envelopes and the lag at its peak, or window by
// window against the sender's looped file on a clock both share, with the delay.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Y4mVideo {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> frames;  // I420, width * height * 3 / 2 bytes each
};

// False, with the reason in *error, for a file that is not a 4:2:0 y4m or is cut short.
bool ReadY4m(const std::string& path, Y4mVideo* video, std::string* error);

// The luma PSNR of two pictures of the same size (99 when they are equal).
double LumaPsnr(const uint8_t* a, const uint8_t* b, size_t pixels);

// The virtual camera's picture of frame `number`, converted to I420 (BT.601, limited range).
std::vector<uint8_t> SentPictureI420(uint32_t number, int width, int height);

// The sent picture of `number` at width x height: the camera's picture in I420, scaled
// with libyuv's box filter as the sender's pre-processing fits it to a receiver's tile.
std::vector<uint8_t> SentPictureI420At(uint32_t number, int width, int height);

// The frame number in an I420 picture's band, or -1; a picture smaller than the camera's
// is read at the camera's size.
int FrameNumberOfI420(const uint8_t* i420, int width, int height);

struct VideoMatch {
  size_t frames = 0;    // in the file
  size_t numbered = 0;  // whose band held a number
  double worstPsnr = 0;
  double meanPsnr = 0;
};

// Each numbered frame against the sent picture of its number at the frame's size;
// `numbers`, when given, gets each frame's number in order (-1 where none was read).
VideoMatch MatchReceivedVideo(const Y4mVideo& video, std::vector<int>* numbers = nullptr);

struct Sound {
  int rate = 0;
  std::vector<int16_t> samples;  // mono
};

// 16-bit PCM WAV, mixed to mono. False, with the reason, otherwise.
bool ReadWavFile(const std::string& path, Sound* sound, std::string* error);

struct SpeechMatch {
  double correlation = -1;  // the peak normalised cross-correlation of the envelopes
  double lagMs = 0;         // where in the received sound the sent speech starts, at the peak
};

// The sent speech's envelope slid over the received one's, lags from 0 to maxLagMs (the
// received sound at least as long as the sent one plus the lag).
SpeechMatch MatchSpeech(const Sound& sent, const Sound& received, double maxLagMs);

struct SpeechWindows {
  double correlation = 0;  // the median of the windows' best correlations
  double delayMs = 0;      // the median of the windows' delays at their best
  std::vector<double> correlations, delaysMs;
};

// The received sound in 2 s windows a second apart, from settleMs after its first loud
// sound to its last, each against the sender's file looped from the sender's start: the
// best correlation of its envelope with the sent one at a delay from 0 to one loop, and
// that delay. `receivedAfterSentMs`: when the received sound's first sample played, after
// the sender's first sample was taken, on one clock.
SpeechWindows MatchLoopedSpeech(const Sound& sent, const Sound& received, double receivedAfterSentMs, double settleMs);

}  // namespace testsupport
