// The media-file grabber stand-in over clips made by ffmpeg: the picture a file has, its
// pictures as H.264 to the sinks in real time, and the play state it takes. This
// program's framework has no "AudioProcessor", so a file's sound cannot be encoded here
// and a file of sound only is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

class Sinks final : public IVideoEncDataSink, public IAudioDataSink {
 public:
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    if (frame->layerCount == 0) return;
    const VideoEncodedLayer& layer = frame->layers[0];
    width = layer.width;
    height = layer.height;
    if (layer.keyFrame) ++keyFrames;
    if (layer.length > 4 && layer.data[0] == 0 && layer.data[1] == 0) ++startCodes;
    ++pictures;
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}
  void OnAudioData(const uint8_t*, uint32_t length, uint64_t) override {
    if (length > 6) ++packets;
  }
  std::atomic<int> pictures{0}, keyFrames{0}, startCodes{0}, packets{0};
  std::atomic<int> width{0}, height{0};
};

class MediaGraberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* made = nullptr;
    IComponentFactory* factory = nullptr;
    ASSERT_EQ(Framework()->QueryInterface(IID_IComponentFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateComponent(CLSID_MediaGraber, IID_IMediaGraber, nullptr, &made), S_OK);
    factory->Release();
    grabber = static_cast<IMediaGraber*>(made);
    ASSERT_EQ(grabber->QueryInterface(IID_IVideoEncSource, reinterpret_cast<void**>(&video)), S_OK);
    ASSERT_EQ(grabber->QueryInterface(IID_IAudioEncSource, reinterpret_cast<void**>(&audio)), S_OK);
    video->AddEncDataSink(&sinks, 0, 0);
    audio->AddDataSink(&sinks, 0);
  }
  void TearDown() override {
    if (!grabber) return;
    grabber->Close();
    video->RemoveEncDataSink(&sinks);
    audio->RemoveDataSink(&sinks);
    video->Release();
    audio->Release();
    grabber->Release();
  }
  // A clip of the lavfi sources given ("testsrc2", "sine"), 2 s, 320 x 240.
  std::wstring Clip(const std::string& name, bool picture, bool sound) {
    const std::string path = dir.path() + "/" + name;
    std::string command = "ffmpeg -v error -y";
    if (picture) command += " -f lavfi -i testsrc2=size=320x240:rate=30:duration=2";
    if (sound) command += " -f lavfi -i sine=frequency=440:duration=2";
    if (picture) command += " -c:v libx264 -pix_fmt yuv420p";
    if (sound) command += " -c:a aac";
    command += " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return std::wstring(path.begin(), path.end());
  }
  bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  testsupport::TempDir dir;
  IMediaGraber* grabber = nullptr;
  IVideoEncSource* video = nullptr;
  IAudioEncSource* audio = nullptr;
  Sinks sinks;
};

TEST_F(MediaGraberTest, AFilesKindsAreWhatItHas) {
  struct Case {
    const char* name;
    bool picture, sound;
  };
  const Case cases[] = {{"both.mp4", true, true}, {"picture.mp4", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring file = Clip(c.name, c.picture, c.sound);
    MediaShareFileInfo info;
    ASSERT_EQ(grabber->Open(file.c_str(), &info), S_OK);
    EXPECT_EQ(info.videoSource, static_cast<void*>(video));
    grabber->Close();
  }
  MediaShareFileInfo sound;
  const std::wstring soundOnly = Clip("sound.m4a", false, true);
  EXPECT_LT(grabber->Open(soundOnly.c_str(), &sound), 0) << "no encoder for its sound here";
  MediaShareFileInfo info;
  EXPECT_LT(grabber->Open(L"/nonexistent/clip.mp4", &info), 0);
}

// A playlist that names a clip on a web server, and the clip's address itself: the share
// reads files only, so it plays neither and asks the server for nothing.
TEST_F(MediaGraberTest, AWebServersClipIsNeitherPlayedNorFetched) {
  ASSERT_EQ(testsupport::Shell("mkdir -p " + dir.path() + "/web && timeout 60 ffmpeg -v error -y -f lavfi -i "
                               "testsrc2=size=320x240:rate=30:duration=1 -c:v libx264 -pix_fmt yuv420p -f mpegts " +
                               dir.path() + "/web/clip.ts"),
            0);
  testsupport::ChildProcess web({"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory",
                                 dir.path() + "/web"},
                                testsupport::ChildOptions{dir.path() + "/web.txt", false, false});
  // http.server prints "Serving HTTP on 127.0.0.1 port N" once it listens.
  std::string port;
  ASSERT_TRUE(WaitFor([&] {
    const std::string text = testsupport::ReadFile(dir.path() + "/web.txt");
    const size_t at = text.find(" port ");
    if (at == std::string::npos) return false;
    port = text.substr(at + 6, text.find(' ', at + 6) - at - 6);
    return true;
  }, 10000)) << testsupport::ReadFile(dir.path() + "/web.txt");
  const std::string playlist = dir.path() + "/list.m3u8";
  std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nhttp://127.0.0.1:" << port
                          << "/clip.ts\n#EXT-X-ENDLIST\n";
  const std::string url = "http://127.0.0.1:" + port + "/clip.ts";
  for (const std::string& file : {playlist, url}) {
    SCOPED_TRACE(file);
    MediaShareFileInfo info;
    EXPECT_LT(grabber->Open(std::wstring(file.begin(), file.end()).c_str(), &info), 0);
    EXPECT_EQ(info.videoSource, nullptr);
  }
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/web.txt").find("GET /clip.ts"), std::string::npos)
      << testsupport::ReadFile(dir.path() + "/web.txt");
}

TEST_F(MediaGraberTest, PicturesReachTheSinksInRealTimeAndAPauseHoldsThem) {
  const std::wstring file = Clip("both.mp4", true, true);
  MediaShareFileInfo info;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(grabber->Open(file.c_str(), &info), S_OK);
  ASSERT_TRUE(WaitFor([&] { return sinks.pictures >= 15; }, 3000)) << sinks.pictures << " pictures";
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(elapsed, std::chrono::milliseconds(400)) << "paced, not as fast as it decodes";
  EXPECT_LE(sinks.pictures, 25) << "30 pictures a second";
  EXPECT_EQ(sinks.width, 320);
  EXPECT_EQ(sinks.height, 240);
  EXPECT_GE(sinks.keyFrames, 1);
  EXPECT_EQ(sinks.startCodes, sinks.pictures) << "H.264 in Annex B";
  info.playState = 1;
  ASSERT_EQ(grabber->Update(&info, 0), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int paused = sinks.pictures;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(sinks.pictures - paused, 1) << "a pause holds the pictures";
  info.playState = 0;
  ASSERT_EQ(grabber->Update(&info, 0), S_OK);
  EXPECT_TRUE(WaitFor([&] { return sinks.pictures > paused + 5; }, 2000));
}

}  // namespace
}  // namespace sessiontest
