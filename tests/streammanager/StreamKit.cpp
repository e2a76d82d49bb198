/*
 * Sets up a media stream manager on fake devices and supplies the sound and text helpers its tests
 * use. SetUp writes the configuration, builds the link and the fakes, starts the manager and then
 * hands it the fake recorder and audio group. Sounds made by Sine go in as 16-bit stereo, and the
 * recorded WAV is judged through WavLeft, Power or sox's spectrum.
 */
#include "tests/streammanager/StreamKit.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace streamtest {

namespace {
constexpr char kNoProgram[] = "/nonexistent/";
// The link's clock stands still, so nothing it times depends on how fast the test runs.
uint32_t Tick() { return 1'000'000; }
}  // namespace

// Encodes by value into one, two or three bytes, which covers characters up to 0xFFFF. For
// example, 0x4E00 becomes E4 B8 80.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    const uint32_t v = uint32_t(c);
    if (v < 0x80) {
      out += char(v);
    } else if (v < 0x800) {
      out += char(0xC0 | (v >> 6));
      out += char(0x80 | (v & 0x3F));
    } else {
      out += char(0xE0 | (v >> 12));
      out += char(0x80 | ((v >> 6) & 0x3F));
      out += char(0x80 | (v & 0x3F));
    }
  }
  return out;
}

// Fields are written in the order given, which is why they come as a vector of pairs and not as a
// map.
std::string Reply(int id, const std::vector<std::pair<std::string, int>>& fields) {
  std::string body = "<cmd id=\"" + std::to_string(id) + "\">";
  for (const auto& [name, value] : fields) body += "<" + name + " val=\"" + std::to_string(value) + "\" />";
  return body + "</cmd>";
}

std::string Added(int handle, int user, int type, int media) {
  return Reply(4357, {{"Result", 0}, {"ContextID", 10001}, {"InputHandle", handle}, {"UserID", user},
                      {"MediaType", type}, {"MediaID", media}});
}

// The start position sets the phase, so a chunk made with start 480 continues one of 480 samples
// made with start 0. Both channels carry the same value, low byte first.
std::vector<uint8_t> Sine(double hz, uint32_t rate, uint32_t samples, uint32_t start, int16_t amplitude) {
  std::vector<uint8_t> out(samples * 4);
  for (uint32_t i = 0; i < samples; ++i) {
    const int16_t v = int16_t(amplitude * std::sin(2 * M_PI * hz * double(start + i) / rate));
    for (int ch = 0; ch < 2; ++ch) {
      // Going through uint16_t keeps the bits of negative values: -2 is 0xFFFE and gives the bytes
      // FE and FF.
      out[4 * i + 2 * ch] = uint8_t(uint16_t(v) & 0xFF);
      out[4 * i + 2 * ch + 1] = uint8_t(uint16_t(v) >> 8);
    }
  }
  return out;
}

// This is the Goertzel algorithm: a two-step recurrence tuned to one frequency. Dividing by the
// squared length makes recordings of different lengths comparable, and the added 1 yields 0 for an
// empty input.
double Power(const std::vector<int16_t>& left, double hz, uint32_t rate) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (int16_t x : left) {
    const double s = x + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(left.size()) * left.size() + 1);
}

std::map<double, double> SoxSpectrum(const std::string& wav) {
  std::map<double, double> spectrum;
  // sox prints its statistics to stderr, hence the redirection; "remix 1" keeps the left channel.
  // Frequencies repeat from block to block of the sound, so their powers are added up.
  std::istringstream lines(testsupport::ShellOutput("sox '" + wav + "' -n remix 1 stat -freq 2>&1"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double hz = 0, power = 0;
    std::string rest;
    // Only "frequency power" pairs; the summary lines that follow have words.
    if (fields >> hz >> power && !(fields >> rest)) spectrum[hz] += power;
  }
  return spectrum;
}

double PowerNear(const std::map<double, double>& spectrum, double hz, double width) {
  double sum = 0;
  for (auto it = spectrum.lower_bound(hz - width); it != spectrum.end() && it->first <= hz + width; ++it)
    sum += it->second;
  return sum;
}

std::vector<int16_t> WavLeft(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  // Skips a 44-byte header and takes the first two bytes of each 4-byte frame. An incomplete last
  // frame is dropped, and a file that cannot be read gives an empty result.
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) left.push_back(int16_t(bytes[at] | bytes[at + 1] << 8));
  return left;
}

StreamFixture::StreamFixture() : holder(testsupport::Framework()) {}

// The manager goes first, while the device, container and fakes it was given by pointer still
// exist.
StreamFixture::~StreamFixture() { manager.reset(); }

void StreamFixture::SetUp() {
  folder = dir / "rec";
  SetRecord(3, 1, folder);
  SetNames(L"Ann", L"Room");
  device.SetPlayFormat(48000, 2);
  meetingcore::StreamMsgProcessor::Options options;
  options.sessions = holder.Manager();
  options.dataFolder = Wide(dir.path()) + L"/";
  options.programFolder = kNoProgram;
  options.basePort = testsupport::FreePort();
  options.tick = &Tick;
  link = std::make_shared<meetingcore::StreamMsgProcessor>(options);
  recorder = std::make_unique<testsupport::FakeScreenRecorder>();
  recorder->SetTrace(&trace);
  group = std::make_unique<testsupport::FakeAudioGroup>();
  manager = std::make_unique<meetingcore::MediaStreamManager>();
  manager->SetLink(link);
  manager->SetScreenSize(1280, 720);
  ASSERT_TRUE(manager->Init(&container, &device));
  HoldComponents();
}

void StreamFixture::SetRecord(int32_t mode, int32_t quality, const std::string& recordFolder) {
  meetingcore::LocalRecordParam record;
  record.values[0] = mode;
  record.values[1] = quality;
  record.values[3] = 1;
  record.strRecordFolder = Wide(recordFolder);
  container.config.WriteLocalRecordParam(record);
}

void StreamFixture::SetNames(const std::wstring& display, const std::wstring& room) {
  meetingcore::RoomUserInfo me;
  me.dwUserID = kMe;
  me.strName = display;
  me.audioChannel.bState = 2;
  container.users.SetLocalUser(me);
  meetingcore::RoomInfo info;
  info.strRoomName = room;
  container.config.WriteRoomInfo(info);
}

// Each handover adds a reference for the manager, apart from the fixture's own hold on the fakes,
// so this can be repeated between recordings.
void StreamFixture::HoldComponents() {
  recorder->NonDelegatingAddRef();
  group->NonDelegatingAddRef();
  manager->HoldComponents(group.get(), recorder.get());
}

void StreamFixture::ConnectAssistant(testsupport::ScriptedAssistant& assistant) {
  const uint16_t before = link->GetSessionId();
  ASSERT_TRUE(assistant.Connect(uint16_t(link->GetPort())));
  // Waiting for an id that is neither zero nor the earlier one keeps a reconnect from being
  // satisfied by the previous session.
  ASSERT_TRUE(WaitUntil([&] { return link->GetSessionId() != 0 && link->GetSessionId() != before; }));
}

}  // namespace streamtest
