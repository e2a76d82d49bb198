// The user defaults: every kind of value survives a reopen (a restart), the file is a
// private JSON file python3 reads, a damaged file is kept as ".bad", and eight threads
// write while the main loop flushes (run under ThreadSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "tests/support/TempHome.h"

namespace {

// The standard defaults are one process-wide object, so the fixture drops it before and after a
// test; the next Defaults() call then opens the file under this test's own home. m_home is a
// member, so it exists before SetUp runs and goes away after TearDown.
class UserDefaultsHome : public ::testing::Test {
 protected:
  void SetUp() override { NSUserDefaults::resetStandardUserDefaults(); }
  // The loop is drained here because a changed value is written at the end of a turn: work the
  // test left queued runs while m_home still exists, and not during the next test.
  void TearDown() override {
    NSUserDefaults::resetStandardUserDefaults();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  std::string File() const { return m_home.path() + "/.local/share/Corvalink/defaults.json"; }
  // Asked for anew after a reset, since a reference taken earlier belongs to the object that was
  // dropped.
  static NSUserDefaults& Defaults() { return NSUserDefaults::standardUserDefaults(); }

  testsupport::TempHome m_home;
};

using UserDefaults = UserDefaultsHome;
using UserDefaultsThreads = UserDefaultsHome;

// Stores one value of each supported kind, drops the object that holds them, and checks kinds and
// values as read back from the file.
TEST_F(UserDefaults, EveryKindSurvivesAReopen) {
  auto& defaults = Defaults();
  defaults.setBool(true, "bool");
  // This is -(2^53 + 1), which a double cannot hold: passed through one it would come back as
  // -9007199254740992.
  defaults.setInteger(-9007199254740993LL, "integer");
  // A double with a whole value: its written form must still differ from the integer 2 for the
  // kind check below to pass.
  defaults.setDouble(2.0, "double");
  defaults.setObject(NSString::from("héllo \"quoted\"\n"), "string");
  // Holds a zero byte and two bytes that are not valid in UTF-8, so the data cannot pass through
  // the file as plain text.
  const uint8_t bytes[] = {0, 1, 0xfe, 0xff};
  defaults.setObject(NSData::dataWithBytes(bytes, sizeof bytes), "data");
  defaults.setObject(NSArray::with({NSString::from("a"), NSNumber::numberWithInteger(2), NSNull::null()}), "array");
  auto inner = NSMutableDictionary::make();
  inner->setObject(NSNumber::numberWithBool(false), NSString::from("off"));
  inner->setObject(NSData::dataWithBytes(bytes, 2), NSString::from("blob"));
  defaults.setObject(inner, "dictionary");
  defaults.setObject(NSString::from("gone"), "removed");
  defaults.removeObjectForKey("removed");
  // An object of a kind the file cannot hold is not stored.
  defaults.setObject(std::make_shared<NSObject>(), "object");
  // Read before the reopen, so the refusal shows in memory too and not just in the file.
  EXPECT_EQ(defaults.objectForKey("object"), nullptr);
  ASSERT_TRUE(defaults.synchronize());
  // Without this reset the checks below would read the values still in memory and prove nothing
  // about the file.
  NSUserDefaults::resetStandardUserDefaults();

  auto& again = Defaults();
  // The kind is checked apart from the value because integerForKey also reads doubles (-2.5 gives
  // -2 in a later test), so a lost kind would not show in the number.
  auto kindOf = [&](const std::string& key) { return ns_cast<NSNumber>(again.objectForKey(key))->kind(); };
  EXPECT_EQ(kindOf("bool"), NSNumber::Kind::kBool);
  EXPECT_EQ(kindOf("integer"), NSNumber::Kind::kInteger);
  EXPECT_EQ(kindOf("double"), NSNumber::Kind::kDouble);
  EXPECT_TRUE(again.boolForKey("bool"));
  EXPECT_EQ(again.integerForKey("integer"), -9007199254740993LL);
  EXPECT_EQ(again.doubleForKey("double"), 2.0);
  EXPECT_EQ(again.stringForKey("string")->utf8(), "héllo \"quoted\"\n");
  ASSERT_NE(again.dataForKey("data"), nullptr);
  EXPECT_EQ(again.dataForKey("data")->bytes(), std::vector<uint8_t>(bytes, bytes + 4));
  auto array = again.arrayForKey("array");
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->count(), 3u);
  EXPECT_EQ(ns_cast<NSString>(array->objectAtIndex(0))->utf8(), "a");
  EXPECT_EQ(ns_cast<NSNumber>(array->objectAtIndex(1))->integerValue(), 2);
  EXPECT_NE(ns_cast<NSNull>(array->objectAtIndex(2)), nullptr);
  auto dictionary = again.dictionaryForKey("dictionary");
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(ns_cast<NSNumber>(dictionary->objectForKey("off"))->kind(), NSNumber::Kind::kBool);
  EXPECT_EQ(ns_cast<NSData>(dictionary->objectForKey("blob"))->length(), 2u);
  EXPECT_EQ(again.objectForKey("removed"), nullptr);
  // A getter for one type gives null for a stored value of another: the bool is not turned into
  // text.
  EXPECT_EQ(again.stringForKey("bool"), nullptr);
  EXPECT_EQ(again.integerForKey("missing"), 0);
}

TEST_F(UserDefaults, AChangeIsWrittenAtTheEndOfTheTurnAsAPrivateFilePythonReads) {
  Defaults().setInteger(5, "privateNetworkLogin");
  Defaults().setObject(NSString::from("x"), "text");
  struct stat info {};
  EXPECT_NE(::stat(File().c_str(), &info), 0);  // nothing until the turn ends
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(::stat(File().c_str(), &info), 0);
  // The mask leaves the permission bits without the file type; 0600 is reading and writing for the
  // owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Malformed JSON or a failed assert ends python3 with a non-zero status, so a 0 below means that
  // the file parsed and both values matched.
  const std::string check = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                            "assert d[\"privateNetworkLogin\"] == 5 and d[\"text\"] == \"x\", d' " +
                            File();
  EXPECT_EQ(testsupport::Shell(check), 0);
}

// Registered values lie beneath the stored ones: a lookup falls back to them when the key has no
// stored value.
TEST_F(UserDefaults, RegisteredValuesAnswerForMissingKeysAndAreNeverWritten) {
  auto registered = NSMutableDictionary::make();
  registered->setObject(NSNumber::numberWithInteger(128), NSString::from("limit"));
  registered->setObject(NSNumber::numberWithBool(true), NSString::from("warn"));
  Defaults().registerDefaults(*registered);
  EXPECT_EQ(Defaults().integerForKey("limit"), 128);
  EXPECT_TRUE(Defaults().boolForKey("warn"));
  // A stored value wins; removing it brings the registered one back.
  Defaults().setInteger(5, "limit");
  EXPECT_EQ(Defaults().integerForKey("limit"), 5);
  Defaults().removeObjectForKey("limit");
  EXPECT_EQ(Defaults().integerForKey("limit"), 128);
  // Registering a key again replaces its value.
  registered->setObject(NSNumber::numberWithInteger(64), NSString::from("limit"));
  Defaults().registerDefaults(*registered);
  EXPECT_EQ(Defaults().integerForKey("limit"), 64);
  EXPECT_EQ(ns_cast<NSNumber>(Defaults().registeredDefaults()->objectForKey("limit"))->integerValue(), 64);

  // Gives the file something to hold, so the missing keys below cannot be explained by a file that
  // was not written or not read.
  Defaults().setBool(false, "stored");
  ASSERT_TRUE(Defaults().synchronize());
  // A separate object on the same path has had nothing registered with it, so it shows just what
  // the file contains.
  NSUserDefaults reopened(File());
  EXPECT_FALSE(reopened.objectForKey("limit"));
  EXPECT_FALSE(reopened.objectForKey("warn"));
  EXPECT_TRUE(reopened.objectForKey("stored"));
}

TEST_F(UserDefaults, ADamagedFileIsKeptAsBadAndTheStoreStartsEmpty) {
  Defaults().setBool(true, "kept");
  ASSERT_TRUE(Defaults().synchronize());
  NSUserDefaults::resetStandardUserDefaults();
  // Nested far deeper than any stored value: refused without running out of stack.
  const std::string deep = "{\"kept\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  // Four kinds of damage: JSON cut short, valid JSON whose top level is not an object, bytes that
  // are not UTF-8, and well-formed JSON nested 200,000 deep.
  const std::vector<std::string> files = {"{\"kept\": tru", "[1, 2]", "\xff\xfe", deep};
  for (const std::string& damaged : files) {
    // Cut to 20 characters because the deep case is about 400,000 long.
    SCOPED_TRACE(damaged.substr(0, 20));
    { std::ofstream(File(), std::ios::trunc) << damaged; }
    // This first access after a reset opens the damaged file, so it has to come before the look at
    // the \".bad\" copy.
    EXPECT_EQ(Defaults().objectForKey("kept"), nullptr);
    std::ifstream bad(File() + ".bad");
    std::string text((std::istreambuf_iterator<char>(bad)), std::istreambuf_iterator<char>());
    // Compared in full in all four rounds, so a later damaged file must replace the \".bad\" of
    // the round before.
    EXPECT_EQ(text, damaged);
    Defaults().setBool(true, "fresh");
    ASSERT_TRUE(Defaults().synchronize());
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(Defaults().boolForKey("fresh"));
    // The next round overwrites the file directly; with the object still open its contents would
    // not be read again.
    NSUserDefaults::resetStandardUserDefaults();
  }
}

TEST_F(UserDefaults, NumbersBeyondTheIntegerRangeReadAsTheNearestInteger) {
  // A hand-edited or foreign file can hold any number; reading it as an integer must not
  // be undefined.
  std::filesystem::create_directories(std::filesystem::path(File()).parent_path());
  { std::ofstream(File(), std::ios::trunc) << "{\"big\": 1e300, \"small\": -1e300, \"edge\": 9223372036854775807.0, "
                                              "\"huge\": 9323372036854735808, \"half\": -2.5}"; }
  // \"edge\" rounds to 2^63 as a double, one above the largest long long, so a plain cast would
  // already be undefined. \"huge\" has no decimal point and lies beyond the signed range, though
  // within the unsigned one. \"half\" is cut towards zero, giving -2 and not -3.
  const struct {
    const char* key;
    long long expected;
  } rows[] = {
      {"big", std::numeric_limits<long long>::max()},   {"small", std::numeric_limits<long long>::min()},
      {"edge", std::numeric_limits<long long>::max()},  {"huge", std::numeric_limits<long long>::max()},
      {"half", -2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // The file was written before the first Defaults() call of this test, so that call is what
    // reads it.
    EXPECT_EQ(Defaults().integerForKey(row.key), row.expected);
  }
  // NaN has no nearest integer; it reads as 0.
  EXPECT_EQ(NSNumber::numberWithDouble(std::nan(""))->integerValue(), 0);
}

TEST_F(UserDefaultsThreads, EightThreadsWriteWhileTheMainLoopFlushes) {
  constexpr int kThreads = 8;
  constexpr int kValues = 200;
  auto& defaults = Defaults();
  std::atomic<int> done{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kValues; ++i) {
        const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
        defaults.setInteger(i, key);
        // The thread number is part of the key, so no other thread writes it and the value just
        // set must come back.
        EXPECT_EQ(defaults.integerForKey(key), i);
        // Runs at i = 0, 50, 100 and 150, so the writers also save the file themselves while the
        // main loop does.
        if (i % 50 == 0) defaults.synchronize();
      }
      done.fetch_add(1);
    });
  }
  // The main thread keeps turning its loop until the writers are done; going straight to join
  // would leave no flush running alongside the writes.
  while (done.load() < kThreads) {
    platform::ProcessMainLoop().RunUntilIdle();
    std::this_thread::yield();
  }
  for (auto& writer : writers) writer.join();
  // Writes what was set after the last synchronize, such as i = 151 to 199, before the reset drops
  // the object; the 1,600 values are then read from the file.
  platform::ProcessMainLoop().RunUntilIdle();
  NSUserDefaults::resetStandardUserDefaults();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i)
      ASSERT_EQ(Defaults().integerForKey("t" + std::to_string(t) + "." + std::to_string(i)), i);
}

TEST_F(UserDefaultsThreads, RegisteringWhileOtherThreadsReadAndWrite) {
  constexpr int kKeys = 200;
  auto& defaults = Defaults();
  std::atomic<bool> registering{true};
  std::thread registrar([&] {
    for (int i = 0; i < kKeys; ++i) {
      auto values = NSMutableDictionary::make();
      // A new dictionary with a single key per call, so registering must add to the earlier keys:
      // the check at the end wants all 200.
      values->setObject(NSNumber::numberWithInteger(i), NSString::from("r" + std::to_string(i)));
      defaults.registerDefaults(*values);
    }
    registering = false;
  });
  std::thread reader([&] {
    int i = 0;
    // The body runs at least once even if the registrar has already finished, so \"written\" is
    // certain to be stored for the last check.
    do {
      // Either not registered yet or the registered value, nothing else.
      const long long value = defaults.integerForKey("r" + std::to_string(i % kKeys));
      // For r7 that means 0 or 7; a torn or mixed-up value would be something else.
      EXPECT_TRUE(value == 0 || value == i % kKeys) << value;
      defaults.setInteger(i, "written");
      if (defaults.registeredDefaults()->count() > size_t(kKeys)) ADD_FAILURE() << "too many registered";
      ++i;
    } while (registering.load());
  });
  while (registering.load()) {
    platform::ProcessMainLoop().RunUntilIdle();
    std::this_thread::yield();
  }
  registrar.join();
  reader.join();
  // Forces a write after all keys are registered, so the reopened file had its chance to pick them
  // up by mistake.
  ASSERT_TRUE(defaults.synchronize());
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(defaults.integerForKey("r" + std::to_string(i)), i);
  // None of them reached the file.
  NSUserDefaults reopened(File());
  EXPECT_EQ(reopened.objectForKey("r0"), nullptr);
  EXPECT_NE(reopened.objectForKey("written"), nullptr);
}

}  // namespace
