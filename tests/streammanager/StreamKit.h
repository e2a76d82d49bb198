#pragma once
// One meeting's media stream manager for tests: an endpoint on a session manager of its
// own, a scripted assistant to connect to it, a container with a local user and a room,
// the kit's audio device, recorder and audio group handed to the manager, and a record
// folder of the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeRecordComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/support/ScriptedAssistant.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/MediaStreamManager.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

namespace streamtest {

inline constexpr uint32_t kMe = 7;

template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = 10'000) {
  for (int waited = 0; !pred(); waited += 5) {
    if (waited >= timeoutMs) return false;
    usleep(5000);
  }
  return true;
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Utf8(const std::wstring& text);
std::string Reply(int id, const std::vector<std::pair<std::string, int>>& fields);
// The assistant's 4357 for a booked input of context 10001.
std::string Added(int handle, int user, int type, int media);
// 16-bit stereo PCM of a sine: `samples` frames from sample `start` on.
std::vector<uint8_t> Sine(double hz, uint32_t rate, uint32_t samples, uint32_t start, int16_t amplitude = 8000);
// The power of one frequency in the left channel of 16-bit stereo PCM (Goertzel).
double Power(const std::vector<int16_t>& left, double hz, uint32_t rate);
// The left channel's spectrum as sox measures it ("stat -freq", summed over its
// blocks): power by bin frequency; empty when sox cannot read the file.
std::map<double, double> SoxSpectrum(const std::string& wav);
// The summed power of the bins within `width` Hz of hz.
double PowerNear(const std::map<double, double>& spectrum, double hz, double width);
// The left channel of the samples of a canonical WAV file.
std::vector<int16_t> WavLeft(const std::string& path);

class StreamFixture : public testing::Test {
 protected:
  StreamFixture();
  ~StreamFixture() override;
  void SetUp() override;

  // The record settings: mode, quality, capture area 1, the folder.
  void SetRecord(int32_t mode, int32_t quality, const std::string& folder);
  void SetNames(const std::wstring& display, const std::wstring& room);
  // Hands the manager the kit's recorder and audio group (again, after a stop).
  void HoldComponents();
  // Connects the scripted assistant and waits until the endpoint adopted it.
  void ConnectAssistant(testsupport::ScriptedAssistant& assistant);

  wincoretest::ClientLogRecorder log;
  testsupport::TempDir dir;
  testsupport::FakeServer holder;
  testsupport::MeetingContainerStandIn container;
  testsupport::FakeAudioDevice device;
  testsupport::ComponentTrace trace;
  std::unique_ptr<testsupport::FakeScreenRecorder> recorder;
  std::unique_ptr<testsupport::FakeAudioGroup> group;
  std::shared_ptr<meetingcore::StreamMsgProcessor> link;
  std::unique_ptr<meetingcore::MediaStreamManager> manager;
  std::string folder;
};

}  // namespace streamtest
