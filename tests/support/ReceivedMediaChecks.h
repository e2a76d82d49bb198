#pragma once
// What a client received, measured against what the other sent: its y4m video (I420)
// frame by frame against the virtual camera's picture of the same frame number, read
// from the received frame's own band; its WAV against the sent speech file, by the
// normalised cross-correlation of the two loudness envelopes and the lag at its peak.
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

// The frame number in an I420 picture's band, or -1.
int FrameNumberOfI420(const uint8_t* i420, int width, int height);

struct VideoMatch {
  size_t frames = 0;    // in the file
  size_t numbered = 0;  // whose band held a number
  double worstPsnr = 0;
  double meanPsnr = 0;
};

// Each numbered frame against the sent picture of its number.
VideoMatch MatchReceivedVideo(const Y4mVideo& video);

// Each frame of a video the sender scaled from the camera's picture (cameraWidth x
// cameraHeight) to its own size: its number read at the camera's size, and its PSNR
// against the sent picture of that number scaled the same way (box filter).
VideoMatch MatchScaledVideo(const Y4mVideo& video, int cameraWidth, int cameraHeight, std::vector<int>* numbers);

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

struct SpeechOverRun {
  double median = 0;             // of the stretches' correlations
  std::vector<double> stretches;  // each 2 s stretch's best correlation, a second apart
};

// How well a long played sound follows the looped sent speech: the sound's 20 ms
// loudness from its first to its last loud window (over 5 % of the loudest), the first
// settleMs of it left out (a canceller learning that no echo comes back), in 2 s
// stretches a second apart, each at its own best delay into the loop (a jitter buffer
// moves the delay).
SpeechOverRun MatchSpeechOverRun(const Sound& sent, const Sound& played, double settleMs);

}  // namespace testsupport
