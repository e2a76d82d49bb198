// kqcore room --media --window on an Xvfb display of the test's own, in a room whose AV
// server is the fake access point of MediaRoomPlatform, beside two `avmptool meeting`
// publishers (user 2 with SMPTE bars, user 3 with testsrc2): a view draws the user's
// camera into a child window of the room's window at the view's rectangle, close to the
// clip's own pixels; parking the owner window in the background hides its render and
// pauses its stream, so that the stream server forwards none of its frames, while another
// owner's view goes on; bringing it back shows and forwards both again.
// User 2 also speaks (espeak-ng): what kqcore's speaker played (--speaker) while it heard
// user 2 correlates with the speech, and after it stopped hearing it stays silent.
// A meeting publishes its own camera and microphone: a `kqcore room --camera --mic`
// member's SMPTE bars and speech reach a second `kqcore room` member's view and speaker,
// the stream server's subscribers, and a tile of `meetingui --media` (the macOS client)
// in the same room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/RtmpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

constexpr uint32_t kRoomUser = 5031;
constexpr int kWaitMs = 30000;
constexpr int kClipWidth = 320, kClipHeight = 240;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool mapped = false;
};

// A picture as rgb24 rows.
struct Rgb {
  int width = 0, height = 0;
  std::string bytes;
};

bool WaitUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(100 * 1000);
  }
  return true;
}

// The clip's first picture as ffmpeg decodes it, the reference of what the view draws.
Rgb MakeClip(const testsupport::TempDir& dir, const std::string& source, std::string* clip) {
  *clip = dir / (source + ".h264");
  Rgb first;
  const std::string size = std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight);
  if (testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source + "=size=" + size +
                         ":rate=25 -t 2 -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -g 25 -x264-params "
                         "aud=1 -f h264 " + *clip) != 0)
    return first;
  const std::string rgb = dir / (source + ".rgb");
  if (testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -i " + *clip +
                         " -frames:v 1 -pix_fmt rgb24 -f rawvideo " + rgb) != 0)
    return first;
  first.width = kClipWidth;
  first.height = kClipHeight;
  first.bytes = testsupport::ReadFile(rgb);
  return first;
}

// One picture of ffmpeg's lavfi `source` at the clip's size, as rgb24.
Rgb PatternPicture(const testsupport::TempDir& dir, const std::string& source) {
  const std::string rgb = dir / (source + "-picture.rgb");
  Rgb picture;
  if (testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source + "=size=" +
                         std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight) +
                         ":rate=25 -frames:v 1 -pix_fmt rgb24 -f rawvideo " + rgb) != 0)
    return picture;
  picture.width = kClipWidth;
  picture.height = kClipHeight;
  picture.bytes = testsupport::ReadFile(rgb);
  return picture;
}

double Psnr(const Rgb& a, const Rgb& b) {
  if (a.bytes.size() != b.bytes.size() || a.bytes.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    const double d = double(uint8_t(a.bytes[i])) - double(uint8_t(b.bytes[i]));
    sum += d * d;
  }
  const double mse = sum / double(a.bytes.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// 48 kHz mono to 8 kHz by averaging six samples.
std::vector<double> Decimated(const std::vector<int16_t>& samples, size_t from, size_t count) {
  std::vector<double> out;
  for (size_t at = from; at + 6 <= from + count && at + 6 <= samples.size(); at += 6) {
    double sum = 0;
    for (size_t i = 0; i < 6; ++i) sum += samples[at + i];
    out.push_back(sum / 6);
  }
  return out;
}

// The best normalised cross-correlation of a second of what was heard (its loudest)
// against the microphone's looped file, over every lag of one loop.
double HeardCorrelation(const std::vector<int16_t>& heard, const std::vector<int16_t>& loop) {
  constexpr size_t kSecond = 48000;
  if (heard.size() < kSecond || loop.empty()) return 0;
  size_t loudest = 0;
  double best = -1;
  for (size_t at = 0; at + kSecond <= heard.size(); at += kSecond / 4) {
    double energy = 0;
    for (size_t i = at; i < at + kSecond; ++i) energy += double(heard[i]) * heard[i];
    if (energy > best) best = energy, loudest = at;
  }
  const std::vector<double> chunk = Decimated(heard, loudest, kSecond);
  std::vector<int16_t> twice(loop);
  twice.insert(twice.end(), loop.begin(), loop.end());
  const std::vector<double> reference = Decimated(twice, 0, twice.size());
  // The best lag at 8 kHz, then refined at the full rate around it.
  const auto correlate = [](const auto& a, const auto& b, size_t lag, size_t count) {
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < count; ++i) {
      const double x = double(a[i]), y = double(b[lag + i]);
      dot += x * y, na += x * x, nb += y * y;
    }
    return na > 0 && nb > 0 ? dot / std::sqrt(na * nb) : 0.0;
  };
  size_t coarse = 0;
  double found = -1;
  for (size_t lag = 0; lag + chunk.size() <= reference.size() && lag < reference.size() / 2; ++lag) {
    const double c = correlate(chunk, reference, lag, chunk.size());
    if (c > found) found = c, coarse = lag;
  }
  const std::vector<int16_t> exact(heard.begin() + long(loudest), heard.begin() + long(loudest + kSecond));
  for (size_t lag = coarse * 6 >= 6 ? coarse * 6 - 6 : 0; lag <= coarse * 6 + 6 && lag + kSecond <= twice.size();
       ++lag)
    found = std::max(found, correlate(exact, twice, lag, kSecond));
  return found;
}

// 10 ms loudness (RMS) of 48 kHz samples.
std::vector<double> Envelope(const std::vector<int16_t>& samples, size_t from, size_t count) {
  constexpr size_t kWindow = 480;
  std::vector<double> out;
  for (size_t at = from; at + kWindow <= from + count && at + kWindow <= samples.size(); at += kWindow) {
    double energy = 0;
    for (size_t i = at; i < at + kWindow; ++i) energy += double(samples[i]) * samples[i];
    out.push_back(std::sqrt(energy / kWindow));
  }
  return out;
}

// The best Pearson correlation of the loudness of the loudest two seconds heard against
// the loudness of the microphone's looped file, over every lag of one loop. A codec and
// the sender's voice processing change the waveform; the syllables' loudness stays.
double HeardEnvelopeCorrelation(const std::vector<int16_t>& heard, const std::vector<int16_t>& loop) {
  constexpr size_t kSpan = 96000;
  if (heard.size() < kSpan || loop.empty()) return 0;
  size_t loudest = 0;
  double best = -1;
  for (size_t at = 0; at + kSpan <= heard.size(); at += kSpan / 8) {
    double energy = 0;
    for (size_t i = at; i < at + kSpan; ++i) energy += double(heard[i]) * heard[i];
    if (energy > best) best = energy, loudest = at;
  }
  const std::vector<double> chunk = Envelope(heard, loudest, kSpan);
  std::vector<int16_t> twice(loop);
  twice.insert(twice.end(), loop.begin(), loop.end());
  twice.insert(twice.end(), loop.begin(), loop.end());
  const std::vector<double> reference = Envelope(twice, 0, twice.size());
  double found = -1;
  const size_t lags = loop.size() / 480;
  for (size_t lag = 0; lag < lags && lag + chunk.size() <= reference.size(); ++lag) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < chunk.size(); ++i) ma += chunk[i], mb += reference[lag + i];
    ma /= double(chunk.size()), mb /= double(chunk.size());
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < chunk.size(); ++i) {
      const double x = chunk[i] - ma, y = reference[lag + i] - mb;
      dot += x * y, na += x * x, nb += y * y;
    }
    if (na > 0 && nb > 0) found = std::max(found, dot / std::sqrt(na * nb));
  }
  return found;
}

class KqcoreRoomWindow : public ::testing::Test {
 protected:
  explicit KqcoreRoomWindow(const char* screen = "1024x768x24")
      : m_xvfb(screen), m_platform(static_cast<IComponentFactory*>(Framework())) {}

  // The children of the room's window, as xwininfo lists them.
  std::vector<std::string> Children() {
    const std::string log = m_dir / "children.txt";
    testsupport::Shell("xwininfo -display " + m_xvfb.display() + " -children -id " + m_window + " > " + log +
                       " 2>&1");
    std::vector<std::string> ids;
    std::istringstream lines(testsupport::ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("0x");
      if (at != std::string::npos && line.find("child") == std::string::npos && line.find("Parent") == std::string::npos &&
          line.find("Root") == std::string::npos && line.find("xwininfo") == std::string::npos)
        ids.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return ids;
  }

  Box Geometry(const std::string& id) {
    const std::string log = m_dir / "geometry.txt";
    testsupport::Shell("xwininfo -display " + m_xvfb.display() + " -id " + id + " > " + log + " 2>&1");
    Box box;
    std::istringstream lines(testsupport::ReadFile(log));
    int ax = 0, ay = 0;
    for (std::string line; std::getline(lines, line);) {
      std::sscanf(line.c_str(), " Relative upper-left X: %d", &box.x);
      std::sscanf(line.c_str(), " Relative upper-left Y: %d", &box.y);
      std::sscanf(line.c_str(), " Absolute upper-left X: %d", &ax);
      std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &ay);
      std::sscanf(line.c_str(), " Width: %d", &box.w);
      std::sscanf(line.c_str(), " Height: %d", &box.h);
      if (line.find("IsViewable") != std::string::npos) box.mapped = true;
    }
    m_absolute[id] = {ax, ay};
    return box;
  }

  // The child window at the rectangle, "" when none is there.
  std::string ChildAt(const Box& want) {
    for (const std::string& id : Children()) {
      const Box box = Geometry(id);
      if (box.x == want.x && box.y == want.y && box.w == want.w && box.h == want.h) return id;
    }
    return "";
  }

  // The window's pixels on the screen; a PNG of them is left beside as `name`.png.
  Rgb Shot(const std::string& id, const std::string& name) {
    const Box box = Geometry(id);
    const auto [ax, ay] = m_absolute[id];
    const std::string xwd = m_dir / "screen.xwd", raw = m_dir / (name + ".rgb");
    const std::string crop = std::to_string(box.w) + "x" + std::to_string(box.h) + "+" + std::to_string(ax) + "+" +
                             std::to_string(ay);
    Rgb shot;
    if (testsupport::Shell("xwd -display " + m_xvfb.display() + " -root -silent -out " + xwd + " && convert xwd:" +
                           xwd + " -crop " + crop + " +repage -depth 8 rgb:" + raw + " && convert xwd:" + xwd +
                           " -crop " + crop + " +repage png:" + (m_dir / (name + ".png"))) != 0)
      return shot;
    shot.width = box.w;
    shot.height = box.h;
    shot.bytes = testsupport::ReadFile(raw);
    return shot;
  }

  void SayAndWait(const std::string& line, const std::string& answer) {
    Say(*m_kqcore, line);
    EXPECT_TRUE(testsupport::WaitForFileText(m_out, answer, kWaitMs)) << line << "\n" << testsupport::ReadFile(m_out);
  }

  testsupport::TempDir m_dir;
  testsupport::XvfbServer m_xvfb;
  testsupport::MediaRoomPlatform m_platform;
  std::string m_out, m_window;
  std::unique_ptr<testsupport::ChildProcess> m_kqcore;
  std::map<std::string, std::pair<int, int>> m_absolute;
};

// Interpretation: in a multi-language room user 5 interprets into "fr" and user 4 speaks
// with receive language "en", both publishing speech of their own. The member listening in
// "fr" hears the interpreter and not the speaker; after "lang en" the other way round.
TEST_F(KqcoreRoomWindow, AListenerHearsTheInterpreterOfItsLanguageAndTheSpeakersOfIt) {
  ASSERT_TRUE(m_platform.Started()) << m_platform.NginxError();
  std::string clip;
  MakeClip(m_dir, "testsrc2", &clip);
  const auto loopOf = [](const std::string& wav) {
    testsupport::Pcm spoken;
    std::vector<int16_t> loop(48000 * 6 / 5, 0);
    if (testsupport::ReadWav(wav, &spoken)) loop.insert(loop.end(), spoken.samples.begin(), spoken.samples.end());
    return loop;
  };
  const std::string speakerSpeech = testsupport::SpeechWav(0, 48000, 1);
  const std::string interpreterSpeech = testsupport::SpeechWav(1, 48000, 1);
  const std::vector<int16_t> speakerLoop = loopOf(speakerSpeech), interpreterLoop = loopOf(interpreterSpeech);
  ASSERT_GT(speakerLoop.size(), size_t(48000 * 2)) << "no espeak-ng or sox";
  ASSERT_GT(interpreterLoop.size(), size_t(48000 * 2));
  auto speaker = m_platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4", clip, 25, speakerSpeech);
  auto interpreter = m_platform.Publish(AVMPTOOL_PATH, m_dir.path(), "5", clip, 25, interpreterSpeech);

  FakeConfServer room{Framework()};
  ASSERT_TRUE(room.Start(11, SESSION_SECURITY_NONE));
  room.SetRoomMode(true);
  room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                      R"(<EnableMultiLanguage val="1"/></RoomInfo>)" +
                                          m_platform.AvServerElement() + "</cmd>",
                                      testsupport::ConfPacking::kCompressed},
                        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"},
                        FakeConfReply{R"(<cmd id="6641"><Language><UserID val="5"/><SrcCode val="en"/>)"
                                      R"(<DstCode val="fr"/></Language><End/></cmd>)"}});
  room.SetRoomUser(kRoomUser, RoomUserXml(kRoomUser, "vera"));
  FakeConfServer front{Framework()};
  ASSERT_TRUE(front.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(front, kRoomUser, room.AddrLink());
  appconfigtest::WriteProductConfig(m_dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(m_dir / "password") << "v3ra-pass\n";
  m_out = m_dir / "room.out";
  m_kqcore = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/env", "HOME=" + m_dir.path(), KQCORE_PATH, "room", "--config",
                               m_dir / "config.data", "--doc", m_dir / "doc", "--front", front.AddrLink(), "--user",
                               "vera", "--password-file", m_dir / "password", "--media", "--speaker",
                               m_dir / "out.wav"},
      testsupport::ChildOptions{m_out, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnLoginResult 0", kWaitMs)) << testsupport::ReadFile(m_out);
  uint16_t session = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501) session = command.sessionId;
  ASSERT_NE(session, 0);
  const auto talking = [](uint32_t id, const char* name, const char* language) {
    std::string user = RoomUserXml(id, name);
    user.insert(user.rfind("</User>"), std::string(R"(<Language val=")") + language +
                                           R"("/><Audio><ID val="0"/><State val="2"/><Name val="mic"/></Audio>)");
    return user;
  };
  room.Send(session, R"(<cmd id="6602">)" + talking(4, "sam", "en") + talking(5, "ines", "fr") + "</cmd>",
            testsupport::ConfPacking::kStored);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnUserAudioOn 5", kWaitMs)) << testsupport::ReadFile(m_out);

  // The speaker's file holds the last half minute: each phase its own seconds.
  Say(*m_kqcore, "lang fr");
  usleep(8000 * 1000);
  Say(*m_kqcore, "lang en");
  usleep(8000 * 1000);
  Say(*m_kqcore, "logout");
  ASSERT_EQ(m_kqcore->Wait(kWaitMs), 0) << testsupport::ReadFile(m_out);
  testsupport::Pcm heard;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "out.wav", &heard)) << testsupport::ReadFile(m_out);
  ASSERT_GE(heard.samples.size(), size_t(48000 * 15));
  const size_t end = heard.samples.size();
  const auto window = [&](size_t fromEnd, size_t seconds) {
    return std::vector<int16_t>(heard.samples.begin() + long(end - fromEnd * 48000),
                                heard.samples.begin() + long(end - (fromEnd - seconds) * 48000));
  };
  const std::vector<int16_t> french = window(14, 5), english = window(6, 5);
  const double fr5 = HeardCorrelation(french, interpreterLoop), fr4 = HeardCorrelation(french, speakerLoop);
  const double en4 = HeardCorrelation(english, speakerLoop), en5 = HeardCorrelation(english, interpreterLoop);
  // The two sentences resemble each other at their best lag by themselves: a stream not
  // heard scores no more than the heard one's own speech does against it.
  const auto alone = [](const std::vector<int16_t>& loop, const std::vector<int16_t>& other) {
    std::vector<int16_t> twice(loop);
    twice.insert(twice.end(), loop.begin(), loop.end());
    double most = 0;
    for (size_t from = 0; from + 48000 <= loop.size(); from += 48000)
      most = std::max(most, HeardCorrelation(std::vector<int16_t>(twice.begin() + long(from),
                                                                  twice.begin() + long(from + 48000)),
                                             other));
    return most;
  };
  const double frFloor = alone(interpreterLoop, speakerLoop), enFloor = alone(speakerLoop, interpreterLoop);
  std::printf("fr: interpreter %.2f speaker %.2f (%.2f alone); en: speaker %.2f interpreter %.2f (%.2f alone)\n", fr5,
              fr4, frFloor, en4, en5, enFloor);
  EXPECT_GE(fr5, 0.5);
  EXPECT_LT(fr4, std::max(0.2, frFloor + 0.05));
  EXPECT_GE(en4, 0.5);
  EXPECT_LT(en5, std::max(0.2, enFloor + 0.05));
}

TEST_F(KqcoreRoomWindow, ViewsDrawTheCamerasAtTheirRectanglesAndFollowTheirOwnersBackground) {
  ASSERT_FALSE(m_xvfb.display().empty()) << "no Xvfb";
  ASSERT_TRUE(m_platform.Started()) << m_platform.NginxError();
  m_platform.PauseStreamsOnRequest();
  std::string barsClip, patternClip;
  const Rgb bars = MakeClip(m_dir, "smptebars", &barsClip);
  MakeClip(m_dir, "testsrc2", &patternClip);
  ASSERT_EQ(bars.bytes.size(), size_t(kClipWidth) * kClipHeight * 3);
  // User 2 also speaks: its microphone plays the speech round and round, after the
  // engine's first 1.2 s of silence.
  const std::string speech = testsupport::SpeechWav(0, 48000, 1);
  testsupport::Pcm spoken;
  ASSERT_TRUE(testsupport::ReadWav(speech, &spoken)) << "no espeak-ng or sox";
  std::vector<int16_t> loop(48000 * 6 / 5, 0);
  loop.insert(loop.end(), spoken.samples.begin(), spoken.samples.end());
  auto bars2 = m_platform.Publish(AVMPTOOL_PATH, m_dir.path(), "2", barsClip, 25, speech);
  auto pattern3 = m_platform.Publish(AVMPTOOL_PATH, m_dir.path(), "3", patternClip);

  FakeConfServer room{Framework()};
  ASSERT_TRUE(room.Start(11, SESSION_SECURITY_NONE));
  room.SetRoomMode(true);
  room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                      R"(</RoomInfo>)" + m_platform.AvServerElement() + "</cmd>",
                                      testsupport::ConfPacking::kCompressed},
                        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
  room.SetRoomUser(kRoomUser, RoomUserXml(kRoomUser, "vera"));
  FakeConfServer front{Framework()};
  ASSERT_TRUE(front.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(front, kRoomUser, room.AddrLink());
  appconfigtest::WriteProductConfig(m_dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(m_dir / "password") << "v3ra-pass\n";
  m_out = m_dir / "room.out";
  m_kqcore = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/env", "HOME=" + m_dir.path(), "DISPLAY=" + m_xvfb.display(), KQCORE_PATH,
                               "room", "--config", m_dir / "config.data", "--doc", m_dir / "doc", "--front",
                               front.AddrLink(), "--user", "vera", "--password-file", m_dir / "password", "--media",
                               "--window", "--speaker", m_dir / "out.wav"},
      testsupport::ChildOptions{m_out, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnLoginResult 0", kWaitMs)) << testsupport::ReadFile(m_out);
  {
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("room window ", 0) == 0) m_window = line.substr(12);
  }
  ASSERT_FALSE(m_window.empty()) << testsupport::ReadFile(m_out);
  uint16_t session = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501) session = command.sessionId;
  ASSERT_NE(session, 0);
  room.Send(session, R"(<cmd id="6602">)" + RoomUserXml(2, "bea") + RoomUserXml(3, "tess") + "</cmd>",
            testsupport::ConfPacking::kStored);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnUserEnter", kWaitMs)) << testsupport::ReadFile(m_out);

  const Box barsAt{40, 30, kClipWidth, kClipHeight}, patternAt{400, 30, kClipWidth, kClipHeight};
  SayAndWait("view 2 0 7 40,30,320,240", "view 2 0 render");
  SayAndWait("view 3 0 8 400,30,320,240", "view 3 0 render");

  // The camera's child window at the rectangle, drawing the bars.
  std::string barsView, patternView;
  EXPECT_TRUE(WaitUntil([&] { return !(barsView = ChildAt(barsAt)).empty(); }, kWaitMs))
      << testsupport::ReadFile(m_dir / "children.txt") << m_platform.Trace();
  EXPECT_TRUE(WaitUntil([&] { return !(patternView = ChildAt(patternAt)).empty(); }, kWaitMs))
      << testsupport::ReadFile(m_dir / "children.txt");
  ASSERT_FALSE(barsView.empty());
  ASSERT_FALSE(patternView.empty());
  double psnr = 0;
  EXPECT_TRUE(WaitUntil([&] { return (psnr = Psnr(Shot(barsView, "bars"), bars)) >= 30; }, kWaitMs))
      << "PSNR " << psnr << " dB; see " << (m_dir / "bars.png");

  // Parked: user 2's render hides and its stream is paused at the access point; user 3's
  // view goes on drawing new pictures.
  SayAndWait("background 7 1", "background 7 1");
  EXPECT_TRUE(m_platform.AccessPoint().WaitForCount(
      testsupport::MediaRoomPlatform::PauseOf("2", true, std::to_string(kRoomUser)), 1, kWaitMs))
      << m_platform.Trace();
  EXPECT_TRUE(WaitUntil([&] { return !Geometry(barsView).mapped; }, kWaitMs)) << "the parked render still shows";
  // Messages already on their way may still arrive; none follows them.
  usleep(500 * 1000);
  const uint64_t barsParked = m_platform.Streams().ForwardedTo("v2");
  const uint64_t patternParked = m_platform.Streams().ForwardedTo("v3");
  usleep(1000 * 1000);
  EXPECT_EQ(m_platform.Streams().ForwardedTo("v2"), barsParked) << "user 2's frames still reach the client";
  EXPECT_GT(m_platform.Streams().ForwardedTo("v3"), patternParked);
  const Rgb before = Shot(patternView, "pattern-before");
  EXPECT_TRUE(WaitUntil([&] { return Shot(patternView, "pattern-after").bytes != before.bytes; }, kWaitMs))
      << "user 3's view stopped";
  EXPECT_TRUE(Geometry(patternView).mapped);

  // Back: shown and drawing the bars again, its stream resumed.
  SayAndWait("background 7 0", "background 7 0");
  EXPECT_TRUE(m_platform.AccessPoint().WaitForCount(
      testsupport::MediaRoomPlatform::PauseOf("2", false, std::to_string(kRoomUser)), 1, kWaitMs))
      << m_platform.Trace();
  EXPECT_TRUE(WaitUntil([&] { return Geometry(barsView).mapped; }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return m_platform.Streams().ForwardedTo("v2") > barsParked; }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return (psnr = Psnr(Shot(barsView, "bars-back"), bars)) >= 30; }, kWaitMs))
      << "PSNR " << psnr << " dB";

  // User 2's sound: heard while received, then silence.
  SayAndWait("hear 2 0 2", "hear 2 0 2 source");
  usleep(4000 * 1000);
  SayAndWait("hear 2 0 0", "hear 2 0 0 source");
  usleep(2500 * 1000);

  SayAndWait("unview 2 0", "unview 2 0");
  SayAndWait("unview 3 0", "unview 3 0");
  Say(*m_kqcore, "logout");
  EXPECT_EQ(m_kqcore->Wait(kWaitMs), 0) << testsupport::ReadFile(m_out);
  testsupport::Pcm heard;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "out.wav", &heard)) << testsupport::ReadFile(m_out);
  ASSERT_EQ(heard.rate, 48000);
  ASSERT_GT(heard.samples.size(), size_t(48000 * 4));
  // The last second and a half (after the stop) is silent; the rest holds the speech.
  const size_t tail = heard.samples.size() - 48000 * 3 / 2;
  const std::vector<int16_t> whileHeard(heard.samples.begin(), heard.samples.begin() + long(tail));
  const std::vector<int16_t> after(heard.samples.begin() + long(tail), heard.samples.end());
  EXPECT_LT(testsupport::LevelDbfs(after), -60.0) << "still heard after hear 2 0 0";
  EXPECT_GT(testsupport::LevelDbfs(whileHeard), -40.0);
  const double correlation = HeardCorrelation(whileHeard, loop);
  EXPECT_GE(correlation, 0.5) << "heard " << heard.samples.size() << " samples";
  std::printf("heard correlation %.3f\n", correlation);
}

// The stream server's open publishers of a stream.
bool Publishes(testsupport::MediaRoomPlatform& platform, const std::string& streamId) {
  const auto open = platform.Streams().Server().OpenSessions();
  for (const auto& login : platform.Streams().Logins())
    if (login.publisher && login.streamId == streamId &&
        std::find(open.begin(), open.end(), login.sessionId) != open.end())
      return true;
  return false;
}

// A room whose AV server is the platform's access point, with a sending member ("sven":
// camera SMPTE bars, microphone the speech) and a receiving one ("rhea"), a front each.
class KqcoreRoomMembers : public KqcoreRoomWindow {
 protected:
  static constexpr uint32_t kSender = 5041, kReceiver = 5042;

  void SetUp() override {
    ASSERT_FALSE(m_xvfb.display().empty()) << "no Xvfb";
    ASSERT_TRUE(m_platform.Started()) << m_platform.NginxError();
    // Each room client's gateway login is told to publish its camera 0 and microphone 0.
    m_platform.PublishRoomClientCameras();
    m_speech = testsupport::SpeechWav(0, 48000, 1);
    testsupport::Pcm spoken;
    ASSERT_TRUE(testsupport::ReadWav(m_speech, &spoken)) << "no espeak-ng or sox";
    m_loop.assign(48000 * 6 / 5, 0);
    m_loop.insert(m_loop.end(), spoken.samples.begin(), spoken.samples.end());
    ASSERT_TRUE(m_room.Start(11, SESSION_SECURITY_NONE));
    m_room.SetRoomMode(true);
    // Hosts may broadcast their video and audio, so each member keeps the other's channels.
    m_room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                          R"(</RoomInfo>)" + m_platform.AvServerElement() + "</cmd>",
                                          testsupport::ConfPacking::kCompressed},
                            FakeConfReply{R"(<cmd id="6631"><Role><RoleCode val="host"/><Permissions>)"
                                          R"(<Audio val="1"><AudioCanBeBroadcasted val="1"/></Audio>)"
                                          R"(<Video val="1"><VideoCanBeBroadcasted val="1"/></Video>)"
                                          R"(</Permissions></Role><RoleEnd val="1"/></cmd>)"}});
    // The sender's camera 0 broadcasts, as the room tells once the user is let send.
    std::string sender = RoomUserXml(kSender, "sven");
    sender.insert(sender.rfind("</User>"), R"(<Video><ID val="0"/><Name val="cam"/><State val="2"/></Video>)");
    m_room.SetRoomUser(kSender, sender);
    m_room.SetRoomUser(kReceiver, RoomUserXml(kReceiver, "rhea"));
    ASSERT_TRUE(m_senderFront.Start(20, SESSION_SECURITY_NONE));
    ASSERT_TRUE(m_receiverFront.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(m_senderFront, kSender, m_room.AddrLink());
    ScriptFront(m_receiverFront, kReceiver, m_room.AddrLink());
    appconfigtest::WriteProductConfig(m_dir / "config.data",
                                      "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(m_dir / "password") << "sv3n-pass\n";
  }

  // `program` room --media for `name`, with a home of its own.
  std::unique_ptr<testsupport::ChildProcess> Member(const std::string& name, const std::string& front,
                                                    const std::vector<std::string>& media,
                                                    const std::string& program = KQCORE_PATH) {
    const std::string home = m_dir / ("home-" + name);
    testsupport::Shell("mkdir -p '" + home + "'");
    std::vector<std::string> argv{"/usr/bin/env", "HOME=" + home, "DISPLAY=" + m_xvfb.display(), program,
                                  "room", "--config", m_dir / "config.data", "--doc", home + "/doc", "--front", front,
                                  "--user", name, "--password-file", m_dir / "password", "--media"};
    argv.insert(argv.end(), media.begin(), media.end());
    return std::make_unique<testsupport::ChildProcess>(argv, testsupport::ChildOptions{m_dir / (name + ".out"), false,
                                                                                        true});
  }

  // The sender, once its meeting publishes its camera and microphone at the stream server.
  void StartSender() {
    m_senderOut = m_dir / "sven.out";
    m_sender = Member("sven", m_senderFront.AddrLink(), {"--camera", "smptebars@320x240", "--mic", m_speech});
    ASSERT_TRUE(testsupport::WaitForFileText(m_senderOut, "OnLoginResult 0", kWaitMs))
        << testsupport::ReadFile(m_senderOut);
    const std::string video = "v" + std::to_string(kSender), audio = "a" + std::to_string(kSender);
    EXPECT_TRUE(WaitUntil([&] { return Publishes(m_platform, video) && Publishes(m_platform, audio); }, kWaitMs))
        << m_platform.Trace() << testsupport::ReadFile(m_senderOut);
  }

  // The receiver (m_kqcore), logged in and knowing the sender, with its window.
  void StartReceiver(const std::vector<std::string>& media, const std::string& program = KQCORE_PATH) {
    m_out = m_dir / "rhea.out";
    m_kqcore = Member("rhea", m_receiverFront.AddrLink(), media, program);
    ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnLoginResult 0", kWaitMs)) << testsupport::ReadFile(m_out);
    ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnUserEnter", kWaitMs)) << testsupport::ReadFile(m_out);
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("room window ", 0) == 0) m_window = line.substr(12);
  }

  // The last "push state N" the receiver printed; -1 before any.
  int LastPushState() {
    int state = -1;
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("push state ", 0) == 0) state = std::atoi(line.c_str() + 11);
    return state;
  }

  void LogoutBoth() {
    Say(*m_kqcore, "logout");
    EXPECT_EQ(m_kqcore->Wait(kWaitMs), 0) << testsupport::ReadFile(m_out);
    Say(*m_sender, "logout");
    EXPECT_EQ(m_sender->Wait(kWaitMs), 0) << testsupport::ReadFile(m_senderOut);
  }

  // meetingui --media --live (the macOS client) in the same room on the fixture's display,
  // through a front of its own, once its meeting window is up.
  void StartMacClient() {
    m_room.SetRoomUser(kMacClient, RoomUserXml(kMacClient, "ui"));
    ASSERT_TRUE(m_macFront.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(m_macFront, kMacClient, m_room.AddrLink());
    const std::string home = m_dir / "home-ui";
    testsupport::Shell("mkdir -p '" + home + "'");
    testsupport::WriteFile(home + "/config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    m_macOut = m_dir / "ui.out";
    m_mac = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + m_xvfb.display(), "CORVALINK_HOME=" + home,
                                 "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8",
                                 MEETINGUI_PATH, "--config", home + "/config.xml", "--data", home + "/data", "--link",
                                 m_macFront.AddrLink(), "--room", "801", "--user", "ui", "--media", "--live",
                                 "--png-dir", home},
        testsupport::ChildOptions{m_macOut, false, true});
    ASSERT_TRUE(testsupport::WaitForFileText(m_macOut, "meeting shown", kWaitMs)) << testsupport::ReadFile(m_macOut);
    std::istringstream lines(testsupport::ReadFile(m_macOut));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("meeting window ", 0) == 0) m_macWindow = line.substr(15);
  }

  // What meetingui printed after `prefix` on the first such line that follows the command.
  std::string AskMac(const std::string& line, const std::string& prefix) {
    const auto count = [&] {
      std::istringstream in(testsupport::ReadFile(m_macOut));
      size_t n = 0;
      for (std::string seen; std::getline(in, seen);) n += seen.rfind(prefix, 0) == 0;
      return n;
    };
    const size_t before = count();
    Say(*m_mac, line);
    WaitUntil([&] { return count() > before; }, kWaitMs);
    std::istringstream in(testsupport::ReadFile(m_macOut));
    std::string found;
    for (std::string seen; std::getline(in, seen);)
      if (seen.rfind(prefix, 0) == 0) found = seen.substr(prefix.size());
    return found;
  }

  FakeConfServer m_room{Framework()}, m_senderFront{Framework()}, m_receiverFront{Framework()};
  FakeConfServer m_macFront{Framework()};
  static constexpr uint32_t kMacClient = 5044;
  std::unique_ptr<testsupport::ChildProcess> m_mac;
  std::string m_macOut, m_macWindow;
  std::string m_speech, m_senderOut;
  std::vector<int16_t> m_loop;
  std::unique_ptr<testsupport::ChildProcess> m_sender;
};

TEST_F(KqcoreRoomMembers, TheMeetingPublishesItsCameraAndMicrophoneToTheOtherMembers) {
  const Rgb bars = PatternPicture(m_dir, "smptebars");
  ASSERT_EQ(bars.bytes.size(), size_t(kClipWidth) * kClipHeight * 3);
  ASSERT_NO_FATAL_FAILURE(StartSender());
  // The receiver's view of the sender's camera draws the bars.
  ASSERT_NO_FATAL_FAILURE(StartReceiver({"--window", "--speaker", m_dir / "out.wav"}));
  ASSERT_FALSE(m_window.empty()) << testsupport::ReadFile(m_out);
  const std::string sven = std::to_string(kSender);
  SayAndWait("view " + sven + " 0 7 40,30,320,240", "view " + sven + " 0 render");
  std::string view;
  EXPECT_TRUE(WaitUntil([&] { return !(view = ChildAt({40, 30, kClipWidth, kClipHeight})).empty(); }, kWaitMs))
      << testsupport::ReadFile(m_dir / "children.txt") << m_platform.Trace();
  ASSERT_FALSE(view.empty());
  double psnr = 0;
  EXPECT_TRUE(WaitUntil([&] { return (psnr = Psnr(Shot(view, "sent-bars"), bars)) >= 30; }, kWaitMs))
      << "PSNR " << psnr << " dB; see " << (m_dir / "sent-bars.png") << "\n" << m_platform.Trace();
  std::printf("sent bars PSNR %.1f dB\n", psnr);

  // The receiver hears the sender's speech while it receives it, then silence.
  SayAndWait("hear " + sven + " 0 2", "hear " + sven + " 0 2 source");
  usleep(5000 * 1000);
  SayAndWait("hear " + sven + " 0 0", "hear " + sven + " 0 0 source");
  usleep(2500 * 1000);
  SayAndWait("unview " + sven + " 0", "unview " + sven + " 0");
  LogoutBoth();
  testsupport::Pcm heard;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "out.wav", &heard)) << testsupport::ReadFile(m_out);
  ASSERT_EQ(heard.rate, 48000);
  ASSERT_GT(heard.samples.size(), size_t(48000 * 4));
  const size_t tail = heard.samples.size() - 48000 * 3 / 2;
  const std::vector<int16_t> whileHeard(heard.samples.begin(), heard.samples.begin() + long(tail));
  const std::vector<int16_t> after(heard.samples.begin() + long(tail), heard.samples.end());
  EXPECT_LT(testsupport::LevelDbfs(after), -60.0) << "still heard after the stop";
  EXPECT_GT(testsupport::LevelDbfs(whileHeard), -40.0);
  const double correlation = HeardEnvelopeCorrelation(whileHeard, m_loop);
  EXPECT_GE(correlation, 0.5) << "heard " << heard.samples.size() << " samples";
  std::printf("sent speech envelope correlation %.3f (waveform %.3f)\n", correlation,
              HeardCorrelation(whileHeard, m_loop));
}

// The meeting's camera and microphone become its sources at the login: subscribers of
// the stream server get its SMPTE bars as H.264 of the camera's size, close to ffmpeg's
// own bars, and its speech on a virtual loudspeaker.
// The room's video action as the user interface drives it: the sender broadcasts its
// camera again (broad-video), the receiver is told the channel opened and opens the view
// through the action (open-video), which draws the sender's bars.
TEST_F(KqcoreRoomMembers, AViewOpenedThroughTheVideoActionDrawsTheSendersCamera) {
  const Rgb bars = PatternPicture(m_dir, "smptebars");
  ASSERT_EQ(bars.bytes.size(), size_t(kClipWidth) * kClipHeight * 3);
  ASSERT_NO_FATAL_FAILURE(StartSender());
  ASSERT_NO_FATAL_FAILURE(StartReceiver({"--window"}));
  ASSERT_FALSE(m_window.empty()) << testsupport::ReadFile(m_out);
  const std::string sven = std::to_string(kSender);
  Say(*m_sender, "broad-video 0 1");
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "OnVideoChannelOpen " + sven + " 0", kWaitMs))
      << testsupport::ReadFile(m_out) << testsupport::ReadFile(m_senderOut);
  SayAndWait("open-video " + sven + " 0 7 40,30,320,240", "open-video " + sven + " 0 render");
  std::string view;
  EXPECT_TRUE(WaitUntil([&] { return !(view = ChildAt({40, 30, kClipWidth, kClipHeight})).empty(); }, kWaitMs))
      << testsupport::ReadFile(m_dir / "children.txt") << m_platform.Trace();
  ASSERT_FALSE(view.empty());
  double psnr = 0;
  EXPECT_TRUE(WaitUntil([&] { return (psnr = Psnr(Shot(view, "action-bars"), bars)) >= 30; }, kWaitMs))
      << "PSNR " << psnr << " dB; see " << (m_dir / "action-bars.png") << "\n" << m_platform.Trace();
  std::printf("bars through the video action PSNR %.1f dB\n", psnr);
  SayAndWait("close-video " + sven + " 0", "close-video " + sven + " 0");
  LogoutBoth();
}

TEST_F(KqcoreRoomMembers, TheMeetingsCameraAndMicrophoneReachTheStreamsSubscribers) {
  m_senderOut = m_dir / "sven.out";
  m_sender = Member("sven", m_senderFront.AddrLink(), {"--camera", "smptebars@640x360", "--mic", m_speech});
  ASSERT_TRUE(testsupport::WaitForFileText(m_senderOut, "OnLoginResult 0", kWaitMs))
      << testsupport::ReadFile(m_senderOut);
  const std::string sven = std::to_string(kSender);
  EXPECT_TRUE(WaitUntil([&] { return Publishes(m_platform, "v" + sven) && Publishes(m_platform, "a" + sven); }, kWaitMs))
      << m_platform.Trace() << testsupport::ReadFile(m_senderOut);
  auto pictures = m_platform.Subscribe(AVMPTOOL_PATH, "v" + sven, "video", "0", m_dir / "camera.h264", 3);
  auto sound = m_platform.Subscribe(AVMPTOOL_PATH, "a" + sven, "audio", "0", m_dir / "mic.wav", 8,
                                    {"--device", "virtual"});

  // The macOS client in the same room receives the camera into a tile, which plays the
  // bars: their colours side by side across it.
  ASSERT_NO_FATAL_FAILURE(StartMacClient());
  const std::string tiles = AskMac("recv " + sven + " 0", "tiles ");
  const size_t word = tiles.find(":" + sven + "/0/");
  ASSERT_NE(word, std::string::npos) << tiles << "\n" << testsupport::ReadFile(m_macOut);
  const std::string position = tiles.substr(tiles.rfind(' ', word) + 1, word - tiles.rfind(' ', word) - 1);
  int state = -1, tx = 0, ty = 0, tw = 0, th = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::sscanf(AskMac("info " + position, "info " + position + " ").c_str(), "%d %d %d %d %d", &state, &tx,
                           &ty, &tw, &th) == 5 &&
               state == 2;
      },
      kWaitMs))
      << "tile " << position << " state " << state << "\n" << testsupport::ReadFile(m_macOut) << m_platform.Trace();
  ASSERT_GT(tw, 70);
  // 75 % bars: grey, yellow, cyan, green, magenta, red, blue.
  static constexpr int kBars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  std::string seen;
  const auto barsShown = [&] {
    // The tile's pixels on the screen (the window may reach past its edge).
    Geometry(m_macWindow);
    const auto [ax, ay] = m_absolute[m_macWindow];
    const std::string xwd = m_dir / "mac.xwd", raw = m_dir / "mac-tile.rgb";
    const std::string crop = std::to_string(tw) + "x" + std::to_string(th) + "+" + std::to_string(ax + tx) + "+" +
                             std::to_string(ay + ty);
    seen.clear();
    if (testsupport::Shell("xwd -display " + m_xvfb.display() + " -root -silent -out " + xwd + " && convert xwd:" +
                           xwd + " -crop " + crop + " +repage -depth 8 rgb:" + raw + " && convert xwd:" + xwd +
                           " -crop " + crop + " +repage png:" + (m_dir / "mac-tile.png")) != 0)
      return false;
    const std::string bytes = testsupport::ReadFile(raw);
    if (bytes.size() != size_t(tw) * size_t(th) * 3) return false;
    const auto at = [&](int x, int y, int c) { return int(uint8_t(bytes[(size_t(y) * size_t(tw) + size_t(x)) * 3 + size_t(c)])); };
    // Along a row through the bars, the runs of bar colours (the tile may crop the
    // picture's sides to fill): yellow, cyan, green, magenta and red side by side, each a
    // tenth of the tile wide at least.
    const int y = th * 2 / 5;
    std::vector<std::pair<int, int>> runs;  // colour (-1 none), width
    for (int x = 0; x < tw; ++x) {
      int colour = -1;
      for (int k = 0; k < 7 && colour < 0; ++k) {
        bool near = true;
        for (int c = 0; c < 3; ++c) near = near && std::abs(at(x, y, c) - kBars[k][c]) <= 40;
        if (near) colour = k;
      }
      if (runs.empty() || runs.back().first != colour) runs.push_back({colour, 0});
      ++runs.back().second;
    }
    for (const auto& [colour, width] : runs) seen += std::to_string(colour) + "x" + std::to_string(width) + " ";
    std::vector<int> wide;
    for (const auto& [colour, width] : runs)
      if (width >= tw / 10) wide.push_back(colour);
    for (size_t i = 0; i + 5 <= wide.size(); ++i)
      if (std::equal(wide.begin() + long(i), wide.begin() + long(i) + 5, std::vector<int>{1, 2, 3, 4, 5}.begin()))
        return true;
    return false;
  };
  EXPECT_TRUE(WaitUntil(barsShown, 10000)) << "colour runs " << seen << "in tile " << tx << "," << ty << " " << tw << "x"
                                           << th << "; see " << (m_dir / "mac-tile.png");
  std::printf("meetingui tile %s colour runs %s\n", position.c_str(), seen.c_str());
  Say(*m_mac, "leave");
  EXPECT_EQ(m_mac->Wait(kWaitMs), 0) << testsupport::ReadFile(m_macOut);
  EXPECT_EQ(pictures->Wait(kWaitMs), 0) << testsupport::ReadFile(m_dir / "camera.h264.txt");
  EXPECT_EQ(sound->Wait(kWaitMs), 0) << testsupport::ReadFile(m_dir / "mic.wav.txt");
  Say(*m_sender, "logout");
  EXPECT_EQ(m_sender->Wait(kWaitMs), 0) << testsupport::ReadFile(m_senderOut);

  // The camera's 640 x 360 goes out until the meetingui tile's size reaches the sender,
  // which then sends the 16:9 preset of that width: the stream may change size, or, on
  // a slow machine, start at the smaller one. The last picture is compared at its size.
  const std::string sizes = testsupport::ShellOutput("ffprobe -v error -show_entries frame=width,height -of csv=p=0 " +
                                                     (m_dir / "camera.h264"));
  std::vector<std::pair<int, int>> frames;
  std::istringstream lines(sizes);
  for (std::string line; std::getline(lines, line);) {
    int w = 0, h = 0;
    if (std::sscanf(line.c_str(), "%d,%d", &w, &h) == 2) frames.push_back({w, h});
  }
  ASSERT_GE(frames.size(), 10u) << sizes;
  EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                                     (m_dir / "camera.h264")),
            "h264\n");
  // The last picture of the largest size the stream had, found in the decoded pictures
  // by the sizes of those before it.
  size_t chosen = 0, offset = 0, chosenOffset = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].first * frames[i].second >= frames[chosen].first * frames[chosen].second) {
      chosen = i;
      chosenOffset = offset;
    }
    offset += size_t(frames[i].first) * size_t(frames[i].second) * 3;
  }
  const auto [width, height] = frames[chosen];
  EXPECT_TRUE(width <= 640 && width > 0 && width * 9 == height * 16) << width << "x" << height;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -i " + (m_dir / "camera.h264") +
                               " -autoscale 0 -pix_fmt rgb24 -f rawvideo " + (m_dir / "camera.rgb") +
                               " && timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i smptebars=size=" + size +
                               " -frames:v 1 -pix_fmt rgb24 -f rawvideo " + (m_dir / "bars.rgb")),
            0);
  const std::string received = testsupport::ReadFile(m_dir / "camera.rgb");
  const Rgb bars{width, height, testsupport::ReadFile(m_dir / "bars.rgb")};
  const size_t pictureBytes = size_t(width) * size_t(height) * 3;
  ASSERT_EQ(received.size(), offset) << "every picture ffprobe lists is decoded";
  const Rgb last{width, height, received.substr(chosenOffset, pictureBytes)};
  const double psnr = Psnr(last, bars);
  EXPECT_GE(psnr, 30.0);
  std::printf("subscribed camera PSNR %.1f dB\n", psnr);

  testsupport::Pcm heard;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "mic.wav", &heard)) << testsupport::ReadFile(m_dir / "mic.wav.txt");
  ASSERT_GT(heard.samples.size(), size_t(48000 * 4));
  const double correlation = HeardEnvelopeCorrelation(heard.samples, m_loop);
  EXPECT_GE(correlation, 0.5);
  // The waveform too, from the first second: with nothing played the sender's echo
  // canceller never mutes, so it keeps every sample and one lag holds throughout.
  const double waveform = HeardCorrelation(heard.samples, m_loop);
  EXPECT_GE(waveform, 0.9);
  std::printf("subscribed speech envelope correlation %.3f, waveform %.3f\n", correlation, waveform);
}

// The 6509s the room server received from a user, in order.
std::vector<std::string> ShareStates(FakeConfServer& room, uint32_t user) {
  std::vector<std::string> texts;
  for (const auto& command : room.Commands())
    if (command.commandId == 6509 && command.text.find("<UserID val=\"" + std::to_string(user) + "\"") != std::string::npos)
      texts.push_back(command.text);
  return texts;
}

// The frequency (Hz, 5 Hz steps from 100 to 2000) of the strongest tone in a second of
// 48 kHz samples starting at `from`.
int StrongestTone(const std::vector<int16_t>& samples, size_t from) {
  constexpr size_t kSecond = 48000;
  int best = 0;
  double strongest = -1;
  for (int f = 100; f <= 2000; f += 5) {
    double re = 0, im = 0;
    const double step = 2 * M_PI * f / 48000.0;
    for (size_t i = 0; i < kSecond && from + i < samples.size(); ++i) {
      re += samples[from + i] * std::cos(step * double(i));
      im += samples[from + i] * std::sin(step * double(i));
    }
    const double power = re * re + im * im;
    if (power > strongest) strongest = power, best = f;
  }
  return best;
}

// One member shares a media file (testsrc2 and a 440 Hz sine, H.264 and AAC): the room
// server hears of the share with 6509 (state 2, ids 240) and the macOS core's meeting
// window shows it, the other member's share view draws the file's own pictures and its
// speaker plays the tone, and the stop is announced.
TEST_F(KqcoreRoomMembers, AMediaFileSharedByOneMemberIsSeenAndHeardByTheOther) {
  m_platform.PublishRoomClientShares();
  const std::string clip = m_dir / "share.mp4";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" +
                               std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight) +
                               ":rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 5 -c:v libx264 "
                               "-preset veryfast -pix_fmt yuv420p -c:a aac " + clip),
            0);
  // The clip's own decode, every picture, as the reference of what the view draws.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -i " + clip +
                               " -pix_fmt rgb24 -f rawvideo " + (m_dir / "share.rgb")),
            0);
  const std::string decoded = testsupport::ReadFile(m_dir / "share.rgb");
  const size_t pictureBytes = size_t(kClipWidth) * kClipHeight * 3;
  ASSERT_GE(decoded.size(), pictureBytes * 100);
  const auto bestPsnr = [&](const Rgb& shot) {
    double best = 0;
    for (size_t at = 0; at + pictureBytes <= decoded.size(); at += pictureBytes) {
      Rgb picture{kClipWidth, kClipHeight, decoded.substr(at, pictureBytes)};
      best = std::max(best, Psnr(shot, picture));
    }
    return best;
  };

  // The macOS core's meeting window in the same room, which is to show the share.
  constexpr uint32_t kMac = 5043;
  m_room.SetRoomUser(kMac, RoomUserXml(kMac, "mac"));
  FakeConfServer macFront{Framework()};
  ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(macFront, kMac, m_room.AddrLink());
  testsupport::Shell("mkdir -p '" + (m_dir / "mac") + "'");
  const std::string macOut = m_dir / "mac.out";
  testsupport::ChildProcess core({"/usr/bin/env", "CORVALINK_HOME=" + (m_dir / "mac"), CORECLI_PATH, "join", "--link",
                                  macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
                                 testsupport::ChildOptions{macOut, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(macOut, "in the meeting as user", kWaitMs)) << testsupport::ReadFile(macOut);

  m_senderOut = m_dir / "sven.out";
  m_sender = Member("sven", m_senderFront.AddrLink(), {});
  ASSERT_TRUE(testsupport::WaitForFileText(m_senderOut, "OnLoginResult 0", kWaitMs))
      << testsupport::ReadFile(m_senderOut);
  ASSERT_NO_FATAL_FAILURE(StartReceiver({"--window", "--speaker", m_dir / "out.wav"}));
  ASSERT_FALSE(m_window.empty()) << testsupport::ReadFile(m_out);
  const std::string sven = std::to_string(kSender);
  Say(*m_sender, "share " + clip);
  ASSERT_TRUE(testsupport::WaitForFileText(m_senderOut, "share playing picture 1 sound 1", kWaitMs))
      << testsupport::ReadFile(m_senderOut);
  // Two subscribers of the share's streams at the stream server beside the member.
  EXPECT_TRUE(WaitUntil([&] { return Publishes(m_platform, "v" + sven + "-240") && Publishes(m_platform, "a" + sven + "-240"); },
                        kWaitMs))
      << m_platform.Trace();
  auto pictures = m_platform.Subscribe(AVMPTOOL_PATH, "v" + sven + "-240", "video", "240", m_dir / "share-sub.h264", 3);
  auto sound = m_platform.Subscribe(AVMPTOOL_PATH, "a" + sven + "-240", "audio", "240", m_dir / "share-sub.wav", 3,
                                    {"--device", "virtual"});
  SayAndWait("share-recv " + sven + " 240 7 40,30,320,240", "share-recv " + sven + " 240 render");
  std::string view;
  EXPECT_TRUE(WaitUntil([&] { return !(view = ChildAt({40, 30, kClipWidth, kClipHeight})).empty(); }, kWaitMs))
      << testsupport::ReadFile(m_dir / "children.txt") << m_platform.Trace();
  ASSERT_FALSE(view.empty());
  double psnr = 0;
  EXPECT_TRUE(WaitUntil([&] { return (psnr = bestPsnr(Shot(view, "shared-file"))) >= 30; }, 4000))
      << "PSNR " << psnr << " dB; see " << (m_dir / "shared-file.png") << "\n" << m_platform.Trace()
      << testsupport::ReadFile(m_senderOut);
  std::printf("shared file PSNR %.1f dB\n", psnr);
  usleep(2000 * 1000);
  SayAndWait("share-unrecv " + sven + " 240", "share-unrecv " + sven + " 240");
  EXPECT_TRUE(Publishes(m_platform, "v" + sven + "-240") && Publishes(m_platform, "a" + sven + "-240"))
      << m_platform.Trace();

  const std::vector<std::string> started = ShareStates(m_room, kSender);
  ASSERT_FALSE(started.empty()) << testsupport::ReadFile(m_senderOut);
  EXPECT_NE(started.front().find(R"(<MediaShareState val="2" /><AudioShareID val="240" /><VideoShareID val="240" />)"),
            std::string::npos)
      << started.front();
  EXPECT_TRUE(testsupport::WaitForFileText(macOut, "OnUserMediaShare(" + sven + "," + sven + ",240,240,2)", kWaitMs))
      << testsupport::ReadFile(macOut);
  Say(*m_sender, "share-stop");
  EXPECT_TRUE(WaitUntil([&] { return ShareStates(m_room, kSender).size() >= started.size() + 1; }, kWaitMs));
  const std::vector<std::string> stopped = ShareStates(m_room, kSender);
  EXPECT_NE(stopped.back().find(R"(<MediaShareState val="0" /><AudioShareID val="0" /><VideoShareID val="0" />)"),
            std::string::npos)
      << stopped.back();
  EXPECT_TRUE(testsupport::WaitForFileText(macOut, "OnUserMediaShare(" + sven + "," + sven + ",0,0,0)", kWaitMs))
      << testsupport::ReadFile(macOut);
  Say(core, "leave");
  EXPECT_EQ(core.Wait(kWaitMs), 0) << testsupport::ReadFile(macOut);
  LogoutBoth();

  // The subscribers' streams: H.264 of the clip's size whose pictures are the clip's own,
  // and the tone.
  EXPECT_EQ(pictures->Wait(kWaitMs), 0) << testsupport::ReadFile(m_dir / "share-sub.h264.txt");
  EXPECT_EQ(sound->Wait(kWaitMs), 0) << testsupport::ReadFile(m_dir / "share-sub.wav.txt");
  EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                     (m_dir / "share-sub.h264")),
            "h264,320,240\n");
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -i " + (m_dir / "share-sub.h264") +
                               " -pix_fmt rgb24 -f rawvideo " + (m_dir / "share-sub.rgb")),
            0);
  const std::string subscribed = testsupport::ReadFile(m_dir / "share-sub.rgb");
  ASSERT_GE(subscribed.size(), pictureBytes * 10);
  // Every tenth received picture matches a picture of the clip.
  double worst = 99;
  for (size_t at = 0; at + pictureBytes <= subscribed.size(); at += pictureBytes * 10)
    worst = std::min(worst, bestPsnr(Rgb{kClipWidth, kClipHeight, subscribed.substr(at, pictureBytes)}));
  EXPECT_GE(worst, 30.0);
  std::printf("subscribed share pictures PSNR %.1f dB or better\n", worst);
  testsupport::Pcm subscribedSound;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "share-sub.wav", &subscribedSound));
  ASSERT_GT(subscribedSound.samples.size(), size_t(48000 * 2));
  EXPECT_NEAR(StrongestTone(subscribedSound.samples, subscribedSound.samples.size() / 2 - 24000), 440, 10);

  testsupport::Pcm heard;
  ASSERT_TRUE(testsupport::ReadWav(m_dir / "out.wav", &heard)) << testsupport::ReadFile(m_out);
  ASSERT_EQ(heard.rate, 48000);
  // The loudest second heard holds the tone.
  size_t loudest = 0;
  double energy = -1;
  for (size_t at = 0; at + 48000 <= heard.samples.size(); at += 12000) {
    double e = 0;
    for (size_t i = at; i < at + 48000; ++i) e += double(heard.samples[i]) * heard.samples[i];
    if (e > energy) energy = e, loudest = at;
  }
  ASSERT_GT(heard.samples.size(), size_t(48000));
  const std::vector<int16_t> second(heard.samples.begin() + long(loudest), heard.samples.begin() + long(loudest + 48000));
  EXPECT_GT(testsupport::LevelDbfs(second), -40.0);
  const int tone = StrongestTone(heard.samples, loudest);
  EXPECT_NEAR(tone, 440, 10);
  std::printf("shared file tone %d Hz\n", tone);
}

// The receiving member pushes the meeting live through its assistant (Kelpdesk, which
// the client starts from its own folder) to nginx's RTMP module on loopback: the
// recording holds H.264 video and AAC audio, every frame decodes, the picture is the
// sender's camera and the sound the speech the receiver hears.
TEST_F(KqcoreRoomMembers, APushOfTheMeetingReachesAnRtmpServerWithVideoAndAudio) {
  testsupport::RtmpServer server;
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  // The client's folder, as installed: the program, its framework and the assistant.
  const std::string folder = m_dir / "program";
  const std::string kqcore(KQCORE_PATH);
  const std::string built = kqcore.substr(0, kqcore.rfind('/'));
  ASSERT_EQ(testsupport::Shell("mkdir -p '" + folder + "' && cp '" + kqcore + "' '" + built +
                               "/libGantrel32.so' '" + folder + "/' && ln -s '" + KELPDESK_PATH + "' '" + folder +
                               "/Kelpdesk'"),
            0);
  ASSERT_NO_FATAL_FAILURE(StartSender());
  ASSERT_NO_FATAL_FAILURE(StartReceiver({"--window"}, folder + "/kqcore"));
  const std::string sven = std::to_string(kSender);
  SayAndWait("view " + sven + " 0 7 40,30,320,240", "view " + sven + " 0 render");
  SayAndWait("hear " + sven + " 0 2", "hear " + sven + " 0 2 source");
  SayAndWait("push url " + server.Url("meeting") + " 640x360", "push canvas 640x360");
  // The assistant connects a moment after the meeting starts: the start is sent once it has.
  bool started = false;
  for (int tries = 0; tries < 30 && !started; ++tries) {
    Say(*m_kqcore, "push start");
    started = testsupport::WaitForFileText(m_out, "push start 1", 1000);
  }
  ASSERT_TRUE(started) << testsupport::ReadFile(m_out);
  // Pushing once the assistant's context answered (each layout line prints the state).
  EXPECT_TRUE(WaitUntil(
      [&] {
        Say(*m_kqcore, "push layout");
        usleep(300 * 1000);
        return LastPushState() == 1;
      },
      kWaitMs))
      << testsupport::ReadFile(m_out);
  EXPECT_TRUE(WaitUntil([&] { return !server.RecordedFiles().empty(); }, kWaitMs)) << server.ErrorLog();
  usleep(6000 * 1000);
  Say(*m_kqcore, "push stop");
  EXPECT_TRUE(WaitUntil([&] { return LastPushState() == 0; }, kWaitMs)) << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("/live/meeting"), std::string::npos) << "the address is not printed";
  LogoutBoth();

  const std::vector<std::string> files = server.RecordedFiles();
  ASSERT_FALSE(files.empty()) << server.ErrorLog();
  const std::string& flv = files.back();
  EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height -of "
                                     "compact=p=0:nk=1 " + flv + " | cut -d'|' -f1-3 | sort"),
            "aac\nh264|640|360\n");
  EXPECT_EQ(testsupport::ShellOutput("ffmpeg -nostdin -v error -i " + flv + " -fps_mode vfr -f null - 2>&1"), "")
      << "decodes cleanly";
  const int frames = std::atoi(testsupport::ShellOutput("ffprobe -v error -count_frames -select_streams v -show_entries "
                                                        "stream=nb_read_frames -of csv=p=0 " + flv)
                                   .c_str());
  EXPECT_GT(frames, 50) << "the push's video frames";
  // The canvas is the sender's camera alone, filling it: the bars' middle 16:9 scaled up
  // (the canvas's thin edge left out).
  const std::string pushedRgb = m_dir / "pushed.rgb", barsRgb = m_dir / "pushed-bars.rgb";
  const std::string inner = "crop=624:344:8:8";
  // The push's last picture: on a slow machine its first seconds may come before the
  // sender's first key frame.
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -i " + flv + " -vf " + inner + " -update 1 " +
                               (m_dir / "pushed.png") + " && ffmpeg -nostdin -v error -y -i " + (m_dir / "pushed.png") +
                               " -pix_fmt rgb24 -f rawvideo " + pushedRgb +
                               " && ffmpeg -nostdin -v error -y -f lavfi -i smptebars=size=320x240:rate=25 -vf "
                               "crop=320:180:0:30,scale=640:360," + inner + " -frames:v 1 -pix_fmt rgb24 -f rawvideo " +
                               barsRgb),
            0);
  const Rgb pushed{624, 344, testsupport::ReadFile(pushedRgb)}, expected{624, 344, testsupport::ReadFile(barsRgb)};
  const double pushedPsnr = Psnr(pushed, expected);
  EXPECT_GE(pushedPsnr, 30) << "see " << (m_dir / "pushed.png");
  std::printf("pushed bars PSNR %.1f dB\n", pushedPsnr);
  // The sound is the meeting's: the sender's speech the receiver hears.
  const std::string volume = testsupport::ShellOutput("ffmpeg -nostdin -i " + flv +
                                                      " -vn -af volumedetect -f null - 2>&1 | grep mean_volume");
  const size_t at = volume.find("mean_volume: ");
  ASSERT_NE(at, std::string::npos) << volume;
  EXPECT_GT(std::atof(volume.c_str() + at + 13), -45.0) << volume;
  std::printf("pushed %d video frames\n", frames);
}


// The picture of ffmpeg's lavfi `source` at `size` into `file` (any form ffmpeg writes by
// its name), 0 when written.
int LavfiPicture(const std::string& source, const std::string& size, const std::string& file,
                 const std::string& form = "") {
  return testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source + "=size=" + size +
                            ":rate=25 -frames:v 1 " + form + " " + file);
}

// One picture of the FLV near its end, the canvas's thin edge left out, as rgb24; a PNG
// beside it as `name`.png.
Rgb FlvPicture(const testsupport::TempDir& dir, const std::string& flv, const std::string& name, const std::string& inner) {
  const std::string raw = dir / (name + ".rgb");
  if (testsupport::Shell("ffmpeg -nostdin -v error -y -sseof -1.5 -i " + flv + " -frames:v 1 -vf " + inner +
                         " -pix_fmt rgb24 -f rawvideo " + raw + " && ffmpeg -nostdin -v error -y -sseof -1.5 -i " +
                         flv + " -frames:v 1 -vf " + inner + " " + (dir / (name + ".png"))) != 0)
    return {};
  return Rgb{624, 344, testsupport::ReadFile(raw)};
}

// The room's live push and recording through the assistant (Kelpdesk, started from the
// client's own folder, as installed) with the meeting's live and record settings from the
// command line: a room of the fake server whose AV server is the platform's access
// point, an `avmptool meeting` publisher (user 2: SMPTE bars, the speech) and a
// `kqcore room --media --window --kelpdesk` member on a 1600 x 900 display.
// The share tests' member has no window, which would cover part of the shared desktop.
class KqcoreRoomLive : public KqcoreRoomWindow {
 protected:
  static constexpr uint32_t kMember = 5051;
  static constexpr const char* kInner = "crop=624:344:8:8";

  KqcoreRoomLive() : KqcoreRoomWindow("1600x900x24") {}

  void SetUp() override {
    ASSERT_FALSE(m_xvfb.display().empty()) << "no Xvfb";
    ASSERT_TRUE(m_platform.Started()) << m_platform.NginxError();
    ASSERT_TRUE(m_rtmp.Start()) << m_rtmp.ErrorLog();
    m_folder = m_dir / "program";
    const std::string kqcore(KQCORE_PATH);
    const std::string built = kqcore.substr(0, kqcore.rfind('/'));
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + m_folder + "' && cp '" + kqcore + "' '" + built +
                                 "/libGantrel32.so' '" + m_folder + "/' && ln -s '" + KELPDESK_PATH + "' '" +
                                 m_folder + "/Kelpdesk'"),
              0);
    std::string barsClip;
    MakeClip(m_dir, "smptebars", &barsClip);
    ASSERT_FALSE(barsClip.empty());
    m_speech = testsupport::SpeechWav(0, 48000, 1);
    testsupport::Pcm spoken;
    ASSERT_TRUE(testsupport::ReadWav(m_speech, &spoken)) << "no espeak-ng or sox";
    m_loop.assign(48000 * 6 / 5, 0);
    m_loop.insert(m_loop.end(), spoken.samples.begin(), spoken.samples.end());
    m_publisher = m_platform.Publish(AVMPTOOL_PATH, m_dir.path(), "2", barsClip, 25, m_speech);
    // The room's screen-share server.
    m_relayOut = m_dir / "relay.out";
    m_relay = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{VNCTOOL_PATH, "relay", "--port", "0", "--app", "23"}, m_relayOut);
    ASSERT_TRUE(testsupport::WaitForFileText(m_relayOut, "listening ", kWaitMs)) << testsupport::ReadFile(m_relayOut);
    const std::string relayText = testsupport::ReadFile(m_relayOut);
    const int relayPort = std::atoi(relayText.c_str() + relayText.find("listening ") + 10);
    ASSERT_GT(relayPort, 0) << relayText;
    const std::string vncServer = R"(<VNCServer><AppID val="23"/><CheckCode val="31337"/>)"
                                  R"(<Guid val="{a0000004-0000-0000-0000-000000000000}"/><Addr val="TCP:127.0.0.1:)" +
                                  std::to_string(relayPort) + R"(;"/></VNCServer>)";
    ASSERT_TRUE(m_room.Start(11, SESSION_SECURITY_NONE));
    m_room.SetRoomMode(true);
    m_room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                          R"(</RoomInfo>)" + m_platform.AvServerElement() + vncServer + "</cmd>",
                                          testsupport::ConfPacking::kCompressed},
                            FakeConfReply{R"(<cmd id="6631"><Role><RoleCode val="host"/><Permissions>)"
                                          R"(<Audio val="1"><AudioCanBeBroadcasted val="1"/></Audio>)"
                                          R"(<Video val="1"><VideoCanBeBroadcasted val="1"/></Video>)"
                                          R"(</Permissions></Role><RoleEnd val="1"/></cmd>)"}});
    m_room.SetRoomUser(kMember, RoomUserXml(kMember, "lena"));
    ASSERT_TRUE(m_front.Start(20, SESSION_SECURITY_NONE));
    ScriptFront(m_front, kMember, m_room.AddrLink());
    appconfigtest::WriteProductConfig(m_dir / "config.data",
                                      "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(m_dir / "password") << "l3na-pass\n";
  }

  // The member with the settings (--window for views), logged in and knowing user 2,
  // whose camera 0 broadcasts.
  void StartMember(const std::vector<std::string>& settings) {
    m_out = m_dir / "lena.out";
    std::vector<std::string> argv{"/usr/bin/env", "HOME=" + m_dir.path(), "DISPLAY=" + m_xvfb.display(),
                                  m_folder + "/kqcore", "room", "--config", m_dir / "config.data", "--doc",
                                  m_dir / "doc", "--front", m_front.AddrLink(), "--user", "lena", "--password-file",
                                  m_dir / "password", "--media", "--kelpdesk", m_folder + "/Kelpdesk"};
    argv.insert(argv.end(), settings.begin(), settings.end());
    m_kqcore = std::make_unique<testsupport::ChildProcess>(argv, testsupport::ChildOptions{m_out, false, true});
    ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnLoginResult 0", kWaitMs)) << testsupport::ReadFile(m_out);
    uint16_t session = 0;
    for (const auto& command : m_room.Commands())
      if (command.commandId == 6501) session = command.sessionId;
    ASSERT_NE(session, 0);
    std::string bea = RoomUserXml(2, "bea");
    bea.insert(bea.rfind("</User>"), R"(<Video><ID val="0"/><Name val="cam"/><State val="2"/></Video>)");
    m_room.Send(session, R"(<cmd id="6602">)" + bea + "</cmd>", testsupport::ConfPacking::kStored);
    ASSERT_TRUE(testsupport::WaitForFileText(m_out, "OnUserEnter", kWaitMs)) << testsupport::ReadFile(m_out);
  }

  // The last number after `prefix` at the start of a line of the member's output; -1
  // before any.
  int Last(const std::string& prefix) {
    int value = -1;
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) value = std::atoi(line.c_str() + prefix.size());
    return value;
  }

  // The lines starting with `prefix`, in order.
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  // The line said, then the first line starting with `prefix` the member prints after it.
  std::string Answer(const std::string& line, const std::string& prefix) {
    const size_t before = Lines(prefix).size();
    Say(*m_kqcore, line);
    std::vector<std::string> found;
    EXPECT_TRUE(WaitUntil([&] { return (found = Lines(prefix)).size() > before; }, kWaitMs))
        << line << "\n" << testsupport::ReadFile(m_out);
    return found.size() > before ? found[before] : "";
  }

  // `live start` until the push runs: the assistant connects a moment after the meeting
  // starts, and each layout line prints the state.
  bool StartLive() {
    for (int tries = 0; tries < 30; ++tries) {
      if (Last("live state ") != 1) Say(*m_kqcore, "live start");
      usleep(700 * 1000);
      Say(*m_kqcore, "live layout");
      usleep(300 * 1000);
      if (Last("live state ") == 1) return true;
    }
    return false;
  }

  // The push's last FLV once `seconds` of it are recorded, after `live stop`.
  std::string PushFor(int seconds) {
    EXPECT_TRUE(WaitUntil([&] { return !m_rtmp.RecordedFiles().empty(); }, kWaitMs)) << m_rtmp.ErrorLog();
    usleep(seconds * 1000 * 1000);
    m_stopped = Answer("live stop", "live state ");
    EXPECT_EQ(m_stopped.rfind("live state 0", 0), 0u) << m_stopped;
    const std::vector<std::string> files = m_rtmp.RecordedFiles();
    return files.empty() ? "" : files.back();
  }

  std::string Codecs(const std::string& file) {
    return testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height -of "
                                    "compact=p=0:nk=1 " + file + " | cut -d'|' -f1-3 | sort");
  }

  // The picture as the display's root background; what the screen shows is checked, as
  // `display -window root` exits 1 once it has set it.
  void DrawOnRoot(const std::string& picture) {
    const std::string shown = m_dir / "root.png";
    testsupport::Shell("DISPLAY=" + m_xvfb.display() + " timeout 30 display -window root " + picture);
    ASSERT_EQ(testsupport::Shell("DISPLAY=" + m_xvfb.display() + " import -window root " + shown), 0);
    EXPECT_EQ(testsupport::ShellOutput("compare -metric AE " + picture + " " + shown + " null: 2>&1"), "0");
  }

  void Logout() {
    Say(*m_kqcore, "logout");
    EXPECT_EQ(m_kqcore->Wait(kWaitMs), 0) << testsupport::ReadFile(m_out);
  }

  testsupport::RtmpServer m_rtmp;
  FakeConfServer m_room{Framework()}, m_front{Framework()};
  std::string m_folder, m_speech, m_relayOut, m_stopped;
  std::vector<int16_t> m_loop;
  std::unique_ptr<testsupport::ChildProcess> m_publisher, m_relay;
};

// `live start` pushes the meeting to nginx: H.264 at the canvas's size and AAC, the
// viewed camera filling its cell and the heard speech in the sound; `live stop` tells the
// whiteboard's observers the stream is no longer wanted.
TEST_F(KqcoreRoomLive, LiveStartPushesTheViewedCameraAndTheHeardSpeech) {
  ASSERT_NO_FATAL_FAILURE(StartMember({"--window", "--live-url", m_rtmp.Url("meeting"), "--canvas", "640x360", "--live-share", "1"}));
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "live canvas 640x360 share 1", kWaitMs)) << testsupport::ReadFile(m_out);
  SayAndWait("view 2 0 7 40,30,320,240", "view 2 0 render");
  SayAndWait("hear 2 0 2", "hear 2 0 2 source");
  ASSERT_TRUE(StartLive()) << testsupport::ReadFile(m_out);
  const std::string flv = PushFor(7);
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "OnWhiteBoardStreamRequest 0", kWaitMs)) << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("/live/meeting"), std::string::npos) << "the address is not printed";
  Logout();

  ASSERT_FALSE(flv.empty()) << m_rtmp.ErrorLog();
  EXPECT_EQ(Codecs(flv), "aac\nh264|640|360\n");
  // The camera alone fills the canvas: the bars' middle 16:9 scaled up.
  const std::string barsRgb = m_dir / "live-bars.rgb";
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=size=320x240:rate=25 -vf "
                               "crop=320:180:0:30,scale=640:360," + std::string(kInner) +
                               " -frames:v 1 -pix_fmt rgb24 -f rawvideo " + barsRgb),
            0);
  const double psnr = Psnr(FlvPicture(m_dir, flv, "live", kInner), Rgb{624, 344, testsupport::ReadFile(barsRgb)});
  EXPECT_GE(psnr, 25) << "see " << (m_dir / "live.png");
  std::printf("pushed bars PSNR %.1f dB\n", psnr);
  const std::string wav = m_dir / "live.wav";
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -i " + flv + " -vn -ac 1 -ar 48000 " + wav), 0);
  testsupport::Pcm pushed;
  ASSERT_TRUE(testsupport::ReadWav(wav, &pushed));
  const double correlation = HeardCorrelation(pushed.samples, m_loop);
  EXPECT_GE(correlation, 0.5) << pushed.samples.size() << " samples pushed";
  std::printf("pushed speech correlation %.3f\n", correlation);
}

// Share kind 2: the desktop the member shares (a picture drawn on the display's root)
// fills the canvas, scaled; its frames go into the push while it runs and no longer once
// it stops.
TEST_F(KqcoreRoomLive, TheSharedDesktopFillsThePushedCanvas) {
  const std::string desktop = m_dir / "desktop.png";
  ASSERT_EQ(LavfiPicture("testsrc2", "1600x900", desktop), 0);
  ASSERT_NO_FATAL_FAILURE(DrawOnRoot(desktop));
  ASSERT_NO_FATAL_FAILURE(StartMember({"--live-url", m_rtmp.Url("desk"), "--canvas", "640x360", "--live-share", "2"}));
  SayAndWait("appshare host", "appshare hosting sound 0");
  ASSERT_TRUE(StartLive()) << testsupport::ReadFile(m_out);
  EXPECT_TRUE(WaitUntil(
      [&] {
        Say(*m_kqcore, "live layout");
        usleep(300 * 1000);
        return !Lines("live state 1 frames 1").empty();
      },
      kWaitMs))
      << "no frame callback while pushing\n" << testsupport::ReadFile(m_out);
  const std::string flv = PushFor(6);
  EXPECT_EQ(m_stopped, "live state 0 frames 0") << "the frame callback stays after the stop";
  SayAndWait("appshare stop", "appshare stopped");
  Logout();

  ASSERT_FALSE(flv.empty()) << m_rtmp.ErrorLog();
  EXPECT_EQ(Codecs(flv), "aac\nh264|640|360\n");
  const std::string wantRgb = m_dir / "desktop.rgb";
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -i " + desktop + " -vf scale=640:360," +
                               std::string(kInner) + " -pix_fmt rgb24 -f rawvideo " + wantRgb),
            0);
  const double psnr = Psnr(FlvPicture(m_dir, flv, "desk", kInner), Rgb{624, 344, testsupport::ReadFile(wantRgb)});
  EXPECT_GE(psnr, 25) << "see " << (m_dir / "desk.png");
  std::printf("pushed desktop PSNR %.1f dB\n", psnr);
}

// Share kind 1: pictures handed to the whiteboard stream fill the canvas instead of the
// shared desktop.
TEST_F(KqcoreRoomLive, WhiteBoardPicturesFillThePushedCanvasInsteadOfTheDesktop) {
  const std::string desktop = m_dir / "desktop.png", board = m_dir / "board.yuv";
  ASSERT_EQ(LavfiPicture("testsrc2", "1600x900", desktop), 0);
  ASSERT_EQ(LavfiPicture("smptehdbars", "640x360", board, "-pix_fmt yuv420p -f rawvideo"), 0);
  ASSERT_NO_FATAL_FAILURE(DrawOnRoot(desktop));
  ASSERT_NO_FATAL_FAILURE(StartMember({"--live-url", m_rtmp.Url("board"), "--canvas", "640x360", "--live-share", "1"}));
  SayAndWait("appshare host", "appshare hosting sound 0");
  SayAndWait("whiteboard " + board + ":640x360", "whiteboard 1 pictures 640x360");
  ASSERT_TRUE(StartLive()) << testsupport::ReadFile(m_out);
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "OnWhiteBoardStreamRequest 1", kWaitMs)) << testsupport::ReadFile(m_out);
  const std::string flv = PushFor(6);
  SayAndWait("appshare stop", "appshare stopped");
  Logout();

  ASSERT_FALSE(flv.empty()) << m_rtmp.ErrorLog();
  EXPECT_EQ(Codecs(flv), "aac\nh264|640|360\n");
  const std::string boardRgb = m_dir / "board.rgb", desktopRgb = m_dir / "desktop.rgb";
  ASSERT_EQ(LavfiPicture("smptehdbars", "640x360", boardRgb, "-vf " + std::string(kInner) + " -pix_fmt rgb24 -f rawvideo"),
            0);
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -i " + desktop + " -vf scale=640:360," +
                               std::string(kInner) + " -pix_fmt rgb24 -f rawvideo " + desktopRgb),
            0);
  const Rgb pushed = FlvPicture(m_dir, flv, "board", kInner);
  const double psnr = Psnr(pushed, Rgb{624, 344, testsupport::ReadFile(boardRgb)});
  EXPECT_GE(psnr, 25) << "see " << (m_dir / "board.png");
  EXPECT_LT(Psnr(pushed, Rgb{624, 344, testsupport::ReadFile(desktopRgb)}), 15) << "the desktop was pushed";
  std::printf("pushed whiteboard PSNR %.1f dB\n", psnr);
}

// `record start` with the assistant's recording (mode 2): an MP4 with H.264 and AAC that
// ffmpeg reads to its end; two pauses give recording, paused, recording.
TEST_F(KqcoreRoomLive, RecordingThroughTheAssistantPausesResumesAndLeavesAWholeMp4) {
  const std::string folder = m_dir / "records";
  ASSERT_NO_FATAL_FAILURE(StartMember({"--window", "--record-mode", "2", "--record-folder", folder}));
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "record mode 2", kWaitMs)) << testsupport::ReadFile(m_out);
  SayAndWait("view 2 0 7 40,30,320,240", "view 2 0 render");
  SayAndWait("hear 2 0 2", "hear 2 0 2 source");
  // The assistant connects a moment after the meeting starts.
  bool started = false;
  for (int tries = 0; tries < 30 && !started; ++tries) {
    Say(*m_kqcore, "record start");
    started = WaitUntil([&] { return !Lines("record 0 file ").empty(); }, 1000);
  }
  ASSERT_TRUE(started) << testsupport::ReadFile(m_out);
  const auto state = [&](int want) {
    return WaitUntil(
        [&] {
          Say(*m_kqcore, "record state");
          usleep(300 * 1000);
          return Last("record state ") == want;
        },
        kWaitMs);
  };
  EXPECT_TRUE(state(2)) << testsupport::ReadFile(m_out);
  usleep(3000 * 1000);
  Say(*m_kqcore, "record pause");
  EXPECT_TRUE(state(1)) << testsupport::ReadFile(m_out);
  usleep(1500 * 1000);
  Say(*m_kqcore, "record pause");
  EXPECT_TRUE(state(2)) << testsupport::ReadFile(m_out);
  usleep(3000 * 1000);
  Say(*m_kqcore, "record stop");
  EXPECT_TRUE(state(0)) << testsupport::ReadFile(m_out);
  // The states seen, each change once.
  std::vector<int> seen;
  for (const std::string& line : Lines("record state ")) {
    const int value = std::atoi(line.c_str() + 13);
    if (seen.empty() || seen.back() != value) seen.push_back(value);
  }
  std::vector<int> from(std::find(seen.begin(), seen.end(), 2), seen.end());
  EXPECT_EQ(from, (std::vector<int>{2, 1, 2, 0}));
  const std::string started0 = Lines("record 0 file ").front();
  const std::string file = started0.substr(std::string("record 0 file ").size());
  Logout();

  EXPECT_EQ(file.rfind(folder, 0), 0u) << file;
  EXPECT_EQ(file.substr(file.size() - 4), ".mp4") << file;
  ASSERT_TRUE(WaitUntil([&] { return testsupport::Shell("test -s '" + file + "'") == 0; }, kWaitMs)) << file;
  EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file +
                                     "' | sort"),
            "aac\nh264\n");
  EXPECT_EQ(testsupport::ShellOutput("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>&1"), "")
      << "decodes to its end";
  const double seconds =
      std::atof(testsupport::ShellOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'")
                    .c_str());
  EXPECT_GT(seconds, 3.0);
  std::printf("recorded %.1f s\n", seconds);
}

}  // namespace
}  // namespace sessiontest
