/*
 * Exercises the audio group component through IAudioGroup, from calls made before a group exists
 * to concurrent and re-entrant Create and Destroy. The fixture makes a new component for each test
 * and first installs a log observer, which copies lines of the wrap into a list shared by the
 * tests under a lock. Tests check return values, then look for exact lines in that list. The last
 * test swaps in an observer that calls back into the group, and restores the recording one before
 * its final checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/AudioGroupWrap.h"
#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "tests/support/TestFramework.h"

namespace {

std::mutex g_groupLogLock;
std::vector<std::string> g_groupLog;  // guarded by g_groupLogLock: level-2 lines of the wrap

void RecordGroupLog(int level, const char* file, const char* text) {
  // The null test on file must come first, since building a std::string from null is undefined.
  // The path is matched as a substring, so a leading directory or a different extension still
  // passes.
  if (level != 2 || !file || std::string(file).find("Sonvix/WAVDevice/AudioGroupWrap") == std::string::npos) return;
  std::lock_guard<std::mutex> guard(g_groupLogLock);
  g_groupLog.push_back(text);
}

// Compares whole lines, so the expected text must include the trailing newline. Nothing here
// empties the list, so a line stays findable once recorded.
bool GroupLogged(const std::string& text) {
  std::lock_guard<std::mutex> guard(g_groupLogLock);
  for (const std::string& line : g_groupLog)
    if (line == text) return true;
  return false;
}

WAVEFORMATEX GroupPcm(uint16_t bits) {
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  format.wBitsPerSample = bits;
  return format;
}

class AudioGroupComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    av_device::SetAVDeviceLogObserver(&RecordGroupLog);
    void* out = nullptr;
    // If this assertion fails, the test body is skipped but TearDown still runs, which is why the
    // pointer starts null and is tested before Release.
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_AudioGroup, IID_IAudioGroup, nullptr, &out), S_OK);
    m_group = static_cast<IAudioGroup*>(out);
  }
  void TearDown() override {
    if (m_group) m_group->Release();
    av_device::SetAVDeviceLogObserver(nullptr);
  }
  IAudioGroup* m_group = nullptr;
};

TEST_F(AudioGroupComponent, AnswersWithoutAGroupAndRefusesWhatItCannotHold) {
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::CreateInstance\n"));
  uint8_t pcm[960] = {};
  const WAVEFORMATEX eightBit = GroupPcm(8);
  struct Row {
    const char* call;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run while the array is initialised, in the order listed, so every row after the
  // first two sees the state left by two refused Create calls.
  const Row rows[] = {
      {"Create(null)", m_group->Create(nullptr), E_POINTER},
      {"Create(8-bit)", m_group->Create(&eightBit), E_FAIL},
      {"SetSyncTime", m_group->SetSyncTime(1, nullptr), E_FAIL},
      {"RemoveSource", m_group->RemoveSource(1), E_FAIL},
      {"WriteSourceData", m_group->WriteSourceData(1, pcm, sizeof pcm), E_FAIL},
      {"SetSourceVolume", m_group->SetSourceVolume(1, 80), E_FAIL},
      {"EnableSourceCalEnergy", m_group->EnableSourceCalEnergy(1, true), E_FAIL},
      {"EnableCalEnergy", m_group->EnableCalEnergy(true), E_FAIL},
      {"Destroy", m_group->Destroy(), S_OK},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, row.expected) << row.call;
  EXPECT_FALSE(m_group->SourceIsExist(1));
  EXPECT_EQ(m_group->AddSource(1, nullptr), 0u);
  EXPECT_EQ(m_group->GetSourceVolume(1), 0u);
  EXPECT_EQ(m_group->GetSourceEnergy(1), 0u);
  EXPECT_EQ(m_group->ReadMixData(pcm, sizeof pcm), 0u);
  EXPECT_EQ(m_group->GetEnergy(), 0u);
  // The downcast is unchecked and relies on the component really being a CAudioGroupWrap.
  EXPECT_EQ(static_cast<av_device::CAudioGroupWrap*>(m_group)->Group(), nullptr) << "a refused format holds no group";
}

TEST_F(AudioGroupComponent, SourcesByIdAfterCreate) {
  const WAVEFORMATEX format = GroupPcm(16);
  ASSERT_EQ(m_group->Create(&format), S_OK);
  // The first argument is a kind of source, while the result is an id counted up from 1, with 0
  // for a refusal. The three refused adds below use up no id, and the removed id 2 is not given
  // out again, so the add after the removal gets 4.
  EXPECT_EQ(m_group->AddSource(1, nullptr), 1u);
  EXPECT_EQ(m_group->AddSource(2, &format), 2u);
  EXPECT_EQ(m_group->AddSource(1, nullptr), 3u);
  EXPECT_EQ(m_group->AddSource(2, nullptr), 0u);
  EXPECT_EQ(m_group->AddSource(3, &format), 0u);
  const WAVEFORMATEX eightBit = GroupPcm(8);
  EXPECT_EQ(m_group->AddSource(2, &eightBit), 0u) << "a raw source must be 16-bit PCM";
  EXPECT_EQ(m_group->RemoveSource(2), S_OK);
  EXPECT_EQ(m_group->RemoveSource(2), E_FAIL);
  EXPECT_EQ(m_group->AddSource(1, nullptr), 4u);
  EXPECT_TRUE(m_group->SourceIsExist(4));
  EXPECT_EQ(m_group->SetSourceVolume(4, 40), S_OK);
  EXPECT_EQ(m_group->GetSourceVolume(4), 40u);
  EXPECT_EQ(m_group->SetSyncTime(4, nullptr), S_OK);
  EXPECT_EQ(m_group->SetSyncTime(9, nullptr), E_FAIL);
  EXPECT_EQ(m_group->EnableSourceCalEnergy(4, true), S_OK);
  uint8_t pcm[960];
  // 960 bytes are 480 mono 16-bit samples, or 10 ms at 48000 Hz. The full length is returned
  // though no source has been written to.
  EXPECT_EQ(m_group->ReadMixData(pcm, sizeof pcm), sizeof pcm);
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::Create\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::AddSource\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::RemoveSource dwSourceID[2]\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::SetSourceVolume dwSourceID[4] nVolume[40]\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::GetSourceVolume dwSourceID[4]\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::EnableSourceCalEnergy dwSourceID[4] bEnable[1]\n"));
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::SetSyncTime\n"));
  EXPECT_EQ(m_group->Destroy(), S_OK);
  EXPECT_TRUE(GroupLogged("Call Interface CAudioGroupWrap::Destroy\n"));
  EXPECT_FALSE(m_group->SourceIsExist(4));
}

TEST_F(AudioGroupComponent, MixingHelpersClipToTheSymmetricRange) {
  // No Create is needed for these helpers. 30000 + 30000 = 60000 clips to 32767, -60000 clips to
  // -32767 rather than -32768, and 5 - 7 = -2 passes unchanged.
  int16_t a[3] = {30000, -30000, 5};
  const int16_t b[3] = {30000, -30000, -7};
  int16_t out[3] = {};
  EXPECT_EQ(m_group->MixAudio(a, b, out, 3), S_OK);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32767);
  EXPECT_EQ(out[2], -2);
  EXPECT_EQ(m_group->AddAudio(a, b, 3), S_OK);
  EXPECT_EQ(a[1], -32767);
}

TEST_F(AudioGroupComponent, QueryAnswersTheGroupInterfaceItself) {
  void* out = nullptr;
  ASSERT_EQ(m_group->QueryInterface(IID_IAudioGroup, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(m_group));
  // Balances the reference taken by QueryInterface; TearDown releases the fixture's own.
  static_cast<IAudioGroup*>(out)->Release();
  EXPECT_EQ(m_group->QueryInterface(IID_IAudioGroup, nullptr), E_POINTER);
}

// A control thread makes and destroys the group while a network thread adds sources and
// writes to them and the playout thread mixes: every call finds a whole group or none.
// Bounded by a number of rounds.
TEST_F(AudioGroupComponent, CreateAndDestroyRaceWritesAndMixes) {
  const WAVEFORMATEX format = GroupPcm(16);
  ASSERT_EQ(m_group->Create(&format), S_OK);
  constexpr int kRounds = 200;
  std::atomic<bool> stop{false};
  // An Opus-shaped packet: valid header, 20 ms, a small payload.
  std::vector<uint8_t> packet(40, 0x5A);
  audio_filter::AudioPacketHeader header;
  header.codecId = audio_filter::AUDIO_CODEC_OPUS;
  header.rateCode = 3;
  header.durationCode = audio_filter::AudioDurationCode(20);
  audio_filter::WriteAudioPacketHeader(header, packet.data());
  std::thread writer([&] {
    uint32_t id = 0;
    while (!stop) {
      // A rebuilt or destroyed group may no longer know the id, so a failed write leads to a new
      // AddSource. That gives 0 while there is no group, and the next pass tries again.
      if (id == 0 || m_group->WriteSourceData(id, packet.data(), uint32_t(packet.size())) != S_OK)
        id = m_group->AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr);
      std::this_thread::yield();
    }
  });
  std::atomic<long> mixes{0};
  std::thread mixer([&] {
    std::vector<uint8_t> out(960);
    while (!stop) {
      m_group->ReadMixData(out.data(), uint32_t(out.size()));
      m_group->GetEnergy();
      ++mixes;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    // Even rounds leave the group standing, so the Create of each odd round meets an existing one
    // and must still succeed. Round 199 destroys it, so the Destroy after the joins runs with no
    // group. EXPECT is used because an ASSERT would return with both threads still joinable and
    // terminate the process.
    EXPECT_EQ(m_group->Create(&format), S_OK);
    std::this_thread::yield();
    if (i % 2) {
      EXPECT_EQ(m_group->Destroy(), S_OK);
    }
  }
  stop = true;
  writer.join();
  mixer.join();
  EXPECT_GT(mixes.load(), 0);
  EXPECT_EQ(m_group->Destroy(), S_OK);
}

// A log observer that calls back into the component it hears from: Create and Destroy
// reached from inside one of its calls are refused rather than waiting for themselves.
IAudioGroup* g_reentered = nullptr;
// Both answers start as S_OK, so the test fails if the callback never runs.
HRESULT g_destroyAnswer = S_OK;
HRESULT g_createAnswer = S_OK;

void DestroyOnAddSource(int level, const char* file, const char* text) {
  // The recorder has released its non-recursive lock by the time it returns, so lines logged by
  // the nested calls can be recorded too.
  RecordGroupLog(level, file, text);
  if (!g_reentered || std::string(text) != "Call Interface CAudioGroupWrap::AddSource\n") return;
  IAudioGroup* group = g_reentered;
  // Cleared before calling back, so the callback fires only once.
  g_reentered = nullptr;
  const WAVEFORMATEX format = GroupPcm(16);
  g_createAnswer = group->Create(&format);
  g_destroyAnswer = group->Destroy();
}

TEST_F(AudioGroupComponent, CreateOrDestroyFromInsideItsOwnCallIsRefused) {
  const WAVEFORMATEX format = GroupPcm(16);
  ASSERT_EQ(m_group->Create(&format), S_OK);
  av_device::SetAVDeviceLogObserver(&DestroyOnAddSource);
  g_reentered = m_group;
  std::promise<uint32_t> added;
  std::future<uint32_t> answer = added.get_future();
  // AddSource runs on its own thread so that a deadlock shows up as a timeout here instead of
  // hanging the test.
  std::thread caller([&] { added.set_value(m_group->AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr)); });
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "Destroy called from inside AddSource waits for itself\n");
    // A stuck thread can't be joined, and destroying it while joinable would terminate; _Exit ends
    // the process without running destructors.
    std::_Exit(1);
  }
  caller.join();
  av_device::SetAVDeviceLogObserver(&RecordGroupLog);
  EXPECT_EQ(answer.get(), 1u) << "the group was kept";
  EXPECT_EQ(g_createAnswer, E_UNEXPECTED);
  EXPECT_EQ(g_destroyAnswer, E_UNEXPECTED);
  EXPECT_TRUE(GroupLogged("CAudioGroupWrap::Destroy refused from inside a call of the same group\n"));
  EXPECT_TRUE(m_group->SourceIsExist(1));
  // Outside a call the same Destroy goes through.
  EXPECT_EQ(m_group->Destroy(), S_OK);
  EXPECT_FALSE(m_group->SourceIsExist(1));
}

}  // namespace
