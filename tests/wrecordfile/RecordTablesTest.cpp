/*
 * Checks the screen recorder component through its public interface and its module table: which
 * arguments StartRecord refuses, how recorded time grows with the audio written, and what the
 * module reports about itself. The fixture makes a new recorder through the framework for each
 * test and waits for background remuxing at the end. Where the interface does not show enough,
 * Component() reaches the class behind it.
 */
#include <gtest/gtest.h>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/RecordLog.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"
#include "tests/wrecordfile/RecordPeers.h"

namespace {

using recordtest::Listing;
using recordtest::Wide;

constexpr uint32_t kTableRemuxWaitMs = 60000;

ScreenRecordParam AudioOnly(int channels) {
  ScreenRecordParam param;
  // The size field is checked by StartRecord, so it has to be set before the call; 60 and 76 are
  // refused below.
  param.size = sizeof(param);
  param.hasAudio = 1;
  param.sampleRate = 48000;
  param.channels = channels;
  param.bitsPerSample = 16;
  param.audioBitrate = 64000;
  return param;
}

class RecordTables : public ::testing::Test {
 protected:
  void SetUp() override {
    m_recorder = recordtest::CreateRecorder();
    ASSERT_NE(m_recorder, nullptr);
  }
  void TearDown() override {
    // The recorder goes first, then the wait, because m_dir is destroyed after TearDown and a
    // remux could still be using files in it.
    if (m_recorder) m_recorder->Release();
    EXPECT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kTableRemuxWaitMs));
  }
  // The downcast holds because the class id used by CreateRecorder makes this class.
  wrecordfile::CScreenRecorder* Component() { return static_cast<wrecordfile::CScreenRecorder*>(m_recorder); }

  testsupport::TempDir m_dir;
  IScreenRecorder* m_recorder = nullptr;
};

TEST_F(RecordTables, StartRecordArguments) {
  ScreenRecordParam param = AudioOnly(2);
  const std::wstring name = Wide(m_dir / "args.mp4");
  struct Case {
    const char* what;
    const ScreenRecordParam* param;
    const wchar_t* name;
    uint32_t size;
    HRESULT expected;
  };
  const Case cases[] = {
      {"null record", nullptr, name.c_str(), 72, E_POINTER},
      {"null name", &param, nullptr, 72, E_POINTER},
      {"size 60", &param, name.c_str(), 60, E_INVALIDARG},
      {"size 76", &param, name.c_str(), 76, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // The size is written into param, so it matters only for the cases that point at param; the
    // null record has no size to look at.
    param.size = c.size;
    EXPECT_EQ(static_cast<uint32_t>(m_recorder->StartRecord(c.param, c.name)), static_cast<uint32_t>(c.expected))
        << c.what;
  }
  EXPECT_EQ(static_cast<uint32_t>(m_recorder->SetRecordParam(nullptr, name.c_str())), 0x80004003u);
  // Refused calls must not leave a file behind, not even an empty one at the final name.
  EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{});
}

TEST_F(RecordTables, AudioTimeAndBytesPerSecond) {
  // Zero channels: 32,000 bytes per second in the description (the encoder refuses it).
  const ScreenRecordParam silent = AudioOnly(0);
  // The start fails, yet the description is already filled in and can be read below. A plain
  // product of rate, channels and sample width would give 0 here, not 32,000.
  EXPECT_EQ(m_recorder->StartRecord(&silent, Wide(m_dir / "zero.mp4").c_str()), E_FAIL);
  EXPECT_EQ(Component()->StreamDescription().audioFormat.avgBytesPerSec, 32000u);
  EXPECT_FALSE(Component()->Recording());
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kTableRemuxWaitMs));

  const uint8_t block[2048] = {};
  // A block that arrives while nothing is recorded is answered with S_OK but adds no time.
  EXPECT_EQ(m_recorder->WriteAudioData(block, 1920), S_OK);  // not recording
  EXPECT_EQ(Component()->AudioTime(), 0u);

  const ScreenRecordParam stereo = AudioOnly(2);
  ASSERT_EQ(m_recorder->StartRecord(&stereo, Wide(m_dir / "tone.mp4").c_str()), S_OK);
  EXPECT_EQ(Component()->StreamDescription().audioFormat.avgBytesPerSec, 192000u);
  EXPECT_EQ(m_recorder->WriteAudioData(block, 1920), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 100000u);  // 10 ms in 100 ns units
  // Paused blocks are dropped; the recorded time counts only what was written.
  ASSERT_EQ(m_recorder->PauseRecord(1), S_OK);
  EXPECT_EQ(m_recorder->WriteAudioData(block, 1920), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 100000u);
  ASSERT_EQ(m_recorder->PauseRecord(0), S_OK);
  // The block before the pause and these 499 make 500 blocks of 100,000 units, which is 50,000,000
  // units or 5 s.
  for (int i = 0; i < 499; ++i) ASSERT_EQ(m_recorder->WriteAudioData(block, 1920), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 50'000'000u);
  EXPECT_EQ(m_recorder->GetRecordTime(), 5u);
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  EXPECT_EQ(m_recorder->WriteAudioData(block, 1920), S_OK);  // after the stop
  EXPECT_EQ(Component()->AudioTime(), 50'000'000u);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kTableRemuxWaitMs));
  // The refused zero.mp4 has left nothing behind, and the working copy of tone.mp4 is gone after
  // its remux.
  EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{"tone.mp4"});
}

TEST_F(RecordTables, QueryInterfaceAndModuleEntries) {
  void* out = nullptr;
  ASSERT_EQ(m_recorder->QueryInterface(IID_IScreenRecorder, &out), S_OK);
  // A successful QueryInterface adds a reference, which has to be given back or the recorder would
  // outlive the test.
  static_cast<IScreenRecorder*>(out)->Release();
  ASSERT_EQ(m_recorder->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();

  EXPECT_EQ(wrecordfile::RecordFillModuleTable(nullptr), E_POINTER);
  ModuleFunctionTable table{};
  // The size tells which kind of table the caller passes: the framework's size is refused, the
  // component's is filled.
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(static_cast<uint32_t>(wrecordfile::RecordFillModuleTable(&table)), 0x80004005u);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(wrecordfile::RecordFillModuleTable(&table), S_OK);
  // The third value starts at 7, so the 0 expected below must have been written by the call.
  uint32_t version = 0, second = 0, third = 7;
  EXPECT_EQ(table.GetVersion(&version, &second, &third), S_OK);
  EXPECT_EQ(version, 0x01000001u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);
  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&classes, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(classes[0].name, "ScreenRecorder");
  EXPECT_TRUE(*classes[0].clsid == CLSID_ScreenRecorder);
  // A live recorder keeps the module and its logger.
  EXPECT_NE(table.CanUnloadNow(), S_OK);
  EXPECT_TRUE(wrecordfile::RecordLogIsOpen());
  // Without the framework no recorder is made.
  HRESULT hr = S_OK;
  // hr starts as S_OK, so the failure code has to come from the creator and not just the null
  // result.
  EXPECT_EQ(classes[0].creator(nullptr, nullptr, &hr), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(hr), 0x80004005u);
}

}  // namespace
