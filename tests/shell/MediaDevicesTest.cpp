// The program's media devices and command line: the virtual camera's frame number read
// back from its picture (also after a lossy round trip), the microphone fed by a WAV file
// starting again after its end, and the options a run is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mac/CorvalinkMac/MediaDevices.h"
#include "mac/CorvalinkMac/ProgramArguments.h"
#include "platform/audio/AudioBackend.h"
#include "tests/support/TempDir.h"

namespace {

using corvalinkmac::kVirtualCameraHeight;
using corvalinkmac::kVirtualCameraWidth;

// The eight numbers cover no bit, single low bits, the step from 255 to 256 across a byte, a mixed
// pattern, the top bit alone and all sixteen bits. Each one must read back exactly, first from the
// clean picture and then from the coarsened copy.
TEST(VirtualCameraPicture, TheFrameNumberReadsBackAlsoThroughNoiseAndBlur) {
  std::vector<uint8_t> picture(size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4);
  for (uint32_t number : {0u, 1u, 2u, 255u, 256u, 4660u, 32768u, 65535u}) {
    corvalinkmac::DrawTestPicture(number, picture.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    EXPECT_EQ(corvalinkmac::ReadFrameNumber(picture.data(), kVirtualCameraWidth, kVirtualCameraHeight,
                                            kVirtualCameraWidth * 4),
              int(number));
    // What a codec does to it: a box blur of the rows and a little noise.
    std::vector<uint8_t> coded = picture;
    // Seeding from the number keeps the noise the same on every run, so a failure can be repeated.
    uint32_t seed = number + 1;
    // Starting at 4 and stopping 4 bytes short keeps both neighbours inside the buffer; the first
    // and last pixel stay as drawn. A step of 4 bytes reaches the same channel of the next pixel.
    for (size_t i = 4; i + 4 < coded.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Reads the untouched picture, not the copy, so the blur does not pile up along a row. The
      // top four bits of the seed give noise from -8 to 7. At a white to black edge, (255 + 510 +
      // 0) / 4 is 191, so 183 to 198 is stored. Without the clamp below, 255 + 7 would wrap to 6.
      const int blurred = (picture[i - 4] + 2 * picture[i] + picture[i + 4]) / 4 + int(seed >> 28) - 8;
      coded[i] = uint8_t(std::clamp(blurred, 0, 255));
    }
    EXPECT_EQ(corvalinkmac::ReadFrameNumber(coded.data(), kVirtualCameraWidth, kVirtualCameraHeight,
                                            kVirtualCameraWidth * 4),
              int(number));
  }
}

// The picture drawn a pixel at a time from its definition: what receivers compare against.
std::vector<uint8_t> PictureByPixel(uint32_t number, int width, int height) {
  std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
  // The drift wraps with the width: at 640, number 159 shifts by 636 and number 160 by 0 again.
  const int shift = int(number * 4 % uint32_t(width));
  const int side = height / 4;
  const int boxX = int(number * 6 % uint32_t(width - side));
  // The box stays below the 24 band rows and inside the picture: at 640 x 360, number 160 gives
  // side 90, boxX 960 % 550 = 410 and boxY 24 + 480 % 246 = 258. The height must be at least 33,
  // or the divisor is no longer positive.
  const int boxY = 24 + int(number * 3 % uint32_t(height - 24 - side));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
      const bool box = x >= boxX && x < boxX + side && y >= boxY && y < boxY + side;
      // The band is sixteen equal cells, and columns left over belong to the background: 333 wide
      // gives cells of 20, so columns 320 to 332 are not band.
      const bool band = y < 24 && x < width / 16 * 16;
      // The lowest bit is the leftmost cell. Number 4660 (0x1234) lights cells 2, 4, 5, 9 and 12.
      // The max keeps the division valid for widths under 16.
      const uint8_t bit = (number >> (x / std::max(1, width / 16))) & 1 ? 255 : 0;
      // Bytes run blue, green, red, alpha. Blue rises and red falls down the picture, while green
      // runs across it and moves with the shift; the band wins over the box, and the box over the
      // background.
      p[0] = band ? bit : box ? 40 : uint8_t(60 + 120 * y / height);
      p[1] = band ? bit : box ? 220 : uint8_t(40 + 160 * ((x + shift) % width) / width);
      p[2] = band ? bit : box ? 250 : uint8_t(200 - 120 * y / height);
      p[3] = 255;
    }
  return bgra;
}

TEST(VirtualCameraPicture, IsThePictureOfItsDefinitionPixelForPixel) {
  // The camera's size, odd sizes whose band leaves columns over, the drift and the box
  // at and past their wrap, and a size change between two pictures drawn in one thread.
  struct Case {
    int width, height;
    uint32_t number;
  } cases[] = {{640, 360, 0},   {640, 360, 1},   {640, 360, 159}, {640, 360, 160}, {640, 360, 4660},
               {640, 360, 65535}, {333, 181, 7}, {333, 181, 83},  {129, 40, 1000}, {640, 360, 12345},
               {1280, 720, 321}};
  for (const Case& c : cases) {
    // The 0x55 fill exposes pixels the drawing skips: their alpha would not be 255.
    std::vector<uint8_t> drawn(size_t(c.width) * size_t(c.height) * 4, 0x55);
    corvalinkmac::DrawTestPicture(c.number, drawn.data(), c.width, c.height);
    const std::vector<uint8_t> expected = PictureByPixel(c.number, c.width, c.height);
    size_t first = 0;
    while (first < drawn.size() && drawn[first] == expected[first]) ++first;
    EXPECT_EQ(first, drawn.size()) << c.width << " x " << c.height << " picture " << c.number
                                   << " differs first at pixel " << first / 4 << " (x " << first / 4 % size_t(c.width)
                                   << ", y " << first / 4 / size_t(c.width) << ")";
  }
}

TEST(VirtualCameraPicture, APictureWithoutTheBandHoldsNoNumber) {
  // Grey 128 lies midway between the band's two levels, 0 and 255, so no cell is clearly a bit.
  std::vector<uint8_t> grey(size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4, 128);
  EXPECT_EQ(corvalinkmac::ReadFrameNumber(grey.data(), kVirtualCameraWidth, kVirtualCameraHeight,
                                          kVirtualCameraWidth * 4),
            -1);
  EXPECT_EQ(corvalinkmac::ReadFrameNumber(grey.data(), 64, 16, 64 * 4), -1) << "smaller than the band";
}

// Writes a 44-byte header for mono 16-bit PCM, then the samples. The stream closes on return, so
// the file is complete before a caller opens it.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::ofstream out(path, std::ios::binary);
  // Bytes are put out lowest first by shifting, whatever the host's byte order.
  auto le32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i))); };
  auto le16 = [&out](uint16_t v) { out.put(char(v)), out.put(char(v >> 8)); };
  // For 480 samples this is 960, and the RIFF size becomes 996: the whole file less its first 8
  // bytes.
  const uint32_t bytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4), le32(36 + bytes), out.write("WAVEfmt ", 8), le32(16), le16(1), le16(1), le32(uint32_t(rate)),
      le32(uint32_t(rate) * 2), le16(2), le16(16), out.write("data", 4), le32(bytes);
  for (int16_t s : samples) le16(uint16_t(s));
}

// The file's samples come again once it ended: a microphone that falls silent after
// the file's length would leave the meeting without speech.
TEST(FileMicrophone, TheFileStartsAgainAfterItsEnd) {
  testsupport::TempDir dir;
  const int rate = 48000;
  std::vector<int16_t> ramp(480);  // 10 ms
  // Values 100 to 579 are all different and never zero, so silence or a skipped or repeated sample
  // shows up in the comparison.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(100 + i);
  const std::string path = dir / "ramp.wav";
  WriteWav(path, ramp, rate);
  corvalinkmac::MediaDevices devices;
  corvalinkmac::MediaChoice choice;
  choice.micFile = path;
  std::string error;
  ASSERT_TRUE(devices.Start(choice, &error)) << error;
  auto backend = platform::audio::GetAudioBackend();
  ASSERT_TRUE(backend);
  uint32_t input = 0;
  ASSERT_TRUE(backend->DefaultDevice(platform::audio::Direction::Input, &input));
  // The lock and the samples are declared before the stream, so they are destroyed after it; the
  // callback holds references to both.
  std::mutex lock;
  std::vector<int16_t> heard;
  std::unique_ptr<platform::audio::AudioStream> stream;
  ASSERT_EQ(backend->OpenInput(input, 480,
                               [&](const int16_t* buffer, int frames) {
                                 std::lock_guard<std::mutex> hold(lock);
                                 heard.insert(heard.end(), buffer, buffer + frames);
                               },
                               &stream),
            platform::audio::OpenStatus::Ok);
  ASSERT_EQ(stream->Start(), 0);
  // Five passes are 2400 samples, 50 ms of sound at this rate; the deadline only ends a run in
  // which the microphone stalls.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      // The inner block releases the lock before the sleep, so the callback can append meanwhile.
      std::lock_guard<std::mutex> hold(lock);
      if (heard.size() >= ramp.size() * 5) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the microphone delivered too little";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stream->Stop();
  std::lock_guard<std::mutex> hold(lock);
  // The first sample heard must be the file's first, and sample 480 must be 100 again, with no gap
  // at the seam.
  for (size_t i = 0; i < ramp.size() * 5; ++i) ASSERT_EQ(heard[i], ramp[i % ramp.size()]) << "at sample " << i;
}

TEST(FileMicrophone, AFileThatIsNotSoundIsRefusedWithItsReason) {
  testsupport::TempDir dir;
  // Empty bytes mean that no file is written. The float header is given its length, 44, because it
  // contains zero bytes that would otherwise end the string early; its format tag is 3, not the 1
  // of PCM.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"missing.wav", "", "cannot be opened"},
      {"text.wav", "hello, this is no sound", "not a WAV file"},
      {"float.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\3\0\1\0\x80\xbb\0\0\0\xee\2\0\4\0\x20\0data\0\0\0\0", 44),
       "not 16-bit PCM"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // Start reads them.
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    corvalinkmac::MediaDevices devices;
    corvalinkmac::MediaChoice choice;
    choice.micFile = path;
    std::string error;
    EXPECT_FALSE(devices.Start(choice, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ProgramArguments, TheOptionsOfARun) {
  // Refused rows cover a missing or empty value, a room that is not wholly digits or is too large,
  // a leave time that is not positive, and a picture interval without a folder. A link and
  // -resetConfigData are accepted and leave these fields at their defaults.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* room;
    double leave;
    double png;
    bool camera;
    bool stats = false;
    const char* dump = "";
  } cases[] = {
      {{"--stats", "--virtual-camera"}, true, "", 0, 0, true, true},
      {{}, true, "", 0, 0, false},
      {{"--join", "801", "--name", "Ann", "--virtual-camera"}, true, "801", 0, 0, true},
      {{"--leave-after", "30", "--png-every", "5", "--png-dir", "/tmp/p"}, true, "", 30, 5, false},
      {{"--join", "80a"}, false, "", 0, 0, false},
      {{"--join", "99999999999"}, false, "", 0, 0, false},
      {{"--join"}, false, "", 0, 0, false},
      {{"--leave-after", "0"}, false, "", 0, 0, false},
      {{"--leave-after", "-3"}, false, "", 0, 0, false},
      {{"--png-every", "5"}, false, "", 0, 0, false},  // where to?
      {{"corvalink://roomID(801)", "-resetConfigData"}, true, "", 0, 0, false},
      {{"--dump-received", "/tmp/d", "--join", "801"}, true, "801", 0, 0, false, false, "/tmp/d"},
      {{"--dump-received"}, false, "", 0, 0, false},
      {{"--dump-received", ""}, false, "", 0, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> all = {"CorvalinkMac"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers are taken only once the list is complete, since a later insert could move the
    // strings.
    for (std::string& arg : all) argv.push_back(arg.data());
    corvalinkmac::ProgramArguments parsed;
    std::string error;
    const bool ok = corvalinkmac::ParseProgramArguments(int(argv.size()), argv.data(), &parsed, &error);
    const std::string line = c.args.empty() ? "(none)" : c.args[0];
    ASSERT_EQ(ok, c.ok) << line << ": " << error;
    // A refused command line must give a reason; its parsed values are not checked.
    if (!ok) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(parsed.run.joinRoom, c.room) << line;
    EXPECT_EQ(parsed.run.leaveAfterSeconds, c.leave) << line;
    EXPECT_EQ(parsed.run.pngEverySeconds, c.png) << line;
    EXPECT_EQ(parsed.media.virtualCamera, c.camera) << line;
    EXPECT_EQ(parsed.run.stats, c.stats) << line;
    EXPECT_EQ(parsed.dumpDir, c.dump) << line;
  }
}

}  // namespace
