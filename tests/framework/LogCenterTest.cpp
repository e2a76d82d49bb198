#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogMessage.h"
#include "gantrel/framework/logcenter.h"
#include "tests/framework/FrameLogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using Corvalink::LogLevel;

bool WaitUntil(const std::function<bool()>& done, int ms = 5000) { return testsupport::WaitUntil(done, ms, 1); }

class RecordingWriter final : public Corvalink::ILogWriter {
 public:
  void Write(const char* data, uint32_t length, LogLevel) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(data, length);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

struct LevelChange {
  uint64_t handle;
  int level;
};
std::vector<LevelChange> g_changes;
void RecordChange(uint64_t handle, int level) { g_changes.push_back({handle, level}); }

class LogCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(home / "Documents");
    g_changes.clear();
    centre = new LogCenter(nullptr, nullptr);
    centre->NonDelegatingAddRef();
  }
  void TearDown() override {
    centre->Uninit();
    centre->NonDelegatingRelease();
    unsetenv("CORVALINK_HOME");
  }
  void WriteConfig(const std::string& xml) { testsupport::WriteFile(LogCenter::DefaultConfigPath(), xml); }
  void Start(bool server = false) { centre->Init(LogCenter::DefaultConfigPath().c_str(), work.path().c_str(), server); }
  int LevelOf(uint64_t handle) { return centre->GetLogMgr()->GetLogLevel(handle); }
  bool Logged(const std::string& text, int level = 2) {
    for (const auto& line : capture.Lines()) {
      if (line.text == text && line.level == level) return true;
    }
    return false;
  }

  testsupport::TempDir home;
  testsupport::TempDir work;
  frametest::FrameLogCapture capture;
  LogCenter* centre = nullptr;
};

TEST_F(LogCenterTest, ReadsTheConfigurationFromTheDocumentsFolder) {
  EXPECT_EQ(LogCenter::DefaultConfigPath(), home.path() + "/Documents/LogConfig.xml");
}

TEST_F(LogCenterTest, AppliesConfiguredLevelsAtRegistration) {
  struct Case {
    const char* name;
    const char* xml;  // null: no file
    int registered;
    int expected;
    const char* message;  // a line the load must write, with its level
    int messageLevel;
  };
  const Case cases[] = {
      {"no file", nullptr, 2, 2, "Load log config file %s failed.\n", 5},
      {"not xml", "<LogList><Log Name=", 3, 3, "Load log config file %s failed.\n", 5},
      {"ends inside a UTF-8 sequence", "<LogList><Log Name=\"Net\xc2", 3, 3, "Load log config file %s failed.\n", 5},
      {"after a byte-order mark", "\xef\xbb\xbf<LogList><Log Name=\"Network\" Level=\"4\"/></LogList>", 2, 4,
       nullptr, 0},
      {"configured", R"(<LogList><Log Name="network" Level="4"/></LogList>)", 2, 4,
       "LogLevel changed 2 to 4 for network", 2},
      {"name ignores case", R"(<LogList><Log Name="NETWORK" Level="5"/></LogList>)", 2, 5, nullptr, 0},
      {"level 0", R"(<LogList><Log Name="Network" Level="0"/></LogList>)", 4, 2,
       "Invalid logger level :0 for logger :Network use default level.\n", 4},
      {"level 9", R"(<LogList><Log Name="Network" Level="9"/></LogList>)", 4, 2,
       "Invalid logger level :9 for logger :Network use default level.\n", 4},
      {"level text", R"(<LogList><Log Name="Network" Level="loud"/></LogList>)", 4, 2,
       "Invalid logger level :0 for logger :Network use default level.\n", 4},
      {"duplicate name", R"(<LogList><Log Name="Network" Level="3"/><Log Name="network" Level="5"/></LogList>)", 1, 3,
       nullptr, 0},
      {"no list", R"(<Other><Log Name="Network" Level="4"/></Other>)", 2, 2, nullptr, 0},
      {"incomplete entry ends the list",
       R"(<LogList><Log Name="Gantrel" Level="1"/><Log Level="3"/><Log Name="Network" Level="4"/></LogList>)", 2, 2,
       nullptr, 0},
      {"other loggers", R"(<LogList><Log Name="Gantrel" Level="5"/></LogList>)", 3, 3, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LogCenter::DefaultConfigPath());
    if (c.xml) WriteConfig(c.xml);
    capture.Clear();
    Start();
    const uint64_t handle = centre->RegisterLogger("Network", 0, c.registered, nullptr);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(LevelOf(handle), c.expected);
    if (c.message) {
      char text[512];
      std::snprintf(text, sizeof text, c.message, LogCenter::DefaultConfigPath().c_str());
      EXPECT_TRUE(Logged(text, c.messageLevel)) << text;
    }
    centre->Uninit();
  }
}

TEST_F(LogCenterTest, AnEntryBeforeAnIncompleteOneStillCounts) {
  WriteConfig(R"(<LogList><Log Name="Gantrel" Level="1"/><Log Name="Network"/></LogList>)");
  Start();
  EXPECT_EQ(LevelOf(centre->RegisterLogger("Gantrel", 0, 2, nullptr)), 1);
}

TEST_F(LogCenterTest, RegisteringAgainReplacesTheEntryAndAppliesTheLevelAgain) {
  WriteConfig(R"(<LogList><Log Name="Video" Level="4"/></LogList>)");
  Start();
  const uint64_t first = centre->RegisterLogger("Video", 0, 2, RecordChange);
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(g_changes[0].handle, first);
  EXPECT_EQ(g_changes[0].level, 4);

  const uint64_t second = centre->RegisterLogger("Video", 0, 1, RecordChange);
  EXPECT_EQ(second, first) << "the manager finds the logger by its name";
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(LevelOf(first), 4);

  // The same level as configured: nothing to change.
  centre->RegisterLogger("Video", 0, 4, RecordChange);
  EXPECT_EQ(g_changes.size(), 2u);
}

TEST_F(LogCenterTest, TheFileIsReadOnlyAtStart) {
  WriteConfig(R"(<LogList><Log Name="Audio" Level="4"/></LogList>)");
  Start();
  WriteConfig(R"(<LogList><Log Name="Audio" Level="5"/></LogList>)");
  EXPECT_EQ(LevelOf(centre->RegisterLogger("Audio", 0, 2, nullptr)), 4);
}

TEST_F(LogCenterTest, UnregisteringDestroysTheLoggerAndIgnoresUnknownHandles) {
  WriteConfig(R"(<LogList><Log Name="Screen" Level="3"/></LogList>)");
  Start();
  const uint64_t handle = centre->RegisterLogger("Screen", 0, 2, RecordChange);
  EXPECT_EQ(centre->UnregisterLogger(handle ^ 0x5A5A0000), 0);
  EXPECT_EQ(centre->UnregisterLogger(0), 0);
  EXPECT_EQ(LevelOf(handle), 3);
  EXPECT_EQ(centre->UnregisterLogger(handle), 0);
  // A new logger of that name is a new registration that gets the configured level.
  g_changes.clear();
  const uint64_t again = centre->RegisterLogger("Screen", 0, 2, RecordChange);
  EXPECT_NE(again, 0u);
  EXPECT_EQ(LevelOf(again), 3);
  EXPECT_EQ(g_changes.size(), 1u);
}

TEST_F(LogCenterTest, WritesLoggerFilesUnderTheWorkFolder) {
  WriteConfig("<LogList/>");
  Start(true);  // server mode: not scrambled
  const uint64_t handle = centre->RegisterLogger("Gantrel", Corvalink::LOG_WRITER_FILE, 2, nullptr);
  ASSERT_NE(handle, 0u);
  CORVA_LOG(centre->GetLogMgr(), handle, Corvalink::LOG_LEVEL_ERROR, "written %d", 42);  // returns once written
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work.path())) {
    if (entry.is_regular_file()) found |= testsupport::ReadFile(entry.path()).find("written 42") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

TEST_F(LogCenterTest, AddsWritersByNameOnlyWhileStarted) {
  RecordingWriter writer;
  EXPECT_EQ(centre->AddLogWriterByName("Net", &writer), E_FAIL);
  EXPECT_EQ(centre->GetLogMgr(), nullptr);
  EXPECT_EQ(centre->RegisterLogger("Net", 0, 2, nullptr), 0u);
  EXPECT_EQ(centre->UnregisterLogger(1), 0);

  Start();
  const uint64_t handle = centre->RegisterLogger("Net", 0, 2, nullptr);
  EXPECT_EQ(centre->AddLogWriterByName("Net", &writer), S_OK);
  EXPECT_EQ(centre->AddLogWriterByName(nullptr, &writer), E_FAIL);
  EXPECT_EQ(centre->AddLogWriterByName("Net", nullptr), E_FAIL);
  CORVA_LOG(centre->GetLogMgr(), handle, Corvalink::LOG_LEVEL_ERROR, "to the writer");
  const std::vector<std::string> lines = writer.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("to the writer"), std::string::npos);
  EXPECT_EQ(centre->RemoveLogWriterByName("Net", &writer), S_OK);
  EXPECT_EQ(centre->RemoveLogWriterByName("Net", nullptr), E_FAIL);
  CORVA_LOG(centre->GetLogMgr(), handle, Corvalink::LOG_LEVEL_ERROR, "not any more");
  EXPECT_EQ(writer.Lines().size(), 1u);

  centre->Uninit();
  EXPECT_EQ(centre->GetLogMgr(), nullptr);
  EXPECT_EQ(centre->RegisterLogger("Net", 0, 2, nullptr), 0u);
}

TEST_F(LogCenterTest, UninitWaitsForRegistrationsInProgress) {
  WriteConfig("<LogList/>");
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Start();
    // Threads register and unregister loggers (each with a writer thread to start and
    // join) while the centre is taken down under them.
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; !stop.load(); ++i) {
          const std::string name = "busy-" + std::to_string(t) + "-" + std::to_string(i % 8);
          const uint64_t handle = centre->RegisterLogger(name.c_str(), 0, 2, nullptr);
          centre->UnregisterLogger(handle);
          ++rounds;
        }
      });
    }
    // The threads are joined before any check ends the test; a loaded machine gets time.
    const bool busy = WaitUntil([&] { return rounds.load() >= 60; }, 60000);
    if (busy) centre->Uninit();
    const int after = rounds.load();
    const bool goOn = busy && WaitUntil([&] { return rounds.load() >= after + 60; }, 60000);
    stop = true;
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(busy);
    ASSERT_TRUE(goOn);
    EXPECT_EQ(centre->GetLogMgr(), nullptr);
    EXPECT_EQ(centre->RegisterLogger("late", 0, 2, nullptr), 0u);
  }
}

// A writer that logs through the centre, to another logger, from its own logger's
// thread. It waits until its logger is being unregistered, so it logs while that thread
// is to be joined.
class RelayingWriter final : public Corvalink::ILogWriter {
 public:
  RelayingWriter(LogCenter* centre, uint64_t relay) : m_centre(centre), m_relay(relay) {}
  void Write(const char*, uint32_t, LogLevel) override {
    writing = true;
    WaitUntil([&] { return unregistering.load(); });
    // Lets the unregistering thread reach the join first, where it used to hold the centre.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CORVA_LOG(m_centre->GetLogMgr(), m_relay, Corvalink::LOG_LEVEL_WARNING, "relayed");
    ++calls;
  }
  std::atomic<bool> writing{false};
  std::atomic<bool> unregistering{false};
  std::atomic<int> calls{0};

 private:
  LogCenter* m_centre;
  uint64_t m_relay;
};

TEST_F(LogCenterTest, AWriterCallingTheCentreDoesNotHoldUpTheEndOfItsLogger) {
  WriteConfig("<LogList/>");
  Start();
  RecordingWriter relayed;
  const uint64_t relay = centre->RegisterLogger("Relay", 0, 1, nullptr);
  ASSERT_EQ(centre->AddLogWriterByName("Relay", &relayed), S_OK);
  RelayingWriter writer(centre, relay);
  const uint64_t handle = centre->RegisterLogger("Calling", 0, 1, nullptr);
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(centre->AddLogWriterByName("Calling", &writer), S_OK);
  CORVA_LOG(centre->GetLogMgr(), handle, Corvalink::LOG_LEVEL_WARNING, "to the writer");  // queued
  ASSERT_TRUE(WaitUntil([&] { return writer.writing.load(); }));

  std::atomic<bool> unregistered{false};
  std::thread unregistering([&] {
    writer.unregistering = true;
    centre->UnregisterLogger(handle);
    unregistered = true;
  });
  if (!WaitUntil([&] { return unregistered.load(); }, 10000)) {
    // Both threads wait on each other for good: nothing can end this process cleanly.
    std::fprintf(stderr, "Unregistering a logger whose writer calls the centre never returned\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  unregistering.join();
  EXPECT_EQ(writer.calls.load(), 1);
  EXPECT_TRUE(WaitUntil([&] { return relayed.Lines().size() == 1; }));
  centre->UnregisterLogger(relay);
}

TEST_F(LogCenterTest, AFileUpdateReloadsAndApplies) {
  WriteConfig(R"(<LogList><Log Name="Wb" Level="3"/></LogList>)");
  Start();
  const uint64_t handle = centre->RegisterLogger("Wb", 0, 2, nullptr);
  EXPECT_EQ(LevelOf(handle), 3);
  WriteConfig(R"(<LogList><Log Name="Wb" Level="5"/></LogList>)");
  static_cast<IFileUpdateNotify*>(centre)->OnFileUpdate();
  EXPECT_EQ(LevelOf(handle), 5);
}

}  // namespace
