// The settings saved per device pair: which record a restore finds and applies, what it
// corrects, how files of odd lengths are read and rewritten (never emptied), USB pairs,
// the attenuation bounds, and that an interrupted save leaves the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"
#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "media_processor/audio_device/AudioSettings.h"
#include "tests/support/TempDir.h"

namespace {

// Every value starts zeroed and is then set inside the range a restore accepts, so a test that
// spoils one field knows that field alone caused a refusal. The names go in with strcpy and must
// fit the record's fixed arrays.
_AUDIO_SETTINGS Record(const char* mic, const char* spk, int count = 100, double scale = 1.0) {
  _AUDIO_SETTINGS record{};
  std::strcpy(record.m_pcMicName, mic);
  std::strcpy(record.m_pcSpkName, spk);
  record.nConvergeCount = count;
  record.fMaxERLE = 12.0f;
  record.fScale = scale;
  record.fSkpMicClkRatio = 1.0f;
  record.dwMicAnalogGain = 30;
  record.fDigitalAttenuation = 0.5f;
  return record;
}

// Builds the raw file image: a 4-byte count in host byte order, the records back to back, then
// filler. The count is not taken from the vector, so a test can make the two disagree. With
// 552-byte records, Bytes(1, {r}, 4) gives 4 + 552 + 4 = 560 bytes and Bytes(1, {}, 96) gives 100.
std::string Bytes(uint32_t count, const std::vector<_AUDIO_SETTINGS>& records, size_t extra = 0) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &count, 4);
  for (const auto& record : records) out.append(reinterpret_cast<const char*>(&record), sizeof(record));
  out.append(extra, '\x7f');
  return out;
}

// Gives each test its own directory, a context for the pair "Desk Mic" and "Desk Speaker", and a
// canceller whose data file is the context's statePath. Tests that need another pair overwrite the
// names in the context.
class AudioSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context.path = m_dir / ".AECParam";
    m_context.statePath = m_dir / ".AECParam2";
    std::strcpy(m_context.micName, "Desk Mic");
    std::strcpy(m_context.spkName, "Desk Speaker");
    m_aec = AecCreate((m_dir.path() + "/").c_str());
    ASSERT_NE(m_aec, nullptr);
    AecSetDataFile(m_aec, m_context.statePath.c_str());
  }
  void TearDown() override {
    // The hook is set through a free function and not on the context, so one left in place would
    // reach the saves of later tests in the same process.
    AudioSettings_SetWriteHookForTesting(nullptr);
    AecDestroy(&m_aec);
  }
  void WriteSettings(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the next call reads it. Opening it also truncates what an earlier case left.
    std::ofstream(m_context.path, std::ios::binary) << bytes;
  }
  std::string SettingsFile() { return testsupport::ReadFile(m_context.path); }
  // The echo canceller reports a converged run worth a full update.
  void Converge() {
    // The first value is the convergence count; a save after this stores 600 in the pair's
    // nConvergeCount.
    const AecStats stats{600, 1.0, 0.0f, 0.0f};
    AecSetStats(m_aec, &stats);
    m_context.maxErle = 20.0f;
  }
  AecStats Stats() {
    AecStats stats{};
    AecGetStats(m_aec, &stats);
    return stats;
  }

  testsupport::TempDir m_dir;
  AudioSettingsContext m_context;
  CAEC* m_aec = nullptr;
};

TEST_F(AudioSettings, RestoreFindsAndAppliesTheMatchingRecord) {
  // lengthAfter shows that trailing bytes and a wrong count survive a restore: 560 stays 560,
  // although only 4 + 552 = 556 bytes are used. The count limits the search too: with a count of
  // 1, a matching second record is not found. A count of 5 over one record is cut to what the file
  // holds.
  const struct {
    const char* name;
    std::string file;
    bool applied;
    size_t lengthAfter;
  } cases[] = {
      {"third of three", Bytes(3, {Record("A", "B"), Record("Desk", "Desk Speaker"), Record("Desk Mic", "Desk Speaker")}),
       true, 4 + 3 * 552},
      {"first whole record of 560 bytes", Bytes(1, {Record("Desk Mic", "Desk Speaker")}, 4), true, 560},
      {"count beyond the records present", Bytes(5, {Record("Desk Mic", "Desk Speaker")}), true, 556},
      {"record past the count", Bytes(1, {Record("A", "B"), Record("Desk Mic", "Desk Speaker")}), false, 4 + 2 * 552},
      {"100 bytes hold none", Bytes(1, {}, 96), false, 100},
      {"3 bytes", std::string(3, '\0'), false, 3},
      {"empty", std::string(), false, 0},
      {"longer names do not match", Bytes(1, {Record("Desk Mic 2", "Desk Speaker")}), false, 556},
  };
  for (const auto& c : cases) {
    WriteSettings(c.file);
    EXPECT_EQ(AudioSettings_Restore(&m_context, m_aec), c.applied) << c.name;
    EXPECT_EQ(SettingsFile().size(), c.lengthAfter) << c.name << ": restore never shortens the file";
    if (c.applied) {
      // The canceller reports 10 after a restore although the record says 100, so the stored count
      // is not handed over as it stands.
      EXPECT_EQ(Stats().convergeCount, 10) << c.name;
      EXPECT_STREQ(m_context.record.m_pcMicName, "Desk Mic");
      EXPECT_FLOAT_EQ(m_context.digitalAttenuation, 0.5f);
    }
  }
}

// The first restore refuses the pair's record but repairs it in the file, resetting scale 1.2 to
// 1.0 and count 300 to 0. The second restore then accepts it, so a count of 0 is no ground for
// refusal. Pair A/B also has count 300 and stays untouched, since only the matching record is
// corrected.
TEST_F(AudioSettings, OutOfRangeRecordIsCorrectedWrittenBackAndAppliedNextTime) {
  WriteSettings(Bytes(2, {Record("A", "B", 300), Record("Desk Mic", "Desk Speaker", 300, 1.2)}));
  EXPECT_FALSE(AudioSettings_Restore(&m_context, m_aec));
  EXPECT_NE(Stats().convergeCount, 10);
  std::vector<_AUDIO_SETTINGS> records;
  ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].nConvergeCount, 300) << "the other pair is kept";
  EXPECT_DOUBLE_EQ(records[1].fScale, 1.0);
  EXPECT_EQ(records[1].nConvergeCount, 0);

  EXPECT_TRUE(AudioSettings_Restore(&m_context, m_aec));
  EXPECT_EQ(Stats().convergeCount, 10);
  EXPECT_DOUBLE_EQ(Stats().scale, 1.0);
}

// Each case spoils one field of an otherwise valid record. The lower attenuation bound lies
// between 0.1257 and 0.1258, and gain must be above 0 and below 101. The partial flag refuses a
// record at 1 but not at 7, so it is not a plain non-zero test.
TEST_F(AudioSettings, ValuesOutsideTheirRangesAreNotApplied) {
  const struct {
    const char* name;
    void (*spoil)(_AUDIO_SETTINGS*);
    bool applied;
  } cases[] = {
      {"gain 0", [](_AUDIO_SETTINGS* r) { r->dwMicAnalogGain = 0; }, false},
      {"gain 101", [](_AUDIO_SETTINGS* r) { r->dwMicAnalogGain = 101; }, false},
      {"attenuation 0.1257", [](_AUDIO_SETTINGS* r) { r->fDigitalAttenuation = 0.1257f; }, false},
      {"attenuation 0.1258", [](_AUDIO_SETTINGS* r) { r->fDigitalAttenuation = 0.1258f; }, true},
      {"attenuation 1.01", [](_AUDIO_SETTINGS* r) { r->fDigitalAttenuation = 1.01f; }, false},
      {"scale 0.8", [](_AUDIO_SETTINGS* r) { r->fScale = 0.8; }, false},
      {"partial", [](_AUDIO_SETTINGS* r) { r->bPartialData = 1; }, false},
      {"partial flag 7 counts as full", [](_AUDIO_SETTINGS* r) { r->bPartialData = 7; }, true},
  };
  for (const auto& c : cases) {
    _AUDIO_SETTINGS record = Record("Desk Mic", "Desk Speaker");
    c.spoil(&record);
    // Written afresh for each case, because a refused restore may have corrected the record in the
    // file.
    WriteSettings(Bytes(1, {record}));
    EXPECT_EQ(AudioSettings_Restore(&m_context, m_aec), c.applied) << c.name;
  }
}

TEST_F(AudioSettings, SaveMergesRecordsAndKeepsThoseOfOddFiles) {
  const struct {
    const char* name;
    std::string file;
    size_t records;
  } cases[] = {
      {"absent", std::string(), 1},
      {"100 bytes", Bytes(1, {}, 96), 1},
      {"560 bytes keep their record", Bytes(1, {Record("A", "B")}, 4), 2},
      {"pair already listed is replaced in place", Bytes(2, {Record("Desk Mic", "Desk Speaker", 7), Record("A", "B")}), 2},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(m_context.path);
    // An empty string stands for no file at all here, not for a file of zero bytes.
    if (!c.file.empty()) WriteSettings(c.file);
    // A save works on the context's record and leaves its results there, so it is cleared to keep
    // one case out of the next.
    m_context.record = {};
    Converge();
    ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true)) << c.name;
    std::vector<_AUDIO_SETTINGS> records;
    ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records)) << c.name;
    ASSERT_EQ(records.size(), c.records) << c.name;
    // The rewritten file has no odd tail: the 560-byte input comes out as 4 + 2 * 552 = 1108
    // bytes, with A/B kept and the desk pair added.
    EXPECT_EQ(SettingsFile().size(), 4 + 552 * c.records) << c.name;
    int mine = 0;
    for (const auto& record : records) {
      if (std::strcmp(record.m_pcMicName, "Desk Mic") != 0) continue;
      ++mine;
      EXPECT_EQ(record.nConvergeCount, 600) << c.name;
    }
    // Exactly one record for the pair proves a replacement rather than an append; in the last case
    // its count goes from 7 to 600.
    EXPECT_EQ(mine, 1) << c.name;
  }
}

TEST_F(AudioSettings, SaveDoesNothingForUsbOrUnnamedDevices) {
  const struct {
    const char* mic;
    const char* spk;
  } cases[] = {{"USB Mic", "Desk Speaker"}, {"Desk Mic", "usb speaker"}, {"", "Desk Speaker"}, {"Desk Mic", ""}};
  for (const auto& c : cases) {
    std::strcpy(m_context.micName, c.mic);
    std::strcpy(m_context.spkName, c.spk);
    // The run counts as converged, which leaves the device names as the reason for the refusal.
    // "USB" is matched in either case and on either device of the pair.
    Converge();
    EXPECT_FALSE(AudioSettings_Save(&m_context, m_aec, nullptr, true)) << c.mic << "/" << c.spk;
    EXPECT_FALSE(std::filesystem::exists(m_context.path));
  }
}

// An attenuation outside the range leaves the record's earlier 0.5 in place instead of being
// clamped. The save is stricter at the low end than the restore: 0.1258 is refused here but
// accepted when read from a file. The upper bound 1.0 is itself allowed.
TEST_F(AudioSettings, SaveKeepsAttenuationOnlyWithinItsRange) {
  const struct {
    float attenuation, stored;
  } cases[] = {{0.1258f, 0.5f}, {0.12589254f, 0.12589254f}, {1.0f, 1.0f}, {1.5f, 0.5f}};
  for (const auto& c : cases) {
    m_context.record = Record("Desk Mic", "Desk Speaker", 10);
    m_context.record.fMaxERLE = 0;
    m_context.digitalAttenuation = c.attenuation;
    Converge();
    ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, false));
    EXPECT_FLOAT_EQ(m_context.record.fDigitalAttenuation, c.stored) << c.attenuation;
  }
}

TEST_F(AudioSettings, UnconvergedRunWritesNothing) {
  WriteSettings(Bytes(1, {Record("A", "B")}));
  const std::string before = SettingsFile();
  // The save answers true although it writes nothing, so its result does not tell whether the file
  // changed.
  EXPECT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  EXPECT_EQ(SettingsFile(), before);
  EXPECT_FALSE(std::filesystem::exists(m_context.statePath));
}

// One pair converged and was saved; then another pair, which never converges, is paused
// ten times (each after the reset that restores its empty record).
TEST_F(AudioSettings, PausesOnAnUnconvergedPairAfterAConvergedOneAddNoRecord) {
  Converge();
  ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  std::vector<_AUDIO_SETTINGS> records;
  ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records));
  ASSERT_EQ(records.size(), 1u);

  std::strcpy(m_context.micName, "Headset Mic");
  std::strcpy(m_context.spkName, "Headset Speaker");
  const AecStats unconverged{3, 1.0, 0.0f, 0.0f};
  for (int pause = 0; pause < 10; ++pause) {
    // Nothing is stored for the headset pair, so the result is ignored; what counts is that the
    // context no longer carries the desk pair's record into the save.
    AudioSettings_Restore(&m_context, m_aec);
    AecSetStats(m_aec, &unconverged);
    // Lowered from the 20 that Converge set, so the earlier pair's good run cannot pass for this
    // one's.
    m_context.maxErle = 2.0f;
    EXPECT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true)) << pause;
  }
  EXPECT_EQ(SettingsFile().size(), 4u + 552u);
  ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].m_pcMicName, "Desk Mic");
}

// A record lacking either name is skipped without ending the read: A, empty, C, empty yields A and
// C in file order. A file with only empty records is still a successful read with an empty list.
TEST_F(AudioSettings, ReadingDropsRecordsWithoutBothNames) {
  _AUDIO_SETTINGS noSpeaker = Record("Lone Mic", "");
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> mics;
  } cases[] = {
      {"empty records between and after", Bytes(4, {Record("A", "B"), _AUDIO_SETTINGS{}, Record("C", "D"), _AUDIO_SETTINGS{}}),
       {"A", "C"}},
      {"only empty records", Bytes(2, {_AUDIO_SETTINGS{}, _AUDIO_SETTINGS{}}), {}},
      {"a record without a speaker", Bytes(2, {noSpeaker, Record("E", "F")}), {"E"}},
  };
  for (const auto& c : cases) {
    WriteSettings(c.file);
    std::vector<_AUDIO_SETTINGS> records;
    ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records)) << c.name;
    std::vector<std::string> mics;
    for (const auto& record : records) mics.emplace_back(record.m_pcMicName);
    EXPECT_EQ(mics, c.mics) << c.name;
  }
}

TEST_F(AudioSettings, InterruptedSaveLeavesTheOldFile) {
  WriteSettings(Bytes(1, {Record("A", "B")}));
  const std::string before = SettingsFile();
  // Returning false makes the write fail partway through the save.
  AudioSettings_SetWriteHookForTesting([](FILE*) { return false; });
  Converge();
  AudioSettings_Save(&m_context, m_aec, nullptr, true);
  EXPECT_EQ(SettingsFile(), before);
  // No temporary file is left beside it either.
  int files = 0;
  // rfind with position 0 tests for a prefix. The state file shares that prefix and is left out by
  // name, so the one file expected is .AECParam itself; a leftover temporary named after it would
  // make two.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
    if (entry.path().filename().string().rfind(".AECParam", 0) == 0 &&
        entry.path().filename() != ".AECParam2")
      ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(AudioSettings, StateFileKeepsPairsTheSettingsFileLists) {
  // A converged state for pair A, as an earlier run left it.
  std::strcpy(m_context.micName, "A");
  std::strcpy(m_context.spkName, "B");
  Converge();
  ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  ASSERT_EQ(std::filesystem::file_size(m_context.statePath), AEC_DATA_RECORD_SIZE);
  // The settings file gains odd trailing bytes (an interrupted older writer).
  WriteSettings(SettingsFile() + "junk");

  std::strcpy(m_context.micName, "Desk Mic");
  std::strcpy(m_context.spkName, "Desk Speaker");
  // Cleared so that pair A's record is not carried into the desk pair's save.
  m_context.record = {};
  Converge();
  ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  std::vector<_AUDIO_SETTINGS> records;
  ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records));
  EXPECT_EQ(records.size(), 2u);
  // Both states remain because A/B is still read from the settings file despite its four extra
  // bytes; had that record been lost, its state would have had no listing to keep it.
  EXPECT_EQ(std::filesystem::file_size(m_context.statePath), 2 * AEC_DATA_RECORD_SIZE);
}

TEST_F(AudioSettings, OneRecordSettingsFileDropsUnlistedStates) {
  // Both passes use the speaker name from SetUp, so two pairs are saved that differ in the
  // microphone alone.
  for (const char* mic : {"A", "C"}) {
    std::strcpy(m_context.micName, mic);
    m_context.record = {};
    Converge();
    ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  }
  ASSERT_EQ(std::filesystem::file_size(m_context.statePath), 2 * AEC_DATA_RECORD_SIZE);
  // The settings file now lists only pair C: A's state is no longer needed.
  std::vector<_AUDIO_SETTINGS> records;
  ASSERT_TRUE(AudioSettings_ReadFile(m_context.path, &records));
  // The context still names microphone C after the loop, so the next save creates a settings file
  // with that single pair and the state file shrinks from two records to one.
  std::filesystem::remove(m_context.path);
  m_context.record = {};
  Converge();
  ASSERT_TRUE(AudioSettings_Save(&m_context, m_aec, nullptr, true));
  EXPECT_EQ(std::filesystem::file_size(m_context.statePath), AEC_DATA_RECORD_SIZE);
}

}  // namespace
