// Corvalink started as a program: its road from start-up through a meeting on the fake
// servers to a clean end, the single instance of terminal mode, and its failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/crash/MiniDumpReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/JoinServer.h"
#include "tests/winsessions/SessionKit.h"

namespace corvalinktest {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

constexpr char kProduct[] =
    "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version><FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID>";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// What the reader makes of every file under the folder ("" when there is none).
std::string FilesUnder(const fs::path& folder, const std::function<std::string(const fs::path&)>& read) {
  std::string all;
  std::error_code error;
  if (!fs::exists(folder, error)) return all;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) all += read(entry.path());
  return all;
}

std::string Whole(const fs::path& file) { return testsupport::ReadFile(file.string()); }

// A log file unscrambled by logdecode.
std::string Decoded(const fs::path& file) {
  return testsupport::ShellOutput(std::string(LOGDECODE_PATH) + " '" + file.string() + "' 2>/dev/null");
}

class Installation {
 public:
  explicit Installation(const fs::path& root) : m_root(root) {
    const fs::path built = fs::path(CORVALINK_PATH).parent_path();
    fs::create_directories(Bin());
    for (const char* file : {"Corvalink", "CorvalinkMonitor", "libGantrel32.so"})
      fs::copy_file(built / file, Bin() / file);
    fs::create_directories(root / "run");
    fs::create_directories(root / "tmp");
    fs::permissions(root / "run", fs::perms::owner_all);
  }
  fs::path Bin() const { return m_root / "bin"; }
  fs::path Home() const { return m_root / "home"; }
  fs::path Record() const { return m_root / "record"; }
  fs::path Monitor() const { return m_root / "monitor"; }
  fs::path Output() const { return m_root / "out"; }

  void SetProduct(const std::string& extra) {
    appconfigtest::WriteProductConfig((Bin() / "config.data").string(), std::string(kProduct) + extra);
  }
  void SetScript(const std::string& script) { testsupport::WriteFile((m_root / "script").string(), script); }
  // The runtime folder where the single-instance claim lives; two installations that
  // share it are one user's session.
  void ShareRuntimeWith(const Installation& other) { m_runtime = other.m_root / "run"; }
  void SetDataRoot(const fs::path& root) { m_dataRoot = root; }
  // One more NAME=VALUE in the program's environment.
  void AddEnvironment(const std::string& entry) { m_environment.push_back(entry); }

  std::unique_ptr<ChildProcess> Start() const {
    std::vector<std::string> argv = {"env",
                                     "CORVALINK_HOME=" + Home().string(),
                                     "XDG_RUNTIME_DIR=" + (m_runtime.empty() ? m_root / "run" : m_runtime).string(),
                                     "TMPDIR=" + (m_root / "tmp").string(),
                                     "CORVALINK_UI_SCRIPT=" + (m_root / "script").string(),
                                     "CORVALINK_UI_RECORD=" + Record().string(),
                                     "CORVALINK_MONITOR_RECORD=" + Monitor().string(),
                                     // No sound server: the default-device watch stays off.
                                     "PULSE_SERVER=unix:" + (m_root / "no-pulse").string()};
    if (!m_dataRoot.empty()) argv.push_back("CORVALINK_DATA_ROOT=" + m_dataRoot.string());
    argv.insert(argv.end(), m_environment.begin(), m_environment.end());
    argv.push_back((Bin() / "Corvalink").string());
    return std::make_unique<ChildProcess>(argv, Output().string());
  }
  std::string Read(const fs::path& path) const { return testsupport::ReadFile(path.string()); }

 private:
  fs::path m_root;
  fs::path m_runtime;
  std::vector<std::string> m_environment;
  fs::path m_dataRoot;
};

// The crash's dump in the data folder's "Dump/", none among the logs: private, bounded,
// read back with the program's own reader, its crashed thread's stack named down to main,
// none of the secrets given.
void ExpectBoundedDump(const fs::path& dataFolder, const std::vector<std::string>& secrets) {
  std::vector<fs::path> dumps;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dataFolder, error))
    if (entry.path().extension() == ".dmp" || entry.path().extension() == ".core") dumps.push_back(entry.path());
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].parent_path().filename(), "Dump");
  EXPECT_EQ(dumps[0].extension(), ".dmp");
  EXPECT_EQ(fs::status(dumps[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_LT(fs::file_size(dumps[0]), 8u << 20);
  platform::MiniDumpView view;
  std::string why;
  ASSERT_TRUE(platform::ReadMiniDump(dumps[0].string(), &view, &why)) << why;
  EXPECT_EQ(view.signal, uint32_t(SIGSEGV));
  EXPECT_GT(view.threads.size(), 2u) << "the other threads' stacks too";
  ASSERT_FALSE(view.threads.empty());
  ASSERT_TRUE(view.threads[0].crashed);
  ASSERT_FALSE(view.threads[0].frames.empty());
  const std::string described = platform::FormatMiniDump(view);
  EXPECT_FALSE(view.threads[0].frames[0].function.empty()) << "the function the signal interrupted\n" << described;
  bool main = false;
  for (const auto& frame : view.threads[0].frames) main = main || frame.function == "main";
  EXPECT_TRUE(main) << described;
  const std::string bytes = testsupport::ReadFile(dumps[0].string());
  // In each form a text may take in memory: UTF-8, and the wide UTF-16 and UTF-32.
  const auto wide = [](const std::string& text, size_t width) {
    std::string out;
    for (char c : text) {
      out += c;
      out.append(width - 1, '\0');
    }
    return out;
  };
  for (const std::string& secret : secrets)
    for (size_t width : {1, 2, 4}) EXPECT_EQ(bytes.find(wide(secret, width)), std::string::npos) << secret << " " << width;
}

class CorvalinkProgram : public ::testing::Test {
 protected:
  // A second installation of the same user's session (it shares the runtime folder).
  std::unique_ptr<Installation> Beside(const std::string& product, const std::string& script) {
    auto second = std::make_unique<Installation>(otherDir.path());
    second->SetProduct(product);
    second->SetScript(script);
    second->ShareRuntimeWith(install);
    return second;
  }

  testsupport::TempDir dir;
  Installation install{dir.path()};
  testsupport::TempDir otherDir;
};

class CorvalinkMeeting : public CorvalinkProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(sessiontest::ServeJoin(server));
    // A front server of version 2.0 is told that the room is free again (30006).
    server.OnCommand(30000, {FakeConfReply{R"(<cmd id="30001" ver="2.0"><Result val="0"/><LocalUserID val="4001"/>)"
                                           R"(<LocalNodeID val="node-1"/></cmd>)"}});
    server.OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RealRoomID val="7801"/>)"
                                           R"(<RoomID val="801"/><RoomNodeID val="room-node"/><Token val="tok-1"/>)"
                                           R"(<Server><SrvAddr val="TCP:{self};"/><SrvName val="room"/></Server></cmd>)"}});
    install.SetProduct("");
  }
  FakeConfServer server{sessiontest::Framework()};
};

TEST_F(CorvalinkMeeting, JoinsLeavesAndEndsCleanly) {
  install.SetScript("server " + server.AddrLink() + "\njoin 801 Room-s3cret\nleave\nwait 300\nquit\n");
  auto program = install.Start();
  ASSERT_TRUE(program->Started());
  EXPECT_EQ(program->Wait(10000), 0) << install.Read(install.Output());
  const std::string record = install.Read(install.Record());
  const std::vector<std::string> calls = Lines(record);
  for (const char* call : {"front.ConnectServer 0", "front.OnStartupComplete 0", "front.leave", "front.state 2",
                           "front.Uninit", "diagnosis.Uninit", "framework.Release"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1) << call << "\n" << record;
  // Each session's commands in order; the two sessions' threads on the server do not
  // keep the order between them.
  std::vector<int32_t> front, room;
  for (const auto& command : server.Commands()) {
    if (command.commandId >= 30006) front.push_back(command.commandId);
    if (command.commandId == 6505) room.push_back(command.commandId);
  }
  EXPECT_EQ(room, std::vector<int32_t>{6505});
  EXPECT_EQ(front, (std::vector<int32_t>{30006, 30008, 30010}));
  // The room password reached the server, and no log line.
  bool sent = false;
  for (const auto& command : server.Commands()) sent = sent || command.text.find("Room-s3cret") != std::string::npos;
  EXPECT_TRUE(sent);
  const std::string logs = FilesUnder(install.Home(), Decoded);
  EXPECT_NE(logs.find("KQApp::Release"), std::string::npos) << "the logs are where the test looks";
  EXPECT_NE(logs.find("OnStartupComplete"), std::string::npos);
  EXPECT_EQ(logs.find("Room-s3cret"), std::string::npos);
  EXPECT_EQ(FilesUnder(install.Home(), Whole).find("Room-s3cret"), std::string::npos);
  EXPECT_EQ(install.Read(install.Output()).find("Room-s3cret"), std::string::npos);
}

// A crash in a meeting: the dump holds neither the room's token nor its password, nor
// what the program's environment gave it (the strings above the main thread's stack).
TEST_F(CorvalinkMeeting, ACrashInAMeetingLeavesABoundedDumpWithoutTheRoomsSecrets) {
  install.SetDataRoot(dir / "data");
  install.AddEnvironment("CORVALINK_LAUNCH_LINK=corvalink://join?room=801&password=Launch-s3cret");
  install.SetScript("server " + server.AddrLink() + "\njoin 801 Room-s3cret\nwait-file " + (dir / "go") + "\nquit\n");
  auto program = install.Start();
  ASSERT_TRUE(testsupport::WaitForFileText(install.Record().string(), "front.OnStartupComplete 0", 20000))
      << install.Read(install.Output());
  ASSERT_TRUE(program->Signal(SIGSEGV));
  EXPECT_EQ(program->Wait(30000), 128 + SIGSEGV) << install.Read(install.Output());
  fs::path data;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "data"))
    if (entry.path().filename() == "Dump") data = entry.path().parent_path();
  ASSERT_FALSE(data.empty());
  ExpectBoundedDump(data, {"tok-1", "Room-s3cret", "Launch-s3cret"});
}

// The notice thread's send of "KQNotify.AVDevice.Completed" races the end of the loop
// and Release, which joins that thread: the program still ends.
TEST_F(CorvalinkProgram, ShutdownWhileDeviceCompletionsAreSentEnds) {
  install.SetProduct("");
  std::string script = "quit\n";
  for (int i = 0; i < 200; ++i) script += "notify KQNotify.AVDevice.Completed 0\n";
  install.SetScript(script);
  auto program = install.Start();
  ASSERT_TRUE(program->Started());
  // The start may be slow on a busy machine; the end is timed from the quit.
  ASSERT_TRUE(testsupport::WaitForFileText(install.Record().string(), "front.state 2", 30000))
      << install.Read(install.Output());
  EXPECT_EQ(program->Wait(5000), 0) << install.Read(install.Output());
}

TEST_F(CorvalinkProgram, SecondInstanceInTerminalModeEndsBeforeTheFramework) {
  install.SetProduct("<TerminalType>2</TerminalType>");
  install.SetScript("wait-file " + (dir / "go") + "\nquit\n");
  auto first = install.Start();
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(testsupport::WaitForFileText(install.Record().string(), "front.Start", 10000))
      << install.Read(install.Output());

  const auto beside = Beside("<TerminalType>2</TerminalType>", "quit\n");
  const Installation& second = *beside;
  auto run = second.Start();
  EXPECT_EQ(run->Wait(10000), 34) << second.Read(second.Output());
  EXPECT_EQ(FilesUnder(second.Home(), Whole), "") << "the second instance made no log of its own";
  EXPECT_EQ(second.Read(second.Record()), "") << "nor a UI framework";

  testsupport::WriteFile((dir / "go"), "");
  EXPECT_EQ(first->Wait(15000), 0) << install.Read(install.Output());
  EXPECT_EQ(Count(install.Read(install.Monitor()), "monitor started"), 1u);
  EXPECT_EQ(second.Read(second.Monitor()), "");
}

// The shell installs the crash filter first and points it at the data folder's "Log/"
// once the folders exist; the crash command is prepared at start-up.
TEST_F(CorvalinkProgram, ACrashLeavesItsReportInTheDataFolderAndStartsTheReportProgram) {
  fs::copy_file(KQREPORT_PATH, install.Bin() / "kqreport");
  install.SetProduct(R"(<AppCustomParam><Param Name="ReportFtpPassword" Value="Ftp-s3cret"/></AppCustomParam>)");
  install.SetDataRoot(dir / "data");
  install.SetScript("wait-file " + (dir / "go") + "\nquit\n");
  const std::string reported = dir / "reported";
  setenv("KQREPORT_OUTPUT", reported.c_str(), 1);
  auto program = install.Start();
  unsetenv("KQREPORT_OUTPUT");
  ASSERT_TRUE(testsupport::WaitForFileText(install.Record().string(), "front.Start", 20000))
      << install.Read(install.Output());
  ASSERT_TRUE(program->Signal(SIGSEGV));
  EXPECT_EQ(program->Wait(90000), 128 + SIGSEGV) << install.Read(install.Output());
  EXPECT_NE(install.Read(install.Output()).find("Error: Corvalink.exe was crashed!\n"), std::string::npos);

  std::vector<fs::path> reports;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "data", error))
    if (entry.path().extension() == ".RPT") reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  // One log folder: the crash report lies beside the program's own log files.
  const fs::path logFolder = reports[0].parent_path().parent_path();
  EXPECT_EQ(logFolder.filename(), "log");
  EXPECT_EQ(reports[0].filename().string().rfind("Corvalink-", 0), 0u);
  bool programLog = false;
  for (const auto& entry : fs::directory_iterator(reports[0].parent_path()))
    programLog = programLog || (entry.path().extension() == ".log" &&
                                entry.path().filename().string().rfind("Corvalink-", 0) == 0);
  EXPECT_TRUE(programLog) << "the program's log beside its crash report";
  ExpectBoundedDump(logFolder.parent_path(), {});

  ASSERT_TRUE(testsupport::WaitForFileText(reported, "\n2\n", 10000));
  const std::string values = install.Read(reported);
  EXPECT_EQ(Count(values, "\n"), 15u) << values;
  EXPECT_EQ(values.rfind((install.Bin() / "Corvalink").string() + "\n0\nDeviceID:", 0), 0u) << values;
  EXPECT_NE(values.find("\n" + reports[0].parent_path().parent_path().string() + "\n"), std::string::npos)
      << "the log folder: " << values;
  // The password reaches the report program in a file of the user's alone, never on its
  // command line (which every process can read).
  EXPECT_EQ(values.find("Ftp-s3cret"), std::string::npos) << values;
  const std::vector<std::string> lines = Lines(values);
  ASSERT_EQ(lines.size(), 15u);
  const fs::path passwordFile = lines[7];
  EXPECT_EQ(testsupport::ReadFile(passwordFile), "Ftp-s3cret\n") << passwordFile;
  EXPECT_EQ(fs::status(passwordFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FilesUnder(dir / "data", Decoded).find("Ftp-s3cret"), std::string::npos);
}

// The report program's password file exists while the program may crash, and goes with
// a clean end: no password stays on the disk in clear.
TEST_F(CorvalinkProgram, ACleanEndRemovesTheReportPasswordFile) {
  install.SetProduct(R"(<AppCustomParam><Param Name="ReportFtpPassword" Value="Ftp-s3cret"/></AppCustomParam>)");
  install.SetScript("wait-file " + (dir / "go") + "\nquit\n");
  const auto passwordFiles = [&] {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error))
      if (entry.path().filename().string().rfind("kqreport-ftp-password", 0) == 0) found.push_back(entry.path());
    return found;
  };
  auto program = install.Start();
  std::vector<fs::path> files;
  for (int i = 0; i < 400 && files.empty(); ++i) {
    usleep(50000);
    files = passwordFiles();
  }
  ASSERT_EQ(files.size(), 1u) << install.Read(install.Output());
  EXPECT_EQ(testsupport::ReadFile(files[0]), "Ftp-s3cret\n");
  testsupport::WriteFile(dir / "go", "");
  ASSERT_EQ(program->Wait(20000), 0) << install.Read(install.Output());
  EXPECT_TRUE(passwordFiles().empty()) << files[0];
}

fs::path FindFile(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.path().filename() == name) return entry.path();
  return {};
}

// Another process holding the settings database while the program starts (sqlite3 with
// an exclusive transaction for three seconds) is waited for: the installation keeps its
// identity and the start goes on.
TEST_F(CorvalinkProgram, ASettingsDatabaseHeldBusyAtStartKeepsTheDeviceIdentity) {
  install.SetProduct("");
  install.SetScript("quit\n");
  ASSERT_EQ(install.Start()->Wait(20000), 0) << install.Read(install.Output());
  const fs::path db = FindFile(install.Home(), "LocalSettings.db");
  ASSERT_FALSE(db.empty());
  const std::string query = "sqlite3 '" + db.string() + "' \"SELECT text_value FROM settings WHERE key='App.Device.ID'\"";
  const std::string before = testsupport::ShellOutput(query);
  ASSERT_GT(before.size(), 30u) << before;

  const fs::path held = dir / "held";
  ChildProcess holder({"sh", "-c",
                       "(echo 'BEGIN EXCLUSIVE;'; echo \".shell touch '" + held.string() +
                           "'\"; sleep 3; echo 'COMMIT;') | sqlite3 '" + db.string() + "'"},
                      dir / "sqlite3.out");
  for (int i = 0; i < 500 && !fs::exists(held); ++i) usleep(10000);
  ASSERT_TRUE(fs::exists(held)) << testsupport::ReadFile(dir / "sqlite3.out");
  auto program = install.Start();
  EXPECT_EQ(program->Wait(30000), 0) << install.Read(install.Output());
  EXPECT_EQ(holder.Wait(10000), 0);
  EXPECT_EQ(testsupport::ShellOutput(query), before);
}

// A share-dongle terminal's start: the access point's name and passphrase are made and
// kept in the settings database, none of the logs shows the passphrase, and without
// dongle hardware or a WLAN service the steps fail as values and the program ends.
TEST_F(CorvalinkProgram, OnAShareDongleTerminalTheAccessPointsNameAndPassphraseAreKeptAndNeverLogged) {
  appconfigtest::WriteProductConfig((install.Bin() / "config.data").string(),
                                    "<ProductID>T-KQSD1-01</ProductID><Version>5.1.0.7</Version>"
                                    "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID>");
  install.SetScript("wait 1500\nquit\n");
  ASSERT_EQ(install.Start()->Wait(30000), 0) << install.Read(install.Output());
  const fs::path db = FindFile(install.Home(), "LocalSettings.db");
  ASSERT_FALSE(db.empty());
  const auto setting = [&](const std::string& key) {
    std::string value = testsupport::ShellOutput("sqlite3 '" + db.string() +
                                                 "' \"SELECT text_value FROM settings WHERE key='" + key + "'\"");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  };
  const std::string name = setting("Terminal.Wifi.AP.SSID");
  const std::string passphrase = setting("Terminal.Wifi.AP.Pwd");
  EXPECT_EQ(name.size(), 8u) << name;
  EXPECT_EQ(name.rfind("qvt_", 0), 0u) << name;
  ASSERT_EQ(passphrase.size(), 8u) << passphrase;
  EXPECT_EQ(passphrase.find_first_not_of("0123456789"), std::string::npos) << passphrase;
  const std::string logs = FilesUnder(install.Home(), Decoded);
  // The program's framework makes no "AVEnv" of its own (or one without dongles): no
  // device manager either way.
  EXPECT_TRUE(logs.find("ShareUSBDongleMgrImp_Init CreateComponent IAVEnv failed.") != std::string::npos ||
              logs.find("ShareUSBDongleMgrImp_Init QueryInterface IID_IAVDevManager Component failed.") !=
                  std::string::npos);
  EXPECT_NE(logs.find("OpenWifiAP, ssid=" + name + ", psd=***."), std::string::npos);
  EXPECT_NE(logs.find("kqcommon::WlanManager::OpenWifiAP(), started=0, ret=0."), std::string::npos);
  EXPECT_EQ(logs.find(passphrase), std::string::npos);
  EXPECT_EQ(install.Read(install.Output()).find(passphrase), std::string::npos);
}

TEST_F(CorvalinkProgram, OutsideTerminalModeTwoInstancesRunSideBySide) {
  install.SetProduct("");
  // Each waits for the other to have started its front frame.
  const std::string go = "wait-file " + (dir / "go") + "\nquit\n";
  install.SetScript(go);
  const auto beside = Beside("", go);
  const Installation& second = *beside;
  auto one = install.Start();
  auto two = second.Start();
  EXPECT_TRUE(testsupport::WaitForFileText(install.Record().string(), "front.Start", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(second.Record().string(), "front.Start", 20000));
  testsupport::WriteFile((dir / "go"), "");
  EXPECT_EQ(one->Wait(15000), 0) << install.Read(install.Output());
  EXPECT_EQ(two->Wait(15000), 0) << second.Read(second.Output());
  EXPECT_EQ(install.Read(install.Monitor()), "") << "no monitor outside terminal mode";
}

struct StartFailure {
  const char* name;
  const char* message;
};

class CorvalinkStartFailure : public CorvalinkProgram, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(CorvalinkStartFailure, OneMessageAndStatusOneWithoutTheLoop) {
  const std::string name = GetParam().name;
  install.SetScript(name == "ui-init" ? "init-fail\nquit\n" : "quit\n");
  if (name != "no-config") install.SetProduct("");
  if (name == "data-blocked") {
    testsupport::WriteFile(dir / "blocked", "a file where the data folder goes");
    install.SetDataRoot(dir / "blocked");
  }
  auto program = install.Start();
  ASSERT_TRUE(program->Started());
  EXPECT_EQ(program->Wait(10000), 1);
  const std::string out = install.Read(install.Output());
  EXPECT_EQ(Count(out, "Error: "), 1u) << out;
  EXPECT_NE(out.find(std::string("Error: ") + GetParam().message), std::string::npos) << out;
  EXPECT_EQ(install.Read(install.Record()).find("front."), std::string::npos) << "the loop never ran";
}

INSTANTIATE_TEST_SUITE_P(Failures, CorvalinkStartFailure,
                         ::testing::Values(StartFailure{"no-config", "Can not PreInit!!!"},
                                           StartFailure{"data-blocked", "Can not PreInit!!!"},
                                           StartFailure{"ui-init", "Can not Initialize UIFrameWork!!!"}),
                         [](const auto& failure) {
                           std::string name = failure.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace corvalinktest
