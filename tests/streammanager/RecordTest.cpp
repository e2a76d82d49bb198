// Local recording through the manager: the file name, the start record, the folder and
// disk checks, pause and resume, and the mix handed to the recorder at the played
// audio's pace.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/streammanager/StreamKit.h"

namespace streamtest {
namespace {

using Manager = meetingcore::MediaStreamManager;

// Each test gets its own fixture from StreamFixture, whose SetUp leaves a manager ready to record
// in mode 3, quality 1, at 48,000 Hz, under the names Ann and Room. Tests change only what differs
// from that.
class LocalRecord : public StreamFixture {};

// A path without a slash comes back whole, since npos + 1 wraps to 0.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST_F(LocalRecord, TheNameAndTheStartRecordFollowTheModeQualityAndPlayFormat) {
  struct Row {
    const char* behaviour;
    int32_t mode, quality;
    uint32_t rate;
    std::wstring display;
    const char* pattern;
    int hasVideo, frameRate, videoBitrate, audioBitrate;
  };
  const std::vector<Row> rows = {
      {"mode 3 records a .wmv with video; characters a file name cannot hold are dropped", 3, 1, 48000,
       L"a/b:c*?", "abc_Room_[0-9]{14}\\.wmv", 1, 6, 500000, 64000},
      {"mode 4 records a .wma without video", 4, 1, 48000, L"Ann", "Ann_Room_[0-9]{14}\\.wma", 0, 6, 500000, 64000},
      {"quality 7 counts as 1; 44,100 Hz gets 32,000 bit/s", 3, 7, 44100, L"Ann", "Ann_Room_[0-9]{14}\\.wmv", 1, 6,
       500000, 32000},
      {"quality 3", 3, 3, 48000, L"Ann", "Ann_Room_[0-9]{14}\\.wmv", 1, 15, 1500000, 64000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.behaviour);
    // Mode, names and play format must all be set before StartRecord, because the name and the
    // parameters checked below are those the recorder got at the start.
    SetRecord(row.mode, row.quality, folder);
    SetNames(row.display, L"Room");
    device.SetPlayFormat(row.rate, 2);
    ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
    const std::string name = Utf8(manager->GetRecordFileName());
    EXPECT_EQ(name.substr(0, folder.size() + 1), folder + "/");
    EXPECT_TRUE(std::regex_match(BaseName(name), std::regex(row.pattern))) << name;
    EXPECT_EQ(recorder->FileName(), name);
    const auto param = recorder->LastParam();
    ASSERT_TRUE(param);
    EXPECT_EQ(param->size, sizeof(::ScreenRecordParam));
    EXPECT_EQ(param->hasVideo, row.hasVideo);
    // A row without video expects 6 frames and 500,000 bit/s whatever its own columns hold, so
    // those two columns count only where hasVideo is 1.
    EXPECT_EQ(param->frameRate, row.hasVideo ? row.frameRate : 6);
    EXPECT_EQ(param->videoBitrate, row.hasVideo ? row.videoBitrate : 500000);
    EXPECT_EQ(param->width, 1280);
    EXPECT_EQ(param->height, 720);
    EXPECT_EQ(param->hasAudio, 1);
    EXPECT_EQ(param->sampleRate, int32_t(row.rate));
    EXPECT_EQ(param->audioBitrate, row.audioBitrate);
    EXPECT_EQ(manager->GetActiveFlags(), Manager::kLocalRecordBit);
    EXPECT_EQ(manager->GetRecordState(), 2u);
    manager->StopRecord();
    EXPECT_EQ(manager->GetActiveFlags(), 0u);
    EXPECT_EQ(device.MeetingSinkCount(), 0u) << "the mix is released with the last recording";
    // The fakes are handed over again after the stop, so that the next row's start has a recorder
    // and an audio group to work with.
    HoldComponents();
  }
}

TEST_F(LocalRecord, AFolderThatCannotBeMadeEndsTheStartWith4AndOneLogLine) {
  // A plain file as the parent makes creating "plain/rec" fail for every user, root included,
  // which a folder without write permission would not.
  testsupport::WriteFile(dir / "plain", "a file, not a folder");
  SetRecord(3, 1, dir / "plain/rec");
  EXPECT_EQ(manager->StartRecord(), Manager::kRecordStartFailed);
  EXPECT_EQ(log.CountContaining("Cannot make the record folder"), 1u);
  EXPECT_FALSE(recorder->LastParam()) << "no recorder is started on a file it cannot write";
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
  EXPECT_TRUE(manager->GetRecordFileName().empty());
}

// A start the recorder refuses names no file: the name stays the last recording's.
TEST_F(LocalRecord, AStartTheRecorderRefusesLeavesTheLastRecordingsName) {
  SetNames(L"Ann", L"Room");
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  manager->StopRecord();
  HoldComponents();
  const std::wstring last = manager->GetRecordFileName();
  // Without this check the comparison below would also pass on two empty names.
  ASSERT_FALSE(last.empty());
  recorder->SetResult("StartRecord", E_FAIL);
  // Other names make a wrongly replaced file name visible: it would begin with Bob_Other instead
  // of Ann_Room.
  SetNames(L"Bob", L"Other");
  EXPECT_EQ(manager->StartRecord(), Manager::kRecordStartFailed);
  EXPECT_EQ(manager->GetRecordFileName(), last);
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

// A second start while the screen is recorded (a real recorder refuses it) leaves the
// running recording as it was: its sound, its name and its stop.
TEST_F(LocalRecord, ASecondStartLeavesTheRunningRecordingItsSoundNameAndStop) {
  SetNames(L"Ann", L"Room");
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  const std::wstring running = manager->GetRecordFileName();
  const std::vector<uint8_t> chunk = Sine(440, 48000, 512, 0);
  ASSERT_EQ(device.PlayChunk(chunk.data(), uint32_t(chunk.size())), 1u);
  // This is the baseline for the later check: 512 samples of 4 bytes give 2,048, and a second
  // chunk must bring the total to exactly 4,096.
  ASSERT_EQ(recorder->AudioBytes(), 2048u);
  // The fake refuses only from here on, after the first start has succeeded. The components are
  // not handed over again, as the running recording still uses them.
  recorder->SetResult("StartRecord", E_FAIL);
  SetNames(L"Bob", L"Other");
  EXPECT_EQ(manager->StartRecord(), Manager::kRecordStartFailed);
  EXPECT_EQ(manager->GetRecordFileName(), running);
  EXPECT_EQ(manager->GetActiveFlags(), Manager::kLocalRecordBit);
  ASSERT_EQ(device.PlayChunk(chunk.data(), uint32_t(chunk.size())), 1u);
  EXPECT_EQ(recorder->AudioBytes(), 4096u) << "the running recording still gets the mix";
  manager->StopRecord();
  EXPECT_EQ(trace.CallsOf("ScreenRecorder.StopRecord").size(), 1u) << "the stop reaches the recorder";
  EXPECT_EQ(manager->GetActiveFlags(), 0u);
}

TEST_F(LocalRecord, LongCjkNamesAreCutAtWholeCharactersToAFileNameThatOpens) {
  std::wstring display, room;
  // The characters run from 0x4E00 to 0x4EC7 and from 0x5E00 to 0x5EC7. Each takes three bytes in
  // UTF-8, so the two names come to 1,200 bytes, far above what one file name can hold.
  for (int i = 0; i < 200; ++i) display += wchar_t(0x4E00 + i), room += wchar_t(0x5E00 + i);
  SetNames(display, room);
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  const std::wstring wide = manager->GetRecordFileName();
  const std::string name = Utf8(wide);
  const std::string base = BaseName(name);
  // Linux limits a file name to 255 bytes, not characters, so the UTF-8 form is measured.
  EXPECT_LE(base.size(), 255u) << base;
  // The two underscores, 14 digits and ".wmv" take 20 bytes, so more than 200 means that over 180
  // bytes, or 60 characters, of the names survive.
  EXPECT_GT(base.size(), 200u) << "the names are cut, not dropped";
  EXPECT_TRUE(std::regex_search(base, std::regex("_[0-9]{14}\\.wmv$"))) << base;
  // Every character is whole: no stray high code point nor a lone byte.
  for (wchar_t c : wide.substr(wide.rfind(L'/') + 1)) EXPECT_TRUE(c < 0x80 || (c >= 0x4E00 && c < 0x5F00));
  EXPECT_TRUE(std::filesystem::exists(name)) << "the recorder could open " << name;
  manager->StopRecord();
}

TEST_F(LocalRecord, PauseWhilePausedAndResumeWhileRecordingDoNothing) {
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  // The trace is read anew at each call, so every check sees all pause calls made so far.
  const auto pauses = [&] { return trace.CallsOf("ScreenRecorder.PauseRecord"); };
  manager->RestoreRecord();
  EXPECT_TRUE(pauses().empty());
  // The states seen in this test are 2 while recording, 1 while paused and 0 after the stop.
  EXPECT_EQ(manager->GetRecordState(), 2u);
  manager->PauseRecord();
  manager->PauseRecord();
  EXPECT_EQ(pauses(), std::vector<std::string>{"ScreenRecorder.PauseRecord(1)"});
  EXPECT_EQ(manager->GetRecordState(), 1u);
  manager->RestoreRecord();
  manager->RestoreRecord();
  EXPECT_EQ(pauses(), (std::vector<std::string>{"ScreenRecorder.PauseRecord(1)", "ScreenRecorder.PauseRecord(0)"}));
  EXPECT_EQ(manager->GetRecordState(), 2u);
  manager->StopRecord();
  EXPECT_EQ(manager->GetRecordState(), 0u);
}

TEST_F(LocalRecord, OnlyPlayChunksUpTo2048BytesAdvanceTheMix) {
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  // A sample pair takes 4 bytes, so small is 2,048 bytes, exactly at the limit, and big is 4,096.
  const std::vector<uint8_t> small = Sine(440, 48000, 512, 0), big = Sine(440, 48000, 1024, 0);
  ASSERT_EQ(device.PlayChunk(small.data(), uint32_t(small.size())), 1u);
  EXPECT_EQ(recorder->AudioBytes(), 2048u);
  // Written() is summed over all ids before and after the long chunk, so that the difference
  // leaves out what the small chunk fed.
  uint64_t fed = 0;
  for (const auto& [id, bytes] : group->Written()) fed += bytes;
  ASSERT_EQ(device.PlayChunk(big.data(), uint32_t(big.size())), 1u);
  uint64_t fedAfter = 0;
  for (const auto& [id, bytes] : group->Written()) fedAfter += bytes;
  EXPECT_EQ(fedAfter - fed, 4096u) << "the long chunk feeds the mix";
  EXPECT_EQ(recorder->AudioBytes(), 2048u) << "and produces none";
  manager->StopRecord();
}

// 440 Hz is played, 1 kHz is the system sound: the switch picks which one is recorded,
// as sox's spectrum of the recorded sound shows.
TEST_F(LocalRecord, TheSystemAudioSwitchRecordsTheSystemSoundInsteadOfThePlayedAudio) {
  for (bool system : {false, true}) {
    SCOPED_TRACE(system ? "switch on" : "switch off");
    manager->SetSystemAudioMode(system);
    ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
    const std::string wav = recorder->WavPath();
    // A hundred steps of 480 samples make one second. Passing the position keeps each tone's phase
    // unbroken from chunk to chunk, and 1,920 bytes stay under the 2,048 limit, so each played
    // chunk advances the mix.
    for (uint32_t at = 0; at < 48000; at += 480) {
      const std::vector<uint8_t> tone = Sine(1000, 48000, 480, at), played = Sine(440, 48000, 480, at);
      // The system sound goes in first, so it is already there when the played chunk advances the
      // mix.
      device.SystemChunk(tone.data(), uint32_t(tone.size()));
      device.PlayChunk(played.data(), uint32_t(played.size()));
    }
    manager->StopRecord();
    // Of the 48,000 samples played, up to 8,000 may be lost. A missing or empty recording stops
    // here, before sox is run.
    ASSERT_GE(WavLeft(wav).size(), 40000u);
    const std::map<double, double> spectrum = SoxSpectrum(wav);
    ASSERT_FALSE(spectrum.empty()) << "sox reads " << wav;
    // The bands are 410 to 470 Hz and 970 to 1,030 Hz, so no power counts for both tones.
    const double p440 = PowerNear(spectrum, 440, 30), p1k = PowerNear(spectrum, 1000, 30);
    if (system) {
      // A factor of 1,000 in power is 30 dB: the other source has to be absent, not just quieter.
      EXPECT_GT(p1k, 1000 * p440) << p1k << " / " << p440;
    } else {
      EXPECT_GT(p440, 1000 * p1k) << p440 << " / " << p1k;
    }
    HoldComponents();
  }
}

// The record folder on a 400 MB tmpfs in a mount namespace of a child of the test.
TEST_F(LocalRecord, AVolumeWithLessThan500MiBFreeIsRefusedWith2AndTheNameStays) {
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  manager->StopRecord();
  const std::wstring before = manager->GetRecordFileName();
  const std::string mountPoint = dir / "small";
  std::filesystem::create_directories(mountPoint);
  // The folder is set before the fork, so the child inherits the setting, and it lies below the
  // mount point, so the child finds it on the small volume.
  SetRecord(3, 1, mountPoint + "/rec");
  // The ids are read before unshare, because inside a new user namespace they show as the overflow
  // id until a mapping is written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // One thread here: the namespaces can be made.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(90);
    // The whole text goes out in one write, as the kernel takes an id map only in a single write.
    // A short write counts as failure.
    const auto put = [](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY);
      const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
      if (fd >= 0) ::close(fd);
      return ok;
    };
    // The order matters: without privileges, gid_map can be written only after setgroups is
    // denied. A map of "0 1000 1" makes user 1000 outside appear as user 0 inside, for one id.
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      ::_exit(91);
    // Even empty, 400 MiB lies below the 500 MiB needed. The mount exists only in the child's
    // namespace and vanishes with it, so nothing has to be unmounted.
    if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=400m") != 0) ::_exit(92);
    const int32_t result = manager->StartRecord();
    // The child reports through its exit code, since its own test failures would not reach the
    // parent. A start that gave 4 ends as 14. _exit skips the destructors and exit handlers copied
    // from the parent.
    if (result != Manager::kRecordNoDiskSpace) ::_exit(10 + result);
    ::_exit(manager->GetRecordFileName() == before ? 0 : 93);
  }
  int status = 0;
  // Polling with WNOHANG keeps a hung child from blocking the test run.
  bool ended = WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20'000);
  // The second waitpid blocks until the killed child is reaped, so no zombie stays behind.
  if (!ended) ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  // The exit code means something only after a normal exit; a child ended by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "90-92: no namespace or tmpfs; 10+n: StartRecord gave n; 93: the name changed";
}

}  // namespace
}  // namespace streamtest
