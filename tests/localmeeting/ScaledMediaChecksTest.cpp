// The checks of a long impaired run, on files made here with ffmpeg and sox whose answer
// is known: the virtual camera's pictures scaled down as a sender fits them to a tile,
// matched by their own number against the sent picture scaled the same way, and
// mislabelled; a looped sentence played for long at a delay that moves, and another
// sentence.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/TestPicture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReceivedMediaChecks.h"
#include "tests/support/TempDir.h"

// Named: the unity build compiles it beside the suite's other files.
namespace scaled_media_checks {

using corvalinkmac::kVirtualCameraHeight;
using corvalinkmac::kVirtualCameraWidth;

// The camera's pictures from `first` on as raw BGRA in `path`, each labelled `label`
// numbers later in its band.
void WritePictures(const std::string& path, uint32_t first, uint32_t count, uint32_t label) {
  const size_t bytes = size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4;
  std::vector<uint8_t> picture(bytes), labelled(bytes);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  for (uint32_t number = first; number < first + count; ++number) {
    corvalinkmac::DrawTestPicture(number, picture.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    corvalinkmac::DrawTestPicture(number + label, labelled.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    std::copy(labelled.begin(), labelled.begin() + 24 * kVirtualCameraWidth * 4, picture.begin());
    std::fwrite(picture.data(), 1, picture.size(), file);
  }
  std::fclose(file);
}

testsupport::VideoMatch Scaled(const std::string& bgra, const std::string& size, const std::string& y4m,
                               std::vector<int>* numbers) {
  EXPECT_EQ(testsupport::Shell("ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(kVirtualCameraWidth) +
                               "x" + std::to_string(kVirtualCameraHeight) + " -r 15 -i '" + bgra +
                               "' -vf scale=" + size + ":flags=area -pix_fmt yuv420p '" + y4m + "'"),
            0);
  testsupport::Y4mVideo video;
  std::string error;
  EXPECT_TRUE(testsupport::ReadY4m(y4m, &video, &error)) << error;
  return testsupport::MatchReceivedVideo(video, numbers);
}

TEST(ScaledMediaChecks, AScaledPictureIsReadByItsNumberAndMatchesTheSentOneScaledTheSameWay) {
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "sent.bgra", 500, 12, 0));
  ASSERT_NO_FATAL_FAILURE(WritePictures(dir / "late.bgra", 500, 12, 5));
  for (const char* size : {"384:216", "320:180", "640:360"}) {
    SCOPED_TRACE(size);
    std::vector<int> numbers;
    const testsupport::VideoMatch match = Scaled(dir / "sent.bgra", size, dir / "sent.y4m", &numbers);
    EXPECT_EQ(match.frames, 12u);
    EXPECT_EQ(match.numbered, 12u);
    ASSERT_EQ(numbers.size(), 12u);
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(500 + i));
    EXPECT_GE(match.worstPsnr, 35) << "ffmpeg's area scaling against the check's box filter";
    // Labelled five frames late: the moving square is elsewhere.
    const testsupport::VideoMatch late = Scaled(dir / "late.bgra", size, dir / "late.y4m", &numbers);
    EXPECT_EQ(late.numbered, 12u);
    EXPECT_LT(late.worstPsnr, 25) << "each is compared with its own number's picture";
  }
}

testsupport::Sound Wav(const std::string& path) {
  testsupport::Sound sound;
  std::string error;
  EXPECT_TRUE(testsupport::ReadWavFile(path, &sound, &error)) << error;
  return sound;
}

TEST(ScaledMediaChecks, ALongRunFollowsTheLoopedSpeechAtADelayThatMovesAndAnotherSentenceDoesNot) {
  testsupport::TempDir dir;
  const std::string sent = dir / "sent.wav", other = dir / "other.wav";
  ASSERT_EQ(testsupport::Shell("espeak-ng -s 150 -w '" + sent +
                               "' 'The quick brown fox jumps over the lazy dog by the river' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(testsupport::Shell("espeak-ng -v en+m3 -s 140 -w '" + other +
                               "' 'Peter Piper picked a peck of pickled peppers from the garden' >/dev/null 2>&1"),
            0);
  // As a receiver plays the loop for some twenty seconds: 48 kHz, half a second late,
  // then 120 ms later still after a jitter buffer grew, through a telephone band.
  const std::string played = dir / "played.wav", looped = dir / "looped.wav";
  ASSERT_EQ(testsupport::Shell("sox '" + sent + "' -r 48000 -b 16 '" + (dir / "a.wav") + "' pad 0.5 0 repeat 3 && sox '" +
                               sent + "' -r 48000 -b 16 '" + (dir / "b.wav") + "' pad 0.12 0 repeat 3 && sox '" +
                               (dir / "a.wav") + "' '" + (dir / "b.wav") + "' '" + played + "' sinc 300-3400"),
            0);
  const testsupport::SpeechWindows follows = testsupport::MatchLoopedSpeech(Wav(sent), Wav(played), 0, 4000);
  EXPECT_GE(follows.correlations.size(), 10u);
  EXPECT_GE(follows.correlation, 0.85);
  ASSERT_EQ(testsupport::Shell("sox '" + other + "' -r 48000 -b 16 '" + looped + "' repeat 6"), 0);
  const testsupport::SpeechWindows another = testsupport::MatchLoopedSpeech(Wav(sent), Wav(looped), 0, 4000);
  EXPECT_GE(another.correlations.size(), 10u);
  EXPECT_LT(another.correlation, 0.7) << "another sentence";
  // The settling time leaves the first seconds out.
  EXPECT_EQ(testsupport::MatchLoopedSpeech(Wav(sent), Wav(played), 0, 0).correlations.size(),
            follows.correlations.size() + 4);
}

}  // namespace scaled_media_checks
