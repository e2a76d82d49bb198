// The pending-report loader: what a crash leaves is read back, and a file that is not
// one (cut, damaged, foreign) is refused rather than half read.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/crash/CrashText.h"
#include "platform/crash/PendingCrash.h"
#include "tests/support/TempDir.h"

namespace {

// Most of these tests hand report text straight to ParsePendingCrash and check what comes back;
// the file functions are driven with a path that does not exist and with a folder. The last test
// goes the other way, from a filled PendingCrash to rendered text. The tests share nothing but
// this constant sample, which has two frames and ends with the maps block, because what follows
// the maps line is taken over as it stands.
const std::string kGood =
    "corva-pending-crash 1\nsignal 11\ncode 1\naddress 0x0\nthread 42\npid 41\ntime 1700000000\n"
    "path /usr/bin/prog\nframe 0x5555AAAA1000\nframe 0x7f00BBBB2000\nmaps\n"
    "555555554000-555555556000 r-xp 00000000 08:01 1 /usr/bin/prog\n";

TEST(PendingCrashLoader, ReadsEveryFieldOfAReport) {
  const auto crash = platform::ParsePendingCrash(kGood);
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->signal, SIGSEGV);
  EXPECT_EQ(crash->code, 1);
  EXPECT_EQ(crash->address, 0u);
  EXPECT_EQ(crash->thread, 42);
  EXPECT_EQ(crash->pid, 41);
  EXPECT_EQ(crash->time, 1700000000);
  EXPECT_EQ(crash->path, "/usr/bin/prog");
  // Frames keep the order of their lines, and upper and lower case hex digits both count.
  EXPECT_EQ(crash->frames, (std::vector<uint64_t>{0x5555AAAA1000ull, 0x7f00BBBB2000ull}));
  // The marker line itself is not part of maps, while the newline at the end of the block is kept.
  EXPECT_EQ(crash->maps, "555555554000-555555556000 r-xp 00000000 08:01 1 /usr/bin/prog\n");
}

// Signal and time are enough after a valid first line, as the frame limit test below parses such a
// text. Rows that carry both therefore fail for their one odd part. The long address has 17 hex
// digits, one more than 64 bits hold, and the huge time exceeds a 64-bit integer, so neither may
// be wrapped or cut to fit.
TEST(PendingCrashLoader, RefusesWhatIsNotAReport) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"foreign first line", "hello\nsignal 11\ntime 1\n"},
      {"newer layout", "corva-pending-crash 2\nsignal 11\ntime 1\n"},
      {"no signal", "corva-pending-crash 1\ntime 1\n"},
      {"no time", "corva-pending-crash 1\nsignal 11\n"},
      {"signal out of range", "corva-pending-crash 1\nsignal 900\ntime 1\n"},
      {"signal with letters", "corva-pending-crash 1\nsignal 11x\ntime 1\n"},
      {"negative time", "corva-pending-crash 1\nsignal 11\ntime -5\n"},
      {"address without 0x", "corva-pending-crash 1\nsignal 11\ntime 1\naddress 1234\n"},
      {"address too long", "corva-pending-crash 1\nsignal 11\ntime 1\naddress 0x11112222333344445\n"},
      {"frame not hex", "corva-pending-crash 1\nsignal 11\ntime 1\nframe 0xZZ\n"},
      {"line without value", "corva-pending-crash 1\nsignal 11\ntime 1\nframe\n"},
      {"huge number", "corva-pending-crash 1\nsignal 11\ntime 99999999999999999999999\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(platform::ParsePendingCrash(c.text)) << c.what;
}

TEST(PendingCrashLoader, KeepsAtMostTheFramesAHandlerWrites) {
  std::string text = "corva-pending-crash 1\nsignal 6\ntime 1\n";
  // Of the 1000 frames the first 128 fill the list; the other 872 are dropped without the report
  // being refused.
  for (int i = 0; i < 1000; ++i) text += "frame 0x1000\n";
  const auto crash = platform::ParsePendingCrash(text);
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->frames.size(), 128u);
  EXPECT_TRUE(crash->maps.empty());
}

TEST(PendingCrashLoader, MissingFileIsNoReportAndPurgeIsQuiet) {
  testsupport::TempDir dir;
  std::string error;
  // False with an empty error text means there was nothing to read. Callers tell this from a
  // damaged report by the text, so it must stay empty here.
  EXPECT_FALSE(platform::ReadPendingCrashFile(dir / "none", &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(platform::PurgePendingCrash(dir / "none"));
  // A folder where the report should be is an unreadable report, not a missing one.
  EXPECT_FALSE(platform::ReadPendingCrashFile(dir.path(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(CrashTextLayout, NamesSignalAndCodeAndPutsTheDateWhereReadersLook) {
  struct Case {
    int signal, code;
    const char* name;
    const char* codeName;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, "SIGSEGV", "SEGV_MAPERR"}, {SIGBUS, BUS_ADRALN, "SIGBUS", "BUS_ADRALN"},
      {SIGILL, ILL_ILLOPC, "SIGILL", "ILL_ILLOPC"},     {SIGFPE, FPE_INTDIV, "SIGFPE", "FPE_INTDIV"},
      {SIGABRT, SI_TKILL, "SIGABRT", "SI_TKILL"},
  };
  for (const Case& c : cases) {
    platform::PendingCrash crash;
    crash.signal = c.signal;
    crash.code = c.code;
    crash.time = 1700000000;  // 2023-11-14 22:13:20 UTC
    const std::string text = platform::RenderCrashText(crash, {});
    // The newline in the pattern means nothing may follow the signal name, whereas text may follow
    // the code name below.
    EXPECT_NE(text.find(std::string("Exception Type:  ") + c.name + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Exception Codes: ") + c.codeName), std::string::npos) << text;
    const size_t label = text.find("Date/Time");
    // Stops here because npos plus the offset would wrap round to a small index and compare
    // unrelated text.
    ASSERT_NE(label, std::string::npos);
    // The offset counts from the start of the label. The expected date has 25 characters, so the
    // length constant must match that, and the time is given in UTC.
    EXPECT_EQ(text.substr(label + platform::kCrashDateOffset, platform::kCrashDateLength), "2023-11-14 22:13:20 +0000");
  }
}

}  // namespace
