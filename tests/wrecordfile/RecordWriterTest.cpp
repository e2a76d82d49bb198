/*
 * Runs the MP4 writer, the remuxer, the screen capture glue and the vrecord tool against real
 * files and a real X screen. A recording is written as "<stem>_Copy.mp4"; Close hands it to a
 * remuxer on its own thread, which makes "<stem>.mp4" and removes the copy on success. Tests
 * therefore call WaitIdle after Close and before they look at the folder or let it go. The
 * remuxer's idle state, its test fault, the log observer and the file size limit are shared by the
 * whole process, so a test that changes one has to put it back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <limits>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/Mp4Record.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WRecordFile/ScreenCapture.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "gantrel/framework/configcenter.h"
#include "platform/screen/ScreenGrab.h"
#include "tests/wrecordfile/RecordPeers.h"

namespace {

using recordtest::Exists;
using recordtest::Listing;
using recordtest::Probe;
using recordtest::DecodedSamples;
using recordtest::Wide;
using wrecordfile::CMp4Record;
using wrecordfile::CMp4ReMuxer;
using wrecordfile::Mp4RecordParam;

constexpr uint32_t kWriterRemuxWaitMs = 60000;

Mp4RecordParam VideoParam(int width, int height) {
  Mp4RecordParam param;
  param.hasVideo = 1;
  param.videoWidth = static_cast<uint16_t>(width);
  param.videoHeight = static_cast<uint16_t>(height);
  param.videoFrameRate = 15;
  param.videoBitCount = 32;
  param.videoBitrate = 1'000'000;
  return param;
}

// The format fields depend on each other: 2 channels of 16 bits make a block of 4 bytes, and
// 48,000 blocks a second make 192,000 bytes.
Mp4RecordParam AudioParam() {
  Mp4RecordParam param;
  param.hasAudio = 1;
  param.audioBitrate = 64000;
  param.audioFormat.formatTag = 1;
  param.audioFormat.channels = 2;
  param.audioFormat.samplesPerSec = 48000;
  param.audioFormat.bitsPerSample = 16;
  param.audioFormat.blockAlign = 4;
  param.audioFormat.avgBytesPerSec = 192000;
  return param;
}

TEST(RecordSizes, EncodedSizeFollowsTheEncoder) {
  struct Case {
    int width, height;
    bool hardware;
    int encodedWidth, encodedHeight, sourceWidth;
  };
  // In software the picture is shrunk to fit 1920 by 1080 with its shape kept: 2560x1600 is
  // limited by its height, and 2560 * 1080 / 1600 = 1728. 3440x1440 is limited by its width, and
  // 803 rows are cut to 800. In hardware 2560x1440 keeps its size, but 1366 drops to 1344 instead
  // of 1360. The source width is rounded up, 1366 to 1368, in both.
  const Case cases[] = {
      {2560, 1440, false, 1920, 1080, 2560}, {2560, 1600, false, 1728, 1080, 2560},
      {3440, 1440, false, 1920, 800, 3440},  {1366, 768, false, 1360, 768, 1368},
      {1366, 768, true, 1344, 768, 1368},    {1280, 720, false, 1280, 720, 1280},
      {2560, 1440, true, 2560, 1440, 2560},
  };
  for (const Case& c : cases) {
    const wrecordfile::Mp4VideoSize size = wrecordfile::Mp4EncodedSize(c.width, c.height, c.hardware);
    EXPECT_EQ(size.encodedWidth, c.encodedWidth) << c.width << "x" << c.height << " hw " << c.hardware;
    EXPECT_EQ(size.encodedHeight, c.encodedHeight) << c.width << "x" << c.height << " hw " << c.hardware;
    EXPECT_EQ(size.sourceWidth, c.sourceWidth) << c.width << "x" << c.height << " hw " << c.hardware;
  }
}

// At the nominal 15 frames a second one frame lasts about 67 ms, so these 30 frames span little
// more than a single frame time. Stamps rounded to the frame rate would collide, and frames would
// be lost.
TEST(Mp4Writer, FramesTwoMillisecondsApartAllReachTheFile) {
  testsupport::TempDir dir;
  {
    CMp4Record writer;
    ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "burst.mp4").c_str()), S_OK);
    EXPECT_EQ(writer.OutputFileName(), dir / "burst_Copy.mp4");
    const Mp4RecordParam param = VideoParam(320, 240);
    ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
    std::vector<uint8_t> frame(320 * 240 * 4);
    for (int i = 0; i < 30; ++i) {
      // Shades run from 0 to 232 in steps of 8, so no two frames are alike and the value still
      // fits a byte.
      std::memset(frame.data(), i * 8, frame.size());
      // No tick is passed, so the time of the call is what sets the frames apart, hence the sleep
      // below.
      ASSERT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, frame.data(), frame.size()), S_OK) << i;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the spacing under test
    }
    writer.Close();
  }
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  const std::string file = dir / "burst.mp4";
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"burst.mp4"});
  EXPECT_EQ(Probe(file, "stream=nb_frames", "v"), "30");
  std::istringstream pts(Probe(file, "packet=pts", "v"));
  // Starts below zero so that a first packet at 0 passes the strict comparison.
  long long last = -1;
  int count = 0;
  for (std::string line; std::getline(pts, line); ++count) {
    const long long value = std::stoll(line);
    EXPECT_GT(value, last) << "packet " << count;
    last = value;
  }
  EXPECT_EQ(count, 30);
}

TEST(Mp4Writer, AudioIsStampedBySamplesAndFlushedAtClose) {
  testsupport::TempDir dir;
  // 2.5 s plus 100 samples, written far faster than real time in 2,048-byte blocks.
  std::vector<uint8_t> pcm = recordtest::SoxTone(2.5, 440, 0.3, dir.path());
  ASSERT_EQ(pcm.size(), 480000u);
  // 400 bytes are 100 stereo samples of silence. They keep the total from being a whole number of
  // encoder frames, so Close has a partial frame to flush.
  pcm.resize(pcm.size() + 400, 0);
  {
    CMp4Record writer;
    ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "tone.mp4").c_str()), S_OK);
    const Mp4RecordParam param = AudioParam();
    ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
    for (size_t at = 0; at < pcm.size(); at += 2048) {
      // The last block is shorter: 480,400 bytes are 234 blocks of 2,048 and one of 1,168.
      const uint32_t size = static_cast<uint32_t>(std::min<size_t>(2048, pcm.size() - at));
      ASSERT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, pcm.data() + at, size), S_OK);
    }
    writer.Close();
  }
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  const std::string file = dir / "tone.mp4";
  EXPECT_EQ(Probe(file, "stream=codec_name,sample_rate,channels", "a"), "aac\n48000\n2");
  // Every sample written comes back, and only the silence completing the last frame on
  // top: the encoder's 1,024 priming samples are skipped by the edit list.
  const size_t written = pcm.size() / 4;
  const size_t decoded = DecodedSamples(file);
  EXPECT_GE(decoded, written);
  // 120,100 samples fill 118 frames of 1,024, or 120,832 samples. Priming left in would add
  // another 1,024 and break this bound.
  EXPECT_LT(decoded, written + 1024);
  // The decoder's messages are sent to standard output, so an empty string means that it had no
  // complaint.
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
}

TEST(Mp4Writer, AudioStartingAfterTheVideoSkipsItsPrimingAndKeepsItsPlace) {
  // Frames from tick 0, audio from 500 ms on: the final file waits 500 ms, then plays
  // the first sample written, not the encoder's priming.
  testsupport::TempDir dir;
  std::vector<uint8_t> pcm = recordtest::SoxTone(1.0, 440, 0.3, dir.path());
  ASSERT_EQ(pcm.size(), 192000u);
  {
    CMp4Record writer;
    ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "late.mp4").c_str()), S_OK);
    Mp4RecordParam param = VideoParam(320, 240);
    const Mp4RecordParam audio = AudioParam();
    param.hasAudio = 1;
    param.audioBitrate = audio.audioBitrate;
    param.audioFormat = audio.audioFormat;
    ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
    const uint32_t start = 1000;  // any tick: times count from the first sample
    std::vector<uint8_t> frame(320 * 240 * 4, 0x40);
    // 23 frames reach tick offset 1,466, about the 1.5 s at which the late second of audio ends.
    for (uint32_t i = 0; i < 23; ++i) {
      const uint32_t tick = start + i * 1000 / 15;
      ASSERT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, frame.data(), frame.size(), tick), S_OK);
      // Frame 8 is stamped 533 ms after the start, so the audio arrives once the video has already
      // passed its 500 ms mark.
      if (i != 8) continue;
      // The whole second of audio at once, its first block stamped 500 ms after the first frame.
      for (size_t at = 0; at < pcm.size(); at += 2048) {
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(2048, pcm.size() - at));
        // All blocks carry the same tick. The decoded length checked below shows that the later
        // ones still follow one another instead of piling up at 500 ms.
        ASSERT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, pcm.data() + at, size, start + 500), S_OK);
      }
    }
    writer.Close();
  }
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  const std::string file = dir / "late.mp4";
  const size_t decoded = DecodedSamples(file);
  EXPECT_GE(decoded, pcm.size() / 4);
  EXPECT_LT(decoded, pcm.size() / 4 + 1024);
  const double video = std::atof(Probe(file, "stream=start_time", "v").c_str());
  const double sound = std::atof(Probe(file, "stream=start_time", "a").c_str());
  // The priming lasts about 21 ms, so a tolerance of 5 ms still tells a start shifted by it from
  // the right one.
  EXPECT_NEAR(sound - video, 0.5, 0.005);
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
}

TEST(Mp4Writer, KindsAndStatesAnswerAsDocumented) {
  testsupport::TempDir dir;
  CMp4Record writer;
  const uint8_t sample[2048] = {};
  // The answer 1 is not a failure code: SUCCEEDED() accepts it, so a caller who needs to know
  // whether the sample was written must compare with S_OK.
  EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, sample, sizeof(sample)), 1);  // not open
  EXPECT_EQ(writer.SetOutputFileName(nullptr), E_POINTER);
  ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "kinds.mp4").c_str()), S_OK);
  Mp4RecordParam none;
  // A parameter block with neither video nor audio is refused, and the writer can still be opened
  // afterwards.
  EXPECT_EQ(writer.OpenRaw(&none, nullptr, 0), E_INVALIDARG);
  const Mp4RecordParam param = AudioParam();
  ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
  // An unknown kind is passed over with S_OK, while a known kind without a stream, as on the next
  // line, is an error.
  EXPECT_EQ(writer.WriteStreamSample(2, sample, sizeof(sample)), S_OK);
  EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, sample, sizeof(sample)), E_UNEXPECTED);
  EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, sample, sizeof(sample)), S_OK);
  writer.Close();
  EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, sample, sizeof(sample)), 1);  // closed
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
}

TEST(Mp4Writer, AnExistingCopyIsNeverTruncated) {
  testsupport::TempDir dir;
  recordtest::RecordLogCapture log;
  // Takes the name the writer would use for its working copy.
  testsupport::WriteFile(dir / "busy_Copy.mp4", "still being read");
  {
    CMp4Record writer;
    ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "busy.mp4").c_str()), S_OK);
    const Mp4RecordParam param = AudioParam();
    EXPECT_EQ(writer.OpenRaw(&param, nullptr, 0), E_FAIL);
    // Close after a refused open must not start a remux of the foreign file, which would remove it
    // on success.
    writer.Close();
  }
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  EXPECT_TRUE(log.Logged("dCMp4Record::OpenRaw '" + (dir / "busy_Copy.mp4") + "' exists, refusing to overwrite it\n"));
  EXPECT_EQ(testsupport::ReadFile(dir / "busy_Copy.mp4"), "still being read");
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"busy_Copy.mp4"});
}

TEST(Mp4Writer, AWriteErrorIsLoggedAndAnsweredWithOne) {
  testsupport::TempDir dir;
  recordtest::RecordLogCapture log;
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));  // the file size limit below is process-wide
  CMp4Record writer;
  ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "full.mp4").c_str()), S_OK);
  const Mp4RecordParam param = VideoParam(320, 240);
  // Opened before the limit is lowered, so the failure comes from writing a frame and not from
  // creating the file.
  ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // fails with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the test may raise it again without special rights.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Noise compresses badly and soon fills 64 KiB. The fixed seed gives the same frames on each
  // run.
  std::mt19937 noise(7);
  std::vector<uint8_t> frame(320 * 240 * 4);
  HRESULT result = S_OK;
  for (int i = 0; i < 200 && result == S_OK; ++i) {
    for (auto& byte : frame) byte = static_cast<uint8_t>(noise());
    result = writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, frame.data(), frame.size());
  }
  // Limit and handler are restored before any check can end the test, and before Close writes what
  // is left.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(log.Logged("CMp4Record::WriteStreamSample,Error while writing video frame.\n"));
  writer.Close();
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
}

TEST(Mp4Writer, NoHardwareEncoderHereSoTheSlotIsGivenBack) {
  testsupport::TempDir dir;
  recordtest::RecordLogCapture log;
  auto* center = new CConfigCenter(nullptr, nullptr, "");
  // The test holds its own reference, so the center stays alive until the matching release below.
  center->NonDelegatingAddRef();
  ASSERT_TRUE(center->Set("sonvix.video.gpu.enc.num", "1"));
  CHWAccController& slots = wrecordfile::RecordHWAccController();
  slots.SetConfigCenter(center);
  {
    CMp4Record writer;
    ASSERT_EQ(writer.SetOutputFileName(Wide(dir / "hw.mp4").c_str()), S_OK);
    const Mp4RecordParam param = VideoParam(1366, 768);
    ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
    EXPECT_FALSE(writer.HardwareEncoder());
    EXPECT_EQ(writer.EncodedWidth(), 1360);
    EXPECT_EQ(writer.SourceWidth(), 1368);
    // Adding 0 reads the counter without changing it. The writer is still open here, so the slot
    // went back when the software encoder was chosen and not at Close.
    EXPECT_EQ(center->IncreaseCounter("sonvix.video.gpu.enc.num", 0), 0);
    // A 1366-wide picture is read whole, though the scaler takes rows of 1368.
    std::vector<uint8_t> frame(1366 * 768 * 4, 0x80);
    EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, frame.data(), frame.size()), S_OK);
    // Four bytes short of 1366 * 768 * 4 = 4,196,352 is one pixel missing, and the frame is
    // refused rather than read past its end.
    EXPECT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleVideo, frame.data(), frame.size() - 4), 1);
    writer.Close();
  }
  // The controller outlives this test, so it must let go of the center before the last reference
  // here is dropped.
  slots.SetConfigCenter(nullptr);
  center->NonDelegatingRelease();
  EXPECT_TRUE(log.Logged("CMp4Record::OpenRaw,find video codec that is sw encoder.\n"));
  EXPECT_FALSE(log.Logged("CMp4Record::OpenRaw,find video codec that is hw encoder.\n"));
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  EXPECT_EQ(Probe(dir / "hw.mp4", "stream=width,height", "v"), "1360\n768");
}

// Writes a short audio recording "<stem>_Copy.mp4" and lets its remuxer run.
void RecordAudio(const std::string& stemPath, double seconds) {
  CMp4Record writer;
  ASSERT_EQ(writer.SetOutputFileName(Wide(stemPath + ".mp4").c_str()), S_OK);
  const Mp4RecordParam param = AudioParam();
  ASSERT_EQ(writer.OpenRaw(&param, nullptr, 0), S_OK);
  std::vector<uint8_t> block(2048, 0);
  // Whole blocks only: 1.0 s is 93.75 blocks, so 93 are written, about 0.99 s.
  for (int i = 0; i < static_cast<int>(seconds * 192000 / 2048); ++i) {
    for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>((k * 7 + i) & 0x3F);
    ASSERT_EQ(writer.WriteStreamSample(wrecordfile::kMp4SampleAudio, block.data(), block.size()), S_OK);
  }
  writer.Close();
}

TEST(Mp4Remuxer, OutputNamesCutAtTheLastUnderscore) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"/rec/2024-5-1-9-30-0_Copy.mp4", "/rec/2024-5-1-9-30-0.mp4"},
      {"/rec/my_meeting_Copy.mp4", "/rec/my_meeting.mp4"},
  };
  // The remuxers here are never started; the names are worked out from the input path alone, and
  // the paths need not exist.
  for (const auto& c : cases) {
    CMp4ReMuxer remuxer(c.input);
    EXPECT_EQ(remuxer.OutputName(), c.output);
    // rfind from position 0 is a prefix test: the temporary name begins with the full output path.
    EXPECT_EQ(remuxer.TemporaryName().rfind(std::string(c.output), 0), 0u) << "same folder";
  }
}

TEST(Mp4Remuxer, AStemWithUnderscoreInANonAsciiFolderEndsAsTheFinalFileOnly) {
  testsupport::TempDir dir;
  // Characters outside ASCII check that the path survives the way from UTF-8 to wide and back.
  const std::string folder = dir / "Aufnahmen-Übung-会议";
  ASSERT_EQ(testsupport::Shell("mkdir '" + folder + "'"), 0);
  RecordAudio(folder + "/my_meeting", 1.0);
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"my_meeting.mp4"});
  const std::vector<std::string> boxes = recordtest::TopLevelBoxes(folder + "/my_meeting.mp4");
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  // Both iterators point into the same list, so this compares file order. With moov in front, a
  // player has the index before the media data.
  EXPECT_LT(moov, mdat);
}

TEST(Mp4Remuxer, AFileAlreadyAtTheFinalNameIsKept) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "talk.mp4", "the user's own file");
  testsupport::WriteFile(dir / "talk (1).mp4", "and another");
  RecordAudio(dir / "talk", 1.0);
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  // The first free number is taken, here 2. The numbered names sort first because a space comes
  // before a dot.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"talk (1).mp4", "talk (2).mp4", "talk.mp4"}));
  EXPECT_EQ(testsupport::ReadFile(dir / "talk.mp4"), "the user's own file");
  EXPECT_EQ(testsupport::ReadFile(dir / "talk (1).mp4"), "and another");
  const std::vector<std::string> boxes = recordtest::TopLevelBoxes(dir / "talk (2).mp4");
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moov"), boxes.end());
}

// The recorder reserves the final name with an empty file when it starts: that one is
// taken over.
TEST(Mp4Remuxer, AnEmptyFileAtTheFinalNameIsTakenOver) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "talk.mp4", "");
  RecordAudio(dir / "talk", 1.0);
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  // An empty file counts as free, so no "talk (1).mp4" appears beside it.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"talk.mp4"});
  const std::vector<std::string> boxes = recordtest::TopLevelBoxes(dir / "talk.mp4");
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moov"), boxes.end());
}

TEST(Mp4Remuxer, AFaultMidwayLeavesTheCopyAndNoFinalFile) {
  testsupport::TempDir dir;
  recordtest::RecordLogCapture log;
  // Set before the recording, because the remux begins as soon as RecordAudio closes its writer.
  CMp4ReMuxer::SetWriteFaultForTest(20);
  RecordAudio(dir / "fault", 1.0);
  const bool idle = CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs);
  // Reset before the assertion, which could otherwise leave the test with the fault still set for
  // later ones.
  CMp4ReMuxer::SetWriteFaultForTest(-1);
  ASSERT_TRUE(idle);
  EXPECT_TRUE(log.Logged("Error muxing packet\n"));
  EXPECT_FALSE(log.Logged("CMp4Remuxer Success.\n"));
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"fault_Copy.mp4"});
  // The copy is whole: a later remux of it succeeds.
  CMp4ReMuxer again((dir / "fault_Copy.mp4").c_str());
  // Runs on this thread, so the result can be checked without waiting for idle.
  EXPECT_TRUE(again.Remux());
  EXPECT_TRUE(Exists(dir / "fault.mp4"));
}

TEST(Mp4Remuxer, AnUnreadableCopyIsLoggedAndNothingIsDeleted) {
  testsupport::TempDir dir;
  recordtest::RecordLogCapture log;
  testsupport::WriteFile(dir / "broken_Copy.mp4", "not an mp4 file at all");
  auto* remuxer = new CMp4ReMuxer((dir / "broken_Copy.mp4").c_str());
  // With auto-delete on, the object belongs to its thread once that has started. The test must not
  // touch the pointer afterwards and waits through the static WaitIdle.
  remuxer->SetAutoDelete(1);
  ASSERT_NE(remuxer->StartThread(), 0);
  ASSERT_TRUE(CMp4ReMuxer::WaitIdle(kWriterRemuxWaitMs));
  EXPECT_TRUE(log.Logged("CMp4Remuxer Start.\n"));
  EXPECT_TRUE(log.Logged("Could not open input FMP4 file.\n"));
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"broken_Copy.mp4"});
}

struct Received {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  uint32_t tick = 0;
};

// Copies the picture into the Received behind the user pointer, so the test can compare it once
// the callback has returned.
void Keep(const uint8_t* data, uint32_t size, uint32_t tick, void* user) {
  auto* received = static_cast<Received*>(user);
  received->bytes.assign(data, data + size);
  received->size = size;
  received->tick = tick;
}

TEST(ScreenCaptureGlue, APaddedStrideGivesTheSamePicture) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 5;
  // A row holds 148 bytes of pixels and 44 of padding, 192 in all.
  constexpr int kStride = kWidth * 4 + 44;
  std::vector<uint8_t> packed(kWidth * kHeight * 4);
  // Filled with 0xEE first, so padding that slipped into the result would make it longer and shift
  // the rows after the first.
  std::vector<uint8_t> padded(static_cast<size_t>(kStride) * kHeight, 0xEE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * 4; ++x) {
      packed[y * kWidth * 4 + x] = padded[y * kStride + x] = static_cast<uint8_t>(y * 31 + x);
    }
  }
  const struct {
    const char* what;
    const std::vector<uint8_t>* picture;
    int stride;
  } cases[] = {{"packed", &packed, kWidth * 4}, {"padded", &padded, kStride}};
  for (const auto& c : cases) {
    // Declared before capture and so destroyed after it: the capture holds a pointer to it.
    Received received;
    wrecordfile::ScreenRecorder capture;
    // The empty rectangle makes the start answer false, but the callback stays registered.
    // captureOutput needs it, so this call has to come first.
    ASSERT_TRUE(!capture.startRecordingScreen({0, 0, 0, 0}, &Keep, &received, 15));  // no screen: callback only
    capture.captureOutput(c.picture->data(), kWidth, kHeight, c.stride, 1234);
    EXPECT_EQ(received.size, packed.size()) << c.what;
    EXPECT_EQ(received.tick, 1234u) << c.what;
    EXPECT_EQ(received.bytes, packed) << c.what;
  }
  EXPECT_EQ(wrecordfile::ScreenCapture_Pause(nullptr), E_FAIL);
  EXPECT_EQ(wrecordfile::ScreenCapture_Resume(nullptr), E_FAIL);
  EXPECT_EQ(wrecordfile::ScreenCapture_Stop(nullptr), E_FAIL);
}

void Ignore(const uint8_t*, int, int, int, uint32_t, void*) {}

TEST(ScreenGrabRect, ARectangleLeavingTheScreenIsRefused) {
  testsupport::TempDir dir;
  recordtest::XvfbScreen screen(320, 240, dir.path());
  ASSERT_TRUE(screen.Ready());
  // Close enough to the largest int that adding 100 overflows. A check written as left + width <=
  // screen width could wrap to a negative sum and accept the rectangle.
  constexpr int kFar = std::numeric_limits<int>::max() - 10;
  const struct {
    platform::ScreenRect rect;
    bool starts;
  } cases[] = {
      {{0, 0, 320, 240}, true},     {{10, 10, 311, 10}, false},  {{-1, 0, 10, 10}, false},
      {{0, 0, 0, 10}, false},       {{kFar, 0, 100, 100}, false}, {{0, kFar, 100, 100}, false},
      {{20, 0, kFar, 100}, false},
  };
  for (const auto& c : cases) {
    platform::ScreenGrab grab;
    EXPECT_EQ(grab.Start(screen.Display().c_str(), c.rect, 15, &Ignore, nullptr), c.starts)
        << c.rect.left << "," << c.rect.top << " " << c.rect.width << "x" << c.rect.height;
    // Called after refused starts as well, so Stop has to cope with a grab that never ran.
    grab.Stop();
  }
}

TEST(VrecordTool, ExitsWithFailureWhenTheRemuxFails) {
  testsupport::TempDir dir;
  recordtest::XvfbScreen screen(320, 240, dir.path());
  ASSERT_TRUE(screen.Ready());
  const struct {
    const char* stem;
    bool blocked;  // a folder stands where the remuxer writes its temporary file
    int status;
    std::vector<std::string> left;
  } cases[] = {
      {"fine", false, 0, {"fine.mp4"}},
      {"blocked", true, 1, {"blocked.mp4.remux", "blocked_Copy.mp4"}},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, since the screen has put its counter frames into the outer
    // one and Listing would show them.
    const std::string folder = dir / c.stem;
    ASSERT_EQ(testsupport::Shell("mkdir '" + folder + "'"), 0);
    if (c.blocked) {
      // A folder of that name cannot be opened as a file for writing, so the remux fails while the
      // recording itself succeeds. The copy must then remain, as the listing expects.
      ASSERT_EQ(testsupport::Shell("mkdir '" + folder + "/" + c.stem + ".mp4.remux'"), 0);
    }
    // When its time runs out, timeout exits with 124, so a tool that hangs matches neither
    // expected status.
    const std::string command = std::string("timeout 120 ") + VRECORD_PATH + " --display " + screen.Display() +
                                " --rect 0,0,320,240 --fps 15 --seconds 1 '" + folder + "/" + c.stem +
                                ".mp4' >/dev/null 2>&1";
    EXPECT_EQ(testsupport::Shell(command), c.status) << c.stem;
    EXPECT_EQ(Listing(folder), c.left) << c.stem;
  }
}

}  // namespace
