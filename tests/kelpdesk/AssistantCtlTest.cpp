// assistantctl driving the Kelpdesk program over the link: a live push of two camera
// clips and a share picture to nginx, read back with ffprobe and ffmpeg; and a screen
// recording of an Xvfb display of the test with a sox tone in the screen-record channel.
// Both also through the client's own end of the link (--endpoint), which lays the
// cameras out itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogScramble.h"
#include "platform/winport/UserShm.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/RtmpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ShellOutput;

// Clips made once: two solid 320 x 240 camera clips, a green share picture, a tone.
class Media {
 public:
  static Media& Get() {
    static Media media;
    return media;
  }
  std::string red, blue, share, tone, moving;
  bool ok = true;

 private:
  Media() {
    red = m_dir / "red.h264";
    blue = m_dir / "blue.h264";
    share = m_dir / "share.yuv";
    tone = m_dir / "tone.wav";
    moving = m_dir / "moving.h264";
    ok = ok && std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=320x240:r=25 -t 4 -c:v libx264 "
                            "-preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -f h264 " + moving).c_str()) == 0;
    for (const auto& [colour, file] : {std::pair{"red", red}, std::pair{"blue", blue}}) {
      ok = ok && std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=" + std::string(colour) +
                              ":s=320x240:r=25 -t 4 -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -f h264 " +
                              file).c_str()) == 0;
    }
    ok = ok && std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x00FF00:s=320x240 -frames:v 1 "
                            "-pix_fmt yuv420p -f rawvideo " + share).c_str()) == 0;
    ok = ok && std::system(("sox -n -r 16000 -c 1 -b 16 " + tone + " synth 12 sine 440 vol 0.3").c_str()) == 0;
  }
  testsupport::TempDir m_dir;
};

// Every file under the folder, each as written and unmasked.
std::string AllFilesText(const std::string& folder) {
  std::string all;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    const std::string raw = testsupport::ReadFile(entry.path().string());
    all += raw + Corvalink::DecodeScrambledLog(raw);
  }
  return all;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The rows of the frame at `seconds`, as RGB.
std::vector<uint8_t> Grab(const std::string& file, double seconds, int width, int height) {
  const std::string rgb = ShellOutput("ffmpeg -nostdin -v error -ss " + std::to_string(seconds) + " -i " + file +
                                      " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  EXPECT_EQ(rgb.size(), size_t(width) * height * 3) << file << " at " << seconds;
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

void ExpectColour(const std::vector<uint8_t>& rgb, int width, int x, int y, std::array<int, 3> want,
                  const std::string& what) {
  const size_t at = (size_t(y) * width + x) * 3;
  ASSERT_LT(at + 2, rgb.size());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(rgb[at + c]), want[c], 40) << what << " channel " << c;
}

// The best PSNR (dB) of the canvas cell at x, y, w x h of a grab (RGB, `width` wide)
// against any frame of the clip cut to the cell's aspect around its centre and scaled
// to the cell, as the grid lays a camera out; the 4 pixels inside the cell's border are
// left out.
double CellPsnr(const std::vector<uint8_t>& rgb, int width, int x, int y, int w, int h, const std::string& clip) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  const std::string frames =
      ShellOutput("ffmpeg -nostdin -v error -i " + clip + " -vf \"crop='min(iw,ih*" + W + "/" + H + ")':'min(ih,iw*" +
                  H + "/" + W + ")',scale=" + W + ":" + H + ":flags=bilinear\" -f rawvideo -pix_fmt rgb24 -");
  const size_t frameBytes = size_t(w) * h * 3;
  constexpr int kInset = 4;
  double best = 0;
  for (size_t at = 0; at + frameBytes <= frames.size(); at += frameBytes) {
    double squares = 0;
    size_t count = 0;
    for (int row = kInset; row < h - kInset; ++row) {
      for (int col = kInset; col < w - kInset; ++col) {
        for (int c = 0; c < 3; ++c) {
          const size_t grabbed = (size_t(y + row) * width + x + col) * 3 + c;
          if (grabbed >= rgb.size()) return 0;
          const double d = double(rgb[grabbed]) - double(uint8_t(frames[at + (size_t(row) * w + col) * 3 + c]));
          squares += d * d, ++count;
        }
      }
    }
    const double mse = count ? squares / double(count) : 0;
    best = std::max(best, mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
  }
  return best;
}

bool WaitUntilTrue(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; !done(); waited += 50) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The sound of a file as 4 kHz mono samples.
std::vector<float> Mono4k(const std::string& file) {
  const std::string pcm = ShellOutput("ffmpeg -nostdin -v error -i " + file + " -vn -ac 1 -ar 4000 -f s16le -");
  std::vector<float> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(int16_t(uint16_t(uint8_t(pcm[2 * i])) | uint16_t(uint8_t(pcm[2 * i + 1])) << 8));
  return samples;
}

// The highest normalised cross-correlation of the reference's first `seconds` with the
// sound, the reference `lag` seconds later in the sound for every lag from minLag to
// maxLag (a negative lag: the sound begins within the reference), at 4 kHz.
double BestCorrelation(const std::vector<float>& sound, const std::vector<float>& reference, double seconds,
                       double minLag = 0, double maxLag = 1e6) {
  const ptrdiff_t length = ptrdiff_t(std::min(reference.size(), size_t(seconds * 4000)));
  double best = 0;
  for (ptrdiff_t lag = ptrdiff_t(minLag * 4000); lag <= ptrdiff_t(maxLag * 4000); ++lag) {
    const ptrdiff_t from = std::max<ptrdiff_t>(0, -lag);  // the reference's first sample compared
    const ptrdiff_t at = std::max<ptrdiff_t>(0, lag);     // the sound's
    if (at + length - from > ptrdiff_t(sound.size())) break;
    if (length - from < length / 2) continue;
    double dot = 0, energy = 0, referenceEnergy = 0;
    for (ptrdiff_t i = from; i < length; ++i) {
      const double a = sound[size_t(at + i - from)], b = reference[size_t(i)];
      dot += a * b, energy += a * a, referenceEnergy += b * b;
    }
    if (energy > 0 && referenceEnergy > 0) best = std::max(best, dot / std::sqrt(energy * referenceEnergy));
  }
  return best;
}

constexpr std::array<int, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

class PushToNginx : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Media::Get().ok);
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
  }
  std::unique_ptr<testsupport::ChildProcess> Push(const std::vector<std::string>& urls, double seconds,
                                                  std::vector<std::string> extra = {}) {
    const Media& media = Media::Get();
    std::vector<std::string> argv = {ASSISTANTCTL_PATH, "push", "--kelpdesk", KELPDESK_PATH, "--canvas", "640x360",
                                     "--video", media.red, "--video", media.blue + ":9:0", "--share",
                                     media.share + ":320x240", "--audio", media.tone, "--seconds",
                                     std::to_string(seconds), "--path", data.path()};
    for (const std::string& url : urls) argv.insert(argv.end(), {"--url", url});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<testsupport::ChildProcess>(argv, output());
  }
  std::string output() const { return work.path() + "/push.txt"; }
  // The recordings once nginx lists no stream any more.
  std::vector<std::string> Recordings() {
    for (int i = 0; i < 200 && server.StatPage().find("<stream>") != std::string::npos; ++i) {
      std::this_thread::sleep_for(50ms);
    }
    return server.RecordedFiles();
  }

  // The tool's own logs go to a home of the test's, never the user's.
  testsupport::TempHome home;
  testsupport::RtmpServer server;
  testsupport::TempDir work;
  testsupport::TempDir data;
};

TEST_F(PushToNginx, ClipsAndAShareArriveInTheRequestedLayout) {
  auto push = Push({server.Url("one"), server.Url("secretkey")}, 8, {"--relayout", "4.5"});
  ASSERT_EQ(push->Wait(60'000), 0) << testsupport::ReadFile(output());
  const std::string out = testsupport::ReadFile(output());
  EXPECT_EQ(Occurrences(out, "<cmd id=\"4359\"><Result val=\"0\" />"), 2u) << out;

  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 2u) << "one recording per push URL";
  for (const std::string& flv : files) {
    SCOPED_TRACE(flv);
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels "
                          "-of compact=p=0:nk=1 " + flv),
              "h264|640|360\naac|48000|2\n");
    EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + flv + " -fps_mode vfr -f null - 2>&1"), "") << "decodes cleanly";
    // The share on the left half, the two cameras stacked on the right.
    const auto before = Grab(flv, 2.5, 640, 360);
    ExpectColour(before, 640, 160, 180, kGreen, "share, left");
    ExpectColour(before, 640, 480, 90, kRed, "first camera, top right");
    ExpectColour(before, 640, 480, 270, kBlue, "second camera, bottom right");
    // The second layout, in reverse order.
    const auto after = Grab(flv, 7, 640, 360);
    ExpectColour(after, 640, 160, 180, kBlue, "second camera, left");
    ExpectColour(after, 640, 480, 90, kRed, "first camera, top right");
    ExpectColour(after, 640, 480, 270, kGreen, "share, bottom right");
  }

  // Closing the link ended Kelpdesk at once, every part of it stopped on the way.
  std::smatch ended;
  ASSERT_TRUE(std::regex_search(out, ended, std::regex("kelpdesk ended after (\\d+) ms, code (-?\\d+)"))) << out;
  EXPECT_LT(std::stol(ended[1]), 1000);
  EXPECT_EQ(ended[2], "0");
  const std::string logs = AllFilesText(data.path());
  EXPECT_EQ(Occurrences(logs, "InputStream::ThreadProcEx:") % 2, 0u);
  for (const char* reader : {"ThreadProcEx:1 end.", "ThreadProcEx:2 end.", "ThreadProcEx:3 end.",
                             "ThreadProcEx:5 end.", "ThreadProcEx:6 end."}) {
    EXPECT_NE(logs.find(reader), std::string::npos) << reader;
  }
  EXPECT_EQ(Occurrences(logs, "RtmpPusher::~RtmpPusher"), 2u) << "both pushers ended";
  // What each player is told first is the canvas of the first 4103.
  const std::string sent = "Send meta data successfully, width: ";
  EXPECT_EQ(Occurrences(logs, sent), Occurrences(logs, sent + "640, height: 360, frame rate: 25,")) << logs;
  EXPECT_GE(Occurrences(logs, sent), 2u);
  EXPECT_NE(logs.find("Thread Exit!!"), std::string::npos);
  // The stream key never reaches a log.
  EXPECT_EQ(logs.find("secretkey"), std::string::npos);
}

// The frames of a recording that repeat the one before: ffmpeg's tblend difference of
// two neighbours is all but black. Returns (frames, repeats).
std::pair<int, int> RepeatedFrames(const std::string& flv) {
  const std::string stats = ShellOutput("ffmpeg -nostdin -v error -i " + flv +
                                        " -vf tblend=all_mode=difference,signalstats,"
                                        "metadata=print:key=lavfi.signalstats.YAVG:file=- -f null -");
  int frames = 0, repeats = 0;
  const std::regex yavg("YAVG=([0-9.]+)");
  for (std::sregex_iterator it(stats.begin(), stats.end(), yavg), end; it != end; ++it) {
    ++frames;
    if (std::stod((*it)[1]) < 0.5) ++repeats;
  }
  return {frames, repeats};
}

// Two contexts book the same moving camera, each pushing to its own URL: each must see
// every frame of the channel. The camera runs at 25 frames a second and the pushes at
// 20, so every composition has a new picture however the threads are scheduled.
TEST_F(PushToNginx, TwoContextsOnTheSameCameraEachGetEveryFrame) {
  const Media& media = Media::Get();
  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--kelpdesk", KELPDESK_PATH, "--canvas", "320x240",
                                  "--video", media.moving, "--audio", media.tone, "--seconds", "8", "--out-fps",
                                  "20", "--context-per-url", "--url", server.Url("first"), "--url",
                                  server.Url("second"), "--path", data.path()},
                                 output());
  ASSERT_EQ(push.Wait(60'000), 0) << testsupport::ReadFile(output());
  const std::string out = testsupport::ReadFile(output());
  EXPECT_EQ(Occurrences(out, "<cmd id=\"4359\"><Result val=\"0\" />"), 2u) << out;
  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 2u) << "one recording per context";
  for (const std::string& flv : files) {
    SCOPED_TRACE(flv);
    EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + flv + " -fps_mode vfr -f null - 2>&1"), "") << "decodes cleanly";
    const auto [frames, repeats] = RepeatedFrames(flv);
    EXPECT_GT(frames, 120) << "about 8 s at 20 frames a second";
    EXPECT_LT(repeats * 100, frames) << repeats << " of " << frames << " frames repeat the one before";
  }
}

// nginx is stopped for 8 s in the middle of a push and started again: the push goes on
// live. The recording after the restart decodes cleanly and holds the time from its
// start to the push's end, not the frames that waited during the outage.
TEST_F(PushToNginx, AfterAnOutageThePushGoesOnLive) {
  const Media& media = Media::Get();
  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--kelpdesk", KELPDESK_PATH, "--canvas", "320x240",
                                  "--video", media.moving, "--audio", media.tone, "--seconds", "20", "--url",
                                  server.Url("outage"), "--path", data.path()},
                                 output());
  for (int i = 0; i < 200 && server.RecordedFiles().empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(server.RecordedFiles().size(), 1u) << testsupport::ReadFile(output());
  std::this_thread::sleep_for(4s);
  server.Stop();
  std::this_thread::sleep_for(8s);
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  std::chrono::steady_clock::time_point started;
  for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(20ms)) {
    started = std::chrono::steady_clock::now();
    if (server.RecordedFiles().size() >= 2) break;
  }
  ASSERT_EQ(server.RecordedFiles().size(), 2u) << "the pusher connected again";
  ASSERT_EQ(push.Wait(60'000), 0) << testsupport::ReadFile(output());
  const double live = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 2u);
  const std::string& after = files.back();
  EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + after + " -fps_mode vfr -f null - 2>&1"), "") << "decodes cleanly";
  const std::string stamps =
      ShellOutput("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " + after);
  ASSERT_FALSE(stamps.empty());
  const std::string lastLine = stamps.substr(stamps.rfind('\n', stamps.size() - 2) + 1);
  const double last = std::atof(lastLine.c_str());
  EXPECT_NEAR(last, live, 1.0) << "the recording's last frame against the wall clock since it started";
}

TEST_F(PushToNginx, AKilledKelpdeskLeavesARecordingThatDecodesUpToTheCut) {
  auto push = Push({server.Url("cut")}, 10);
  std::smatch pid;
  for (int i = 0; i < 400; ++i) {
    const std::string out = testsupport::ReadFile(output());
    if (out.find("<cmd id=\"4359\">") != std::string::npos &&
        std::regex_search(out, pid, std::regex("kelpdesk pid (\\d+)"))) {
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(pid.ready() && !pid.empty()) << testsupport::ReadFile(output());
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(::kill(std::stoi(pid[1]), SIGKILL), 0);
  EXPECT_EQ(push->Wait(60'000), 0);
  EXPECT_NE(testsupport::ReadFile(output()).find("code 137"), std::string::npos) << testsupport::ReadFile(output());
  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + files[0] + " -fps_mode vfr -f null - 2>&1"), "");
  const double seconds = std::atof(
      ShellOutput("ffprobe -v error -select_streams v -show_entries format=duration -of csv=p=0 " + files[0]).c_str());
  EXPECT_GT(seconds, 1.5) << "the push up to the cut is there";
}

// Another account makes, before the client starts, an object under every name of the
// old form (the port alone) that the client's channels could have on any of its 100
// candidate ports. The link's names carry a random part of their own, so the push goes on.
TEST_F(PushToNginx, ChannelNamesAnotherAccountMadeFirstDoNotStopThePush) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const Media& media = Media::Get();
  const uint32_t base = testsupport::FreePort();
  std::vector<std::string> squatted;
  for (uint32_t k = 0; k <= 100; ++k) {
    const uint32_t port = base + 2 * k;
    ASSERT_EQ(mediachannel::ChannelToken(port), "");
    for (uint8_t type : mediachannel::kChannelTypes) {
      squatted.push_back(winport::UserObjectName(mediachannel::SemaphoreName(type, port)));
      squatted.push_back(winport::UserObjectName(mediachannel::MappingName(type, port)));
      squatted.push_back(winport::UserObjectName(mediachannel::MappingName(type, port) + L"Mutex"));
    }
    squatted.push_back(winport::UserObjectName(mediachannel::RecordSemaphoreName(port)));
    squatted.push_back(winport::UserObjectName(mediachannel::RecordMappingName(port)));
    squatted.push_back(winport::UserObjectName(mediachannel::RecordMappingName(port) + L"Mutex"));
  }
  const pid_t squatter = fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    for (const std::string& name : squatted) {
      const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd < 0) _exit(3);
      close(fd);
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(squatter, &status, 0), squatter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct Unlink {
    const std::vector<std::string>& names;
    ~Unlink() {
      for (const std::string& name : names) shm_unlink(name.c_str());
    }
  } unlink{squatted};

  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port",
                                  std::to_string(base), "--canvas", "320x240", "--url", server.Url("squatted"),
                                  "--video", media.red, "--audio", media.tone, "--seconds", "4", "--path",
                                  data.path()},
                                 output());
  ASSERT_EQ(push.Wait(60'000), 0) << testsupport::ReadFile(output());
  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + files[0] + " -fps_mode vfr -f null - 2>&1"), "");
  const double seconds = std::atof(
      ShellOutput("ffprobe -v error -select_streams v -show_entries format=duration -of csv=p=0 " + files[0]).c_str());
  EXPECT_GT(seconds, 2.0) << "the push is there";
  for (const std::string& name : squatted) {
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &st), 0) << name << ": the other account's object was left alone";
    EXPECT_EQ(st.st_uid, 65534u) << name;
  }
}

TEST_F(PushToNginx, ThroughTheEndpointTheCamerasFillTheGridInTheMeetingsOrder) {
  const Media& media = Media::Get();
  const std::string port = std::to_string(testsupport::FreePort());
  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port",
                                  port, "--canvas", "640x360", "--url", server.Url("secretkey"), "--video", media.red,
                                  "--video", media.blue + ":9:0", "--audio", media.tone, "--seconds", "10",
                                  "--relayout", "5.5", "--path", data.path()},
                                 output());
  ASSERT_EQ(push.Wait(60'000), 0) << testsupport::ReadFile(output());
  const std::string out = testsupport::ReadFile(output());
  EXPECT_NE(out.find("link port " + port + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("input added user 1 type 2 id 0"), std::string::npos) << out;
  EXPECT_NE(out.find("input added user 9 type 2 id 0"), std::string::npos) << out;
  // A layout for each booking (the sound and the two cameras) and the one of the new order.
  EXPECT_EQ(Occurrences(out, "Command:4359."), 4u) << out;
  EXPECT_NE(out.find("endpoint released after"), std::string::npos) << out;
  EXPECT_EQ(out.find("secretkey"), std::string::npos) << "the stream key is masked in what the endpoint prints";

  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels "
                        "-of compact=p=0:nk=1 " + files[0]),
            "h264|640|360\naac|48000|2\n");
  // Two cameras of the grid: each half of the canvas, 180 rows high, in the middle. The
  // recording starts with the first layout, before the cameras are booked: a second or
  // two of margin on each side of the new order.
  const auto before = Grab(files[0], 4, 640, 360);
  ExpectColour(before, 640, 160, 180, kRed, "first camera, left");
  ExpectColour(before, 640, 480, 180, kBlue, "second camera, right");
  ExpectColour(before, 640, 320, 40, {0, 0, 0}, "above the grid");
  ExpectColour(before, 640, 320, 320, {0, 0, 0}, "below the grid");
  const double seconds = std::atof(
      ShellOutput("ffprobe -v error -select_streams v -show_entries format=duration -of csv=p=0 " + files[0]).c_str());
  ASSERT_GT(seconds, 7.5) << "the push up to its end is there";
  const auto after = Grab(files[0], seconds - 0.7, 640, 360);
  ExpectColour(after, 640, 160, 180, kBlue, "second camera, now first");
  ExpectColour(after, 640, 480, 180, kRed, "first camera, now second");

  // The endpoint ended its assistant and collected it: no process is left of it.
  std::smatch pid;
  ASSERT_TRUE(std::regex_search(out, pid, std::regex("kelpdesk pid (\\d+)"))) << out;
  EXPECT_FALSE(std::filesystem::exists("/proc/" + pid[1].str()));
  EXPECT_EQ(AllFilesText(data.path()).find("secretkey"), std::string::npos);
}

// Through the media stream manager: two users' clips (SMPTE bars and testsrc2) as the
// media processor hands them over and espeak-ng speech as the played audio; Kelpdesk
// killed mid-push is started again by the endpoint, and the manager pushes again.
TEST_F(PushToNginx, ThroughTheManagerBothUsersAndTheSpeechArriveAndAKilledKelpdeskPushesAgain) {
  const Media& media = Media::Get();
  const std::string bars = work.path() + "/bars.h264", speech = work.path() + "/speech.wav";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=s=320x240:r=25 -t 4 -c:v libx264 "
                         "-preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -f h264 " + bars).c_str()), 0);
  ASSERT_EQ(std::system(("espeak-ng -w " + speech + " 'The meeting is recorded and pushed live, "
                         "every word of it, again and again.'").c_str()), 0);
  const std::string port = std::to_string(testsupport::FreePort());
  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--manager", "--kelpdesk", KELPDESK_PATH, "--base-port",
                                  port, "--canvas", "640x360", "--url", server.Url("secretkey"), "--video",
                                  bars + ":1:0", "--video", media.moving + ":9:0", "--audio", speech, "--seconds",
                                  "40", "--path", data.path()},
                                 output());
  std::smatch pid;
  std::string out;
  ASSERT_TRUE(WaitUntilTrue([&] {
    out = testsupport::ReadFile(output());
    return out.find("push 1 started") != std::string::npos &&
           std::regex_search(out, pid, std::regex("kelpdesk pid (\\d+)"));
  }, 20'000)) << out;
  std::this_thread::sleep_for(8s);
  ASSERT_EQ(::kill(std::stoi(pid[1].str()), SIGKILL), 0);
  ASSERT_EQ(push.Wait(90'000), 0) << testsupport::ReadFile(output());
  out = testsupport::ReadFile(output());
  // Two contexts, each with the mixed sound and both cameras booked.
  EXPECT_GE(Occurrences(out, "OnStartPushLiveResponse ContextID="), 2u) << out;
  EXPECT_GE(Occurrences(out, "OnAddInputResponse Result=0"), 6u) << out;
  EXPECT_EQ(out.find("secretkey"), std::string::npos);

  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 2u) << "record_unique: one file before the kill, one after";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels "
                          "-of compact=p=0:nk=1 " + file),
              "h264|640|360\naac|48000|2\n");
    const double seconds = std::atof(
        ShellOutput("ffprobe -v error -select_streams v -show_entries format=duration -of csv=p=0 " + file).c_str());
    ASSERT_GT(seconds, 3.0);
    // Both users in their grid cells (each half of the canvas, 180 rows high, in the
    // middle): the bars on the left, testsrc2 on the right, each as its clip.
    const auto frame = Grab(file, seconds - 1, 640, 360);
    ExpectColour(frame, 640, 320, 20, {0, 0, 0}, "above the grid");
    EXPECT_GE(CellPsnr(frame, 640, 0, 90, 320, 180, bars), 25.0) << "the bars in the left cell";
    EXPECT_GE(CellPsnr(frame, 640, 320, 90, 320, 180, media.moving), 25.0) << "testsrc2 in the right cell";
    EXPECT_LT(CellPsnr(frame, 640, 0, 90, 320, 180, media.moving), 25.0) << "the measure tells the users apart";
    // The speech is there: its first two seconds are found in the first push's sound
    // within a second of where the file begins, and in the restarted push's (which
    // begins anywhere in the looping speech) within one loop of it.
    const std::vector<float> reference = Mono4k(speech);
    const double lastLag = &file == &files.front() ? 1.0 : double(reference.size()) / 4000 + 1.0;
    const double found = BestCorrelation(Mono4k(file), reference, 2.0, -1.0, lastLag);
    EXPECT_GE(found, 0.5) << "the speech in the sound";
  }

  // Without sound the same measure finds nothing of the speech.
  const std::string silence = work.path() + "/silence.wav";
  ASSERT_EQ(std::system(("sox " + speech + " " + silence + " vol 0").c_str()), 0);
  testsupport::ChildProcess quiet({ASSISTANTCTL_PATH, "push", "--manager", "--kelpdesk", KELPDESK_PATH,
                                   "--base-port", std::to_string(testsupport::FreePort()), "--canvas", "640x360",
                                   "--url", server.Url("quiet"), "--video", bars + ":1:0", "--audio", silence,
                                   "--seconds", "6", "--path", data.path()},
                                  output());
  ASSERT_EQ(quiet.Wait(60'000), 0) << testsupport::ReadFile(output());
  std::vector<std::string> all = Recordings();
  const auto quietFile = std::find_if(all.begin(), all.end(), [](const std::string& f) {
    return f.find("/quiet-") != std::string::npos;
  });
  ASSERT_NE(quietFile, all.end());
  EXPECT_LT(BestCorrelation(Mono4k(*quietFile), Mono4k(speech), 2.0, -1.0, 1.0), 0.1);
}

// Bad arguments of the endpoint's runs: each refused before anything is started.
TEST(AssistantCtlEndpoint, RefusesWhatTheEndpointCannotDo) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const Media& media = Media::Get();
  ASSERT_TRUE(media.ok);
  const std::string port = std::to_string(testsupport::FreePort());
  struct Case {
    const char* behaviour;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"two push addresses", {"push", "--endpoint", "--canvas", "640x360", "--url", "rtmp://127.0.0.1/a/b", "--url",
                              "rtmp://127.0.0.1/a/c", "--video", media.red, "--seconds", "1"}, 2},
      {"a base port past 65535", {"push", "--endpoint", "--base-port", "70000", "--canvas", "640x360", "--url",
                                  "rtmp://127.0.0.1/a/b", "--video", media.red, "--seconds", "1"}, 2},
      {"a base port without the endpoint", {"push", "--kelpdesk", KELPDESK_PATH, "--base-port", "9000", "--canvas",
                                            "640x360", "--url", "rtmp://127.0.0.1/a/b", "--video", media.red,
                                            "--seconds", "1"}, 2},
      {"an assistant of another name", {"push", "--endpoint", "--kelpdesk", "/bin/true", "--canvas", "640x360",
                                        "--url", "rtmp://127.0.0.1/a/b", "--video", media.red, "--seconds", "1",
                                        "--path", dir.path() + "/data"}, 1},
      // Either would run, and keep its Kelpdesk, for ever.
      {"an endless push", {"push", "--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port", port, "--canvas",
                           "640x360", "--url", "rtmp://127.0.0.1/a/b", "--video", media.red, "--seconds", "inf",
                           "--path", dir.path() + "/data"}, 2},
      {"an endless recording", {"record", "--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port", port,
                                "--display", ":99", "--rect", "0,0,320,240", "--seconds", "inf", "--path",
                                dir.path() + "/data", dir.path() + "/out.mp4"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    std::vector<std::string> argv = {ASSISTANTCTL_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testsupport::ChildProcess run(argv, dir.path() + "/out.txt");
    EXPECT_EQ(run.Wait(20'000), c.code) << testsupport::ReadFile(dir.path() + "/out.txt");
    EXPECT_EQ(testsupport::ReadFile(dir.path() + "/out.txt").find("kelpdesk pid"), std::string::npos);
  }
}

// Recordings of the top left 320 x 240 of an Xvfb display of the test, with the tone.
class RecordOnX : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Media::Get().ok);
    ASSERT_FALSE(display.display().empty());
  }
  // assistantctl record with these arguments besides the display, the rectangle, the
  // sound and the files; its standard output.
  std::string Record(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ASSISTANTCTL_PATH, "record"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--display", display.display(), "--rect", "0,0,320,240", "--audio", Media::Get().tone,
                             "--path", dir.path() + "/data", mp4});
    testsupport::ChildProcess record(argv, dir.path() + "/record.txt");
    EXPECT_EQ(record.Wait(60'000), 0) << testsupport::ReadFile(dir.path() + "/record.txt");
    return testsupport::ReadFile(dir.path() + "/record.txt");
  }
  // The recording's length in seconds, once its streams are checked and it played.
  double CheckedSeconds(const std::string& out) {
    const std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + mp4);
    EXPECT_TRUE(streams == "h264\naac\n" || streams == "aac\nh264\n") << streams << out;
    EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 " + mp4),
              "320,240\n");
    EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + mp4 + " -f null - 2>&1"), "") << "it plays";
    return std::atof(ShellOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + mp4).c_str());
  }
  // Every number the pattern's group catches in out, in order.
  static std::vector<int> Numbers(const std::string& out, const std::regex& pattern) {
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it)
      numbers.push_back(std::stoi((*it)[1]));
    return numbers;
  }

  testsupport::TempHome home;
  testsupport::XvfbServer display{"640x480x24"};
  testsupport::TempDir dir;
  const std::string mp4 = dir.path() + "/screen.mp4";
};

TEST_F(RecordOnX, ThroughTheEndpointWithAPause) {
  const std::string out = Record({"--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port",
                                  std::to_string(testsupport::FreePort()), "--pause", "2-4", "--seconds", "7"});
  EXPECT_NE(out.find("recording started"), std::string::npos) << out;
  EXPECT_NE(out.find("OnRecordOperateResponse Operation=0 Result=0"), std::string::npos) << out;
  EXPECT_NEAR(CheckedSeconds(out), 5.0, 0.5) << "seven seconds less the two of the pause";
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/.local/share/Corvalink/work/log"))
      << "the tool's logs are in the test's home, not the user's";

  // The record time, as the endpoint keeps it, rises with the recording.
  const std::vector<int> times = Numbers(out, std::regex("record time (\\d+)"));
  ASSERT_GE(times.size(), 4u) << out;
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]) << i;
  EXPECT_GE(times.back(), 3);
}

// Recording mode 2 through the media stream manager: it names the file, asks Kelpdesk
// for it and feeds the speech it mixes from the played audio into the record channel.
TEST_F(RecordOnX, ThroughTheManagerAnMp4HoldsTheScreenAndTheSpeech) {
  const std::string speech = dir.path() + "/speech.wav";
  ASSERT_EQ(std::system(("espeak-ng -w " + speech + " 'The meeting is recorded, every word of it.'").c_str()), 0);
  testsupport::ChildProcess record({ASSISTANTCTL_PATH, "record", "--manager", "--kelpdesk", KELPDESK_PATH,
                                    "--base-port", std::to_string(testsupport::FreePort()), "--display",
                                    display.display(), "--rect", "0,0,320,240", "--audio", speech, "--seconds", "6",
                                    "--path", dir.path() + "/data", mp4},
                                   dir.path() + "/record.txt");
  ASSERT_EQ(record.Wait(60'000), 0) << testsupport::ReadFile(dir.path() + "/record.txt");
  const std::string out = testsupport::ReadFile(dir.path() + "/record.txt");
  EXPECT_TRUE(std::regex_search(out, std::regex("recorded .*/assistantctl_record_[0-9]{14}\\.mp4"))) << out;
  EXPECT_GT(CheckedSeconds(out), 4.0);
  const std::string volume =
      ShellOutput("ffmpeg -nostdin -v info -i " + mp4 + " -af volumedetect -vn -f null - 2>&1 | grep mean_volume");
  const size_t at = volume.find("mean_volume: ");
  ASSERT_NE(at, std::string::npos) << volume;
  EXPECT_GT(std::atof(volume.c_str() + at + 13), -50.0) << "the speech is in the recording: " << volume;
}

// Recording modes 3 and 4 through the media stream manager: "ScreenRecorder" in the
// tool writes what the names say, a .wmv in wmv2 and wmav2 and a .wma with wmav2 alone.
TEST_F(RecordOnX, ThroughTheManagerModes3And4WriteWindowsMediaFiles) {
  struct Row {
    const char* mode;
    const char* file;
    const char* pattern;
    const char* codecs;
  };
  const Row rows[] = {{"3", "screen.wmv", "_[0-9]{14}\\.wmv", "wmav2\nwmv2\n"},
                      {"4", "sound.wma", "_[0-9]{14}\\.wma", "wmav2\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string file = dir.path() + "/" + row.file;
    testsupport::ChildProcess record({ASSISTANTCTL_PATH, "record", "--manager", "--mode", row.mode, "--kelpdesk",
                                      KELPDESK_PATH, "--base-port", std::to_string(testsupport::FreePort()),
                                      "--display", display.display(), "--rect", "0,0,320,240", "--audio",
                                      Media::Get().tone, "--seconds", "4", "--path", dir.path() + "/data", file},
                                     dir.path() + "/record.txt");
    ASSERT_EQ(record.Wait(60'000), 0) << testsupport::ReadFile(dir.path() + "/record.txt");
    const std::string out = testsupport::ReadFile(dir.path() + "/record.txt");
    EXPECT_TRUE(std::regex_search(out, std::regex(std::string("recorded .*") + row.pattern))) << out;
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries format=format_name -of csv=p=0 " + file), "asf\n");
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + file), row.codecs);
    EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + file + " -f null - 2>&1"), "") << "it plays";
  }
}

// Kelpdesk cannot finish the file (its finished copy has nowhere to go): the run fails,
// through either end of the link.
TEST_F(RecordOnX, ARecordingThatIsNotWrittenOutFails) {
  std::filesystem::create_directory(mp4 + ".remux");
  const std::vector<std::string> ends[] = {
      {"--endpoint", "--base-port", std::to_string(testsupport::FreePort())}, {}};
  for (const std::vector<std::string>& end : ends) {
    SCOPED_TRACE(end.empty() ? "the tool's own requests" : "the endpoint");
    std::vector<std::string> argv = {ASSISTANTCTL_PATH, "record"};
    argv.insert(argv.end(), end.begin(), end.end());
    argv.insert(argv.end(), {"--kelpdesk", KELPDESK_PATH, "--display", display.display(), "--rect", "0,0,320,240",
                             "--seconds", "2", "--path", dir.path() + "/data", mp4});
    testsupport::ChildProcess record(argv, dir.path() + "/record.txt");
    const std::string out = [&] {
      EXPECT_EQ(record.Wait(60'000), 1);
      return testsupport::ReadFile(dir.path() + "/record.txt");
    }();
    EXPECT_NE(out.find("no recording in " + mp4), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(mp4));
    // The copy Kelpdesk left is the next run's to refuse: it goes.
    std::filesystem::remove(dir.path() + "/screen_Copy.mp4");
  }
}

TEST_F(RecordOnX, TenSecondsWithAThreeSecondPause) {
  const std::string out = Record({"--kelpdesk", KELPDESK_PATH, "--pause", "3-6", "--seconds", "10"});
  EXPECT_NE(out.find("<cmd id=\"4352\"><Result val=\"0\" /></cmd>"), std::string::npos) << out;
  EXPECT_NEAR(CheckedSeconds(out), 7.0, 0.5) << "ten seconds less the three of the pause";

  // The record time rises with the recording.
  const std::vector<int> times = Numbers(out, std::regex("<cmd id=\"4355\"><RecordTime val=\"(\\d+)\" />"));
  ASSERT_GE(times.size(), 5u) << out;
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]) << i;
  EXPECT_GE(times.back(), 5);
  EXPECT_GT(times.back(), times.front());
}

// Another account watches /dev/shm during two pushes on the same link and makes again
// every name of the link's port that goes away. The link keeps its names between the
// pushes, so none is taken and the second push goes out too.
TEST_F(PushToNginx, AnotherAccountWatchingTheNamesCannotTakeThemBetweenPushes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const Media& media = Media::Get();
  const uint32_t base = testsupport::FreePort();
  testsupport::ChildProcess push({ASSISTANTCTL_PATH, "push", "--endpoint", "--kelpdesk", KELPDESK_PATH, "--base-port",
                                  std::to_string(base), "--pushes", "2", "--canvas", "320x240", "--url",
                                  server.Url("watched"), "--video", media.red, "--audio", media.tone, "--seconds",
                                  "4", "--path", data.path()},
                                 output());
  std::smatch port;
  for (int i = 0; i < 400; ++i, std::this_thread::sleep_for(10ms)) {
    const std::string out = testsupport::ReadFile(output());
    if (std::regex_search(out, port, std::regex("link port (\\d+)"))) break;
  }
  ASSERT_TRUE(port.ready() && !port.empty()) << testsupport::ReadFile(output());
  const std::regex ours("0\\.(Sem|Mem)(Stream\\d+_|ScreenRecord)" + port[1].str() + "_[0-9a-f]+(Mutex)?");
  int made[2];
  ASSERT_EQ(pipe(made), 0);
  const pid_t squatter = fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    close(made[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::set<std::string> seen;
    for (;;) {
      std::set<std::string> now;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, ours)) now.insert(name);
      }
      for (const std::string& name : seen) {
        if (now.count(name) != 0) continue;
        const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) continue;
        close(fd);
        const std::string line = "/" + name + "\n";
        if (write(made[1], line.data(), line.size()) < 0) _exit(3);
      }
      seen.insert(now.begin(), now.end());
      std::this_thread::sleep_for(2ms);
    }
  }
  close(made[1]);
  // Until the second push ends: the link's own end removes its names a second later.
  testsupport::WaitForFileText(output(), "push 2 ended", 60'000);
  ::kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
  const int pushed = push.Wait(60'000);
  std::string taken;
  char buffer[4096];
  for (ssize_t n; (n = read(made[0], buffer, sizeof buffer)) > 0;) taken.append(buffer, size_t(n));
  close(made[0]);
  std::vector<std::string> names;
  for (size_t at = 0, end; (end = taken.find('\n', at)) != std::string::npos; at = end + 1) {
    names.push_back(taken.substr(at, end - at));
    shm_unlink(names.back().c_str());
  }
  const std::string out = testsupport::ReadFile(output());
  ASSERT_EQ(pushed, 0) << out;
  EXPECT_NE(out.find("push 2 ended"), std::string::npos) << out;
  EXPECT_EQ(names.size(), 0u) << "names the other account took, the first: " << (names.empty() ? "" : names[0]);
  EXPECT_EQ(AllFilesText(data.path()).find("belongs to another user"), std::string::npos) << "Kelpdesk opened every channel";
  const std::vector<std::string> files = Recordings();
  ASSERT_EQ(files.size(), 2u) << "one recording per push";
  for (const std::string& flv : files) {
    SCOPED_TRACE(flv);
    EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + flv + " -fps_mode vfr -f null - 2>&1"), "");
    const double seconds = std::atof(
        ShellOutput("ffprobe -v error -select_streams v -show_entries format=duration -of csv=p=0 " + flv).c_str());
    EXPECT_GT(seconds, 2.0) << "the push is there";
  }
}

}  // namespace
