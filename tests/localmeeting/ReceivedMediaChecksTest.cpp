// The received-media measurements on files made here with ffmpeg and sox, whose answer
// is known: the virtual camera's pictures through a lossless and a lossy y4m, in another
// order and with frames dropped, and mislabelled; speech delayed, degraded, or another
// sentence altogether. ffmpeg's own psnr filter is the peer for the lossy file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/TestPicture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReceivedMediaChecks.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using corvalinkmac::kVirtualCameraHeight;
using corvalinkmac::kVirtualCameraWidth;

// The camera's pictures of `numbers`, in that order, as raw BGRA in `path`.
void WritePictures(const std::string& path, const std::vector<uint32_t>& numbers) {
  std::vector<uint8_t> picture(size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  for (uint32_t number : numbers) {
    corvalinkmac::DrawTestPicture(number, picture.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    std::fwrite(picture.data(), 1, picture.size(), file);
  }
  std::fclose(file);
}

std::string RawInput(const std::string& path) {
  return "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(kVirtualCameraWidth) + "x" +
         std::to_string(kVirtualCameraHeight) + " -r 15 -i '" + path + "'";
}

std::vector<uint32_t> Range(uint32_t from, uint32_t count) {
  std::vector<uint32_t> numbers;
  for (uint32_t i = 0; i < count; ++i) numbers.push_back(from + i);
  return numbers;
}

testsupport::VideoMatch Match(const std::string& y4m) {
  testsupport::Y4mVideo video;
  std::string error;
  EXPECT_TRUE(testsupport::ReadY4m(y4m, &video, &error)) << error;
  EXPECT_EQ(video.width, kVirtualCameraWidth);
  EXPECT_EQ(video.height, kVirtualCameraHeight);
  return testsupport::MatchReceivedVideo(video);
}

TEST(ReceivedMediaChecks, ReceivedFramesAreMatchedByTheirOwnNumberInAnyOrder) {
  testsupport::TempDir dir;
  // Frames from 700 on, some lost and two swapped, as a receiver may write them.
  const std::vector<uint32_t> numbers = {700, 701, 703, 702, 706, 707, 710, 40000};
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "sent.bgra", numbers));
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "sent.bgra") + " -pix_fmt yuv420p '" + (dir / "lossless.y4m") + "'"), 0);
  testsupport::Y4mVideo video;
  std::string error;
  ASSERT_TRUE(testsupport::ReadY4m(dir / "lossless.y4m", &video, &error)) << error;
  ASSERT_EQ(video.frames.size(), numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(testsupport::FrameNumberOfI420(video.frames[i].data(), video.width, video.height), int(numbers[i]));
  const testsupport::VideoMatch match = testsupport::MatchReceivedVideo(video);
  EXPECT_EQ(match.numbered, numbers.size());
  EXPECT_GE(match.worstPsnr, 40) << "ffmpeg's conversion against the check's own";

  // The same pictures labelled five frames late: the moving square is elsewhere.
  std::vector<uint8_t> bgra(size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4);
  FILE* file = std::fopen((dir / "late.bgra").c_str(), "wb");
  ASSERT_TRUE(file);
  for (uint32_t number : Range(300, 5)) {
    corvalinkmac::DrawTestPicture(number, bgra.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    std::vector<uint8_t> label(bgra.size());
    corvalinkmac::DrawTestPicture(number + 5, label.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    std::copy(label.begin(), label.begin() + 24 * kVirtualCameraWidth * 4, bgra.begin());
    std::fwrite(bgra.data(), 1, bgra.size(), file);
  }
  std::fclose(file);
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "late.bgra") + " -pix_fmt yuv420p '" + (dir / "late.y4m") + "'"), 0);
  const testsupport::VideoMatch late = Match(dir / "late.y4m");
  EXPECT_EQ(late.numbered, 5u);
  EXPECT_LT(late.worstPsnr, 25) << "a picture is compared with its own number's";
}

TEST(ReceivedMediaChecks, ALossyFilesPsnrIsFfmpegsAndAPictureWithoutANumberIsLeftOut) {
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "sent.bgra", Range(1200, 30)));
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "sent.bgra") + " -pix_fmt yuv420p '" + (dir / "sent.y4m") + "'"), 0);
  struct Case {
    int crf;
    double low, high;
  } cases[] = {{20, 40, 99}, {51, 20, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crf);
    const std::string coded = dir / ("coded-" + std::to_string(c.crf) + ".y4m");
    ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -i '" + (dir / "sent.y4m") + "' -c:v libx264 -crf " +
                                 std::to_string(c.crf) + " -f h264 - | ffmpeg -v error -y -i - -pix_fmt yuv420p '" +
                                 coded + "'"),
              0);
    const std::string peer = dir / "psnr.txt";
    ASSERT_EQ(testsupport::Shell("ffmpeg -v info -i '" + coded + "' -i '" + (dir / "sent.y4m") +
                                 "' -lavfi psnr -f null - 2>&1 | grep -o 'y:[0-9.]*' | head -1 | cut -c3- > '" + peer +
                                 "'"),
              0);
    const double ffmpegLuma = std::atof(testsupport::ReadFile(peer).c_str());
    const testsupport::VideoMatch match = Match(coded);
    EXPECT_EQ(match.numbered, 30u) << "the band survives the codec";
    EXPECT_GT(match.worstPsnr, c.low);
    EXPECT_LT(match.meanPsnr, c.high);
    // ffmpeg's figure is of the mean squared error over the file, against its own
    // conversion of the sent pictures.
    testsupport::Y4mVideo sentVideo, codedVideo;
    std::string error;
    ASSERT_TRUE(testsupport::ReadY4m(dir / "sent.y4m", &sentVideo, &error)) << error;
    ASSERT_TRUE(testsupport::ReadY4m(coded, &codedVideo, &error)) << error;
    ASSERT_EQ(codedVideo.frames.size(), sentVideo.frames.size());
    double squared = 0;
    for (size_t i = 0; i < sentVideo.frames.size(); ++i)
      squared += 255.0 * 255.0 /
                 std::pow(10, testsupport::LumaPsnr(codedVideo.frames[i].data(), sentVideo.frames[i].data(),
                                                    size_t(kVirtualCameraWidth) * kVirtualCameraHeight) / 10);
    EXPECT_NEAR(10 * std::log10(255.0 * 255.0 * double(sentVideo.frames.size()) / squared), ffmpegLuma, 0.05)
        << testsupport::ReadFile(peer);
    EXPECT_NEAR(match.meanPsnr, ffmpegLuma, 3) << "the check's own conversion of the sent pictures";
  }
  // A grey picture holds no number: it is counted but not compared.
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f lavfi -i color=gray:s=640x360:r=15 -frames:v 3 -pix_fmt yuv420p '" +
                               (dir / "grey.y4m") + "'"),
            0);
  const testsupport::VideoMatch grey = Match(dir / "grey.y4m");
  EXPECT_EQ(grey.frames, 3u);
  EXPECT_EQ(grey.numbered, 0u);
}

TEST(ReceivedMediaChecks, AFileThatIsNotAFullY4mIsRefusedWithItsReason) {
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "sent.bgra", Range(1, 2)));
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "sent.bgra") + " -pix_fmt yuv420p '" + (dir / "two.y4m") + "'"), 0);
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "sent.bgra") + " -pix_fmt yuv444p -strict -1 '" + (dir / "444.y4m") + "'"),
            0);
  const std::string whole = testsupport::ReadFile(dir / "two.y4m");
  testsupport::WriteFile(dir / "cut.y4m", whole.substr(0, whole.size() - 100));
  testsupport::WriteFile(dir / "text.y4m", "hello\n");
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {{"cut.y4m", "cut short"}, {"444.y4m", "not 4:2:0"}, {"text.y4m", "not a y4m"}, {"none.y4m", "cannot be opened"}};
  for (const Case& c : cases) {
    testsupport::Y4mVideo video;
    std::string error;
    EXPECT_FALSE(testsupport::ReadY4m(dir / c.file, &video, &error)) << c.file;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

testsupport::Sound Wav(const std::string& path) {
  testsupport::Sound sound;
  std::string error;
  EXPECT_TRUE(testsupport::ReadWavFile(path, &sound, &error)) << error;
  return sound;
}

TEST(ReceivedMediaChecks, SpeechIsFoundAtItsDelayThroughResamplingAndNoiseAndAnotherSentenceIsNot) {
  testsupport::TempDir dir;
  const std::string sent = dir / "sent.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + sent + "' 'One two three four five six seven eight nine ten'"), 0);
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 170 -w '" + (dir / "other.raw.wav") +
                               "' 'Please pass the salt and a glass of water to my friend' && sox '" +
                               (dir / "other.raw.wav") + "' -r 48000 -c 2 '" + (dir / "other.wav") + "' pad 0 1"),
            0);
  // As a receiver plays it: 48 kHz stereo, delayed, with silence after; degraded by a
  // telephone band and noise at about 10 dB below the speech.
  struct Case {
    const char* name;
    const char* effects;
    double delayMs;
    double atLeast;
  } cases[] = {{"delayed", "pad 0.15 1", 150, 0.95},
               {"later", "pad 0.27 1", 270, 0.95},
               {"degraded", "pad 0.1 1 sinc 300-3400 gain -3", 100, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string received = dir / (std::string(c.name) + ".wav");
    ASSERT_EQ(testsupport::Shell("sox '" + sent + "' -r 48000 -c 2 -b 16 '" + received + "' " + c.effects), 0);
    if (std::string(c.name) == "degraded") {
      const std::string noisy = dir / "noisy.wav";
      ASSERT_EQ(testsupport::Shell("sox '" + received + "' -p synth whitenoise vol 0.03 | sox -m '" + received +
                                   "' - -b 16 '" + noisy + "'"),
                0);
      fs::rename(noisy, received);
    }
    const testsupport::SpeechMatch match = testsupport::MatchSpeech(Wav(sent), Wav(received), 500);
    EXPECT_GE(match.correlation, c.atLeast);
    EXPECT_NEAR(match.lagMs, c.delayMs, 20);
  }
  const testsupport::SpeechMatch other = testsupport::MatchSpeech(Wav(sent), Wav(dir / "other.wav"), 500);
  EXPECT_LT(other.correlation, 0.6) << "another sentence";
  // Silence holds no speech.
  ASSERT_EQ(testsupport::Shell("sox -n -r 48000 -c 1 -b 16 '" + (dir / "silence.wav") + "' trim 0 5"), 0);
  EXPECT_LT(testsupport::MatchSpeech(Wav(sent), Wav(dir / "silence.wav"), 500).correlation, 0.3);
}

TEST(ReceivedMediaChecks, AWavWhoseWriterDidNotEndIsReadToItsEnd) {
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::Shell("sox -n -r 16000 -c 1 -b 16 '" + (dir / "tone.wav") + "' synth 1 sine 440"), 0);
  std::string bytes = testsupport::ReadFile(dir / "tone.wav");
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  bytes.replace(data + 4, 4, std::string(4, '\0'));
  testsupport::WriteFile(dir / "open.wav", bytes);
  const testsupport::Sound sound = Wav(dir / "open.wav");
  EXPECT_EQ(sound.rate, 16000);
  EXPECT_EQ(sound.samples.size(), 16000u);
  testsupport::Sound none;
  std::string error;
  testsupport::WriteFile(dir / "text.wav", "RIFF....WAVEjunk");
  EXPECT_FALSE(testsupport::ReadWavFile(dir / "text.wav", &none, &error));
  EXPECT_NE(error.find("no sound data"), std::string::npos) << error;
}

}  // namespace

namespace {

// The camera's pictures fitted to a receiver's tile by another scaler (ffmpeg's area
// filter): each number reads at the small size and matches the sent picture fitted by
// libyuv's box filter far above 30 dB; a picture of another number does not.
TEST(ReceivedMediaChecks, APictureFittedToASmallerTileIsMatchedAtItsSize) {
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "sent.bgra", Range(300, 20)));
  ASSERT_EQ(testsupport::Shell(RawInput(dir / "sent.bgra") + " -vf scale=384:216:flags=area -pix_fmt yuv420p '" +
                               (dir / "tile.y4m") + "'"),
            0);
  testsupport::Y4mVideo video;
  std::string error;
  ASSERT_TRUE(testsupport::ReadY4m(dir / "tile.y4m", &video, &error)) << error;
  ASSERT_EQ(video.width, 384);
  const testsupport::VideoMatch match = testsupport::MatchReceivedVideo(video);
  EXPECT_EQ(match.numbered, 20u);
  EXPECT_GT(match.worstPsnr, 35);
  EXPECT_EQ(testsupport::FrameNumberOfI420(video.frames[7].data(), 384, 216), 307);
  const std::vector<uint8_t> other = testsupport::SentPictureI420At(340, 384, 216);
  EXPECT_LT(testsupport::LumaPsnr(video.frames[7].data(), other.data(), 384 * 216), 25);
}

// The sender's file looped from its start and heard by the receiver through sox at a
// known delay, its recording starting at a known moment after the sender's: each window
// finds that delay, and another sentence or silence gives no match.
TEST(ReceivedMediaChecks, LoopedSpeechIsFoundWindowByWindowAtItsDelayOnTheSharedClock) {
  testsupport::TempDir dir;
  const std::string sent = dir / "sent.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + sent + "' 'One two three four five six seven eight nine ten'"), 0);
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 140 -v en+m3 -w '" + (dir / "other.wav") +
                               "' 'Please pass the salt and a glass of water to my friend'"),
            0);
  struct Case {
    double startMs, delayMs;  // the receiver's first sample after the sender's; the sound's delay
  } cases[] = {{700, 150}, {-300, 420}, {2500, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startMs) + " ms, " + std::to_string(c.delayMs) + " ms");
    // What plays from the receiver's start: the loop, delayed, from startMs on the clock.
    const double skip = c.startMs - c.delayMs;  // where the loop stands at the receiver's start
    const std::string looped = dir / "looped.wav", heard = dir / "heard.wav";
    ASSERT_EQ(testsupport::Shell("sox '" + sent + "' '" + looped + "' repeat 8"), 0);
    const std::string head = skip >= 0 ? "trim " + std::to_string(skip / 1000) : "pad " + std::to_string(-skip / 1000);
    ASSERT_EQ(testsupport::Shell("sox '" + looped + "' -r 48000 -c 1 -b 16 '" + heard + "' " + head + " trim 0 16"), 0);
    const testsupport::SpeechWindows match =
        testsupport::MatchLoopedSpeech(Wav(sent), Wav(heard), c.startMs, 2000);
    EXPECT_GE(match.correlations.size(), 8u);
    EXPECT_GT(match.correlation, 0.95);
    EXPECT_NEAR(match.delayMs, c.delayMs, 20);
    const testsupport::SpeechWindows other =
        testsupport::MatchLoopedSpeech(Wav(dir / "other.wav"), Wav(heard), c.startMs, 2000);
    EXPECT_LT(other.correlation, 0.7) << "another sentence";
  }
  ASSERT_EQ(testsupport::Shell("sox -n -r 48000 -c 1 -b 16 '" + (dir / "silence.wav") + "' trim 0 8"), 0);
  EXPECT_LT(testsupport::MatchLoopedSpeech(Wav(sent), Wav(dir / "silence.wav"), 0, 2000).correlation, 0.3);
}

}  // namespace
