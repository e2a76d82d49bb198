// The log report: the machine's texts (against lscpu, /proc/meminfo and uname), the
// readers of os-release and cpuinfo texts, Report.xml read back with xmllint, and the
// worker packing a log folder and uploading it into a vsftpd of the test's own, read
// back with unzip; every failure, a cancel included, ends in (1, 0).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/charset.h"
#include "platform/system_texts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"
#include "windows/client/base/ReportLogUtil.h"
#include "windows/client/base/ReportSysInfo.h"
#include "windows/client/base/ReportXml.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::ShellOutput;
using testsupport::WriteFile;

std::string Narrow(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(SystemTexts, OsReleaseValuesLoseTheirQuotesAndEscapes) {
  const std::string text =
      "NAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nID=debian\nQUOTED=\"a \\\"b\\\" \\\\c\"\nEMPTY=\n"
      "NAMEX=wrong\nBROKEN=\"unterminated\n";
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"},    {"ID", "debian"},
               {"QUOTED", "a \"b\" \\c"},       {"EMPTY", ""},          {"MISSING", ""},
               {"BROKEN", "\"unterminated"},     {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(platform::OsReleaseValue(text, c.key), c.value) << c.key;
}

TEST(SystemTexts, ColonValuesMatchTheWholeName) {
  const std::string cpuinfo =
      "processor\t: 0\nmodel name extra\t: wrong\nmodel name\t: Intel(R) Xeon(R) CPU  \nmodel name\t: second\n";
  EXPECT_EQ(platform::ColonValue(cpuinfo, "model name"), "Intel(R) Xeon(R) CPU");
  EXPECT_EQ(platform::ColonValue(cpuinfo, "processor"), "0");
  EXPECT_EQ(platform::ColonValue(cpuinfo, "flags"), "");
  EXPECT_EQ(platform::ColonValue("MemTotal:       16314204 kB\n", "MemTotal"), "16314204 kB");
}

TEST(SystemTexts, VersionNumbersAreTheDigitRunsInOrder) {
  const struct {
    const char* text;
    std::vector<uint32_t> numbers;
  } cases[] = {{"6.1.0-18-amd64", {6, 1, 0, 18}},
               {"5.15.133.1-microsoft-standard-WSL2", {5, 15, 133, 1}},
               {"12", {12}},
               {"", {}},
               {"99999999999.2", {0, 2}}};
  for (const auto& c : cases) EXPECT_EQ(platform::LeadingNumbers(c.text, 4), c.numbers) << c.text;
}

TEST(ReportSysInfo, TextsFromGivenInputs) {
  const std::string osRelease = "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12.4\"\n";
  EXPECT_EQ(kqcommon::OsInfoText(osRelease, "6.1.0-18-amd64"), L"Debian GNU/Linux Ver12.4 Build6.1.0-18-amd64");
  EXPECT_EQ(kqcommon::OsInfoText("", "6.1.0"), L"Linux Ver Build6.1.0");
  EXPECT_EQ(kqcommon::OsInfoText("", ""), L"error");
  const struct {
    const char* kernel;
    const char* osRelease;
    const wchar_t* numbers;
  } cases[] = {{"6.1.0-18-amd64", "VERSION_ID=\"12.4\"\n", L"6.1.0.18.12.4.0.0.0"},
               {"6.5", "VERSION_ID=24.04.1\n", L"6.5.0.0.24.4.1.0.0"},
               {"", "", L"0.0.0.0.0.0.0.0.0"}};
  for (const auto& c : cases) EXPECT_EQ(kqcommon::OsVersionNumbersText(c.kernel, c.osRelease), c.numbers) << c.kernel;
}

TEST(ReportSysInfo, AgreesWithTheSystemsOwnTools) {
  const std::string lscpu = ShellOutput("LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -1");
  if (!Trimmed(lscpu).empty()) {
    EXPECT_EQ(Narrow(kqcommon::GetCpuInfo()), Trimmed(lscpu));
  }

  const std::string memTotalKb = ShellOutput("sed -n 's/^MemTotal: *\\([0-9]*\\) kB/\\1/p' /proc/meminfo");
  const std::string expected = "Total Mem " + std::to_string(std::stoull(memTotalKb) / 1024) + " MB,Available Mem ";
  EXPECT_EQ(Narrow(kqcommon::GetMemInfo()).rfind(expected, 0), 0u) << Narrow(kqcommon::GetMemInfo());

  const std::string kernel = Trimmed(ShellOutput("uname -r"));
  const std::string os = Narrow(kqcommon::GetOsInfo());
  EXPECT_NE(os.find(" Build" + kernel), std::string::npos) << os;
  EXPECT_EQ(os.rfind(Trimmed(ShellOutput(". /etc/os-release && printf %s \"$NAME\"")) + " Ver", 0), 0u) << os;
  const std::string numbers = Narrow(kqcommon::GetOsVersionNumbers());
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), '.'), 8) << numbers;
  EXPECT_EQ(numbers.rfind(std::to_string(platform::LeadingNumbers(kernel, 1).at(0)) + ".", 0), 0u) << numbers;
}

TEST(ReportXml, IsWellFormedAndHoldsWhatWasGiven) {
  testsupport::TempDir dir;
  const std::wstring path = WBASELIB::Utf8ToWideString(dir / "Report.xml");
  ASSERT_TRUE(kqcommon::WriteReportXml(L"P-1", nullptr, L"1.2.3.4", L"DeviceID:d;<&>", {{6, L"manual"}, {9, L"\u4f60"}},
                                       path.c_str()));
  EXPECT_EQ(Shell("xmllint --noout " + dir / "Report.xml"), 0);
  const auto value = [&](const std::string& xpath) {
    return Trimmed(ShellOutput("xmllint --xpath '" + xpath + "' " + dir / "Report.xml"));
  };
  EXPECT_EQ(value("string(/root/productid)"), "P-1");
  EXPECT_EQ(value("count(/root/product)"), "0") << "a null text is left out";
  EXPECT_EQ(value("string(/root/runinfo)"), "DeviceID:d;<&>");
  EXPECT_EQ(value("string(/root/error/item[1]/code)") + value("string(/root/error/item[1]/text)"), "6manual");
  EXPECT_EQ(value("string(/root/error/item[2]/text)"), "\xe4\xbd\xa0");
  EXPECT_EQ(value("count(/root/error/desc)") + value("count(/root/contact)"), "11");
  EXPECT_EQ(value("string-length(/root/time)"), "24");
  EXPECT_EQ(value("string(/root/osinfo)"), Narrow(kqcommon::GetOsInfo()));
  EXPECT_EQ(value("string(/root/cpuinfo)"), Narrow(kqcommon::GetCpuInfo()));
  EXPECT_EQ(value("name(/root/*[4])") + value("name(/root/*[5])"), "meminfoproductid");
  EXPECT_EQ(value("count(/root/audiocap)") + value("count(/root/audioplay)") + value("count(/root/videocap)"), "111");
  EXPECT_EQ(fs::status(dir / "Report.xml").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_FALSE(kqcommon::WriteReportXml(nullptr, nullptr, nullptr, nullptr, {}, nullptr));
  EXPECT_FALSE(kqcommon::WriteReportXml(nullptr, nullptr, nullptr, nullptr, {}, L"/nonexistent-folder/Report.xml"));
}

TEST(ReportXml, ListsTheGivenDevices) {
  kqcommon::ReportDevices devices;
  devices.audioCapture = {L"Mic A", L"Mic B"};
  devices.audioPlay = {L"Speaker"};
  devices.videoCapture = {L"Cam"};
  const std::string text = kqcommon::ReportXmlText(nullptr, nullptr, nullptr, nullptr, {}, devices);
  EXPECT_NE(text.find("<audiocap>\n        <device>Mic A</device>\n        <device>Mic B</device>\n    </audiocap>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<audioplay>\n        <device>Speaker</device>"), std::string::npos);
  EXPECT_NE(text.find("<videocap>\n        <device>Cam</device>"), std::string::npos);
}

// Room and user names come from the server and device names from the devices: a
// character XML cannot carry must not make the whole report unreadable.
TEST(ReportXml, StaysWellFormedWhateverTheOutsideTextsHold) {
  testsupport::TempDir dir;
  const struct {
    const wchar_t* text;
    const char* read;
  } cases[] = {{L"Room\x01Name", "Room\xef\xbf\xbdName"},
               {L"\x1b[31mred", "\xef\xbf\xbd[31mred"},
               {L"a\xd800" L"b", "a\xef\xbf\xbd" "b"},
               {L"tab\tand line\nkept", "tab\tand line\nkept"},
               {L"\u4f60\U0001F600", "\xe4\xbd\xa0\xf0\x9f\x98\x80"}};
  for (const auto& c : cases) {
    kqcommon::ReportDevices devices;
    devices.videoCapture = {c.text};
    testsupport::WriteFile(dir / "Report.xml",
                           kqcommon::ReportXmlText(nullptr, nullptr, nullptr, c.text, {{6, c.text}}, devices));
    const std::string file = dir / "Report.xml";
    ASSERT_EQ(Shell("xmllint --noout '" + file + "' 2>/dev/null"), 0) << Narrow(c.text);
    for (const char* xpath : {"/root/runinfo", "/root/videocap/device", "/root/error/item/text"})
      EXPECT_EQ(ShellOutput("xmllint --xpath 'string(" + std::string(xpath) + ")' '" + file + "'"),
                std::string(c.read) + "\n")
          << xpath;
  }
}

TEST(ReportRemoteFolder, KindFolderAndSlashes) {
  const struct {
    uint32_t kind;
    const char* folder;
    const char* sub;
    const char* remote;
  } cases[] = {{6, "client/Linux", "2026-12-18", "client/Linux/manual/2026-12-18/"},
               {6, "client/Linux/", "2026-12-18", "client/Linux/manual/2026-12-18/"},
               {2, "a", "", "a/crash/"},
               {3, "a", "d", "a/deadlock/d/"},
               {4, "a", "d", "a/d/"},
               {7, "a", "d", "a/onlineservice/d/"},
               {1, "", "d", "/manual/d/"}};
  for (const auto& c : cases)
    EXPECT_EQ(kqcommon::ReportLogUtil::RemoteFolder(c.kind, c.folder, c.sub), c.remote) << c.folder << " " << c.kind;
}

// What the worker posts, in order (mode 2, from its thread).
class ProgressLog {
 public:
  kqcommon::ReportProgressTarget Target() {
    kqcommon::ReportProgressTarget target;
    target.mode = 2;
    target.message = 6030;
    target.post = [this](uint32_t message, uintptr_t w, intptr_t l) {
      std::lock_guard<std::mutex> hold(m_lock);
      m_seen.push_back({message, w, l});
      m_changed.notify_all();
    };
    return target;
  }
  // The final (wParam, lParam) once one arrived within the bound; wParam 0 when none.
  std::pair<uintptr_t, intptr_t> WaitForEnd(std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, bound, [&] { return !m_seen.empty() && m_seen.back().w != 0; });
    if (m_seen.empty() || m_seen.back().w == 0) return {0, 0};
    return {m_seen.back().w, m_seen.back().l};
  }
  // Waits for a sending progress value (above 50).
  bool WaitForSending(std::chrono::seconds bound) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, bound, [&] {
      for (const Seen& s : m_seen)
        if (s.w == 0 && s.l > 50) return true;
      return false;
    });
  }
  std::vector<intptr_t> Values() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<intptr_t> values;
    for (const Seen& s : m_seen) {
      EXPECT_EQ(s.message, 6030u);
      values.push_back(s.w == 0 ? s.l : -intptr_t(s.w));
    }
    return values;
  }

 private:
  struct Seen {
    uint32_t message;
    uintptr_t w;
    intptr_t l;
  };
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Seen> m_seen;
};

// A worker whose work folder cannot be made ends at once, and its end sets the event of
// a mode 1 target: the one thing that waiter can learn.
TEST(ReportProgressEvent, AFailedPackSetsTheEventOnce) {
  testsupport::TempDir dir;
  WriteFile(dir / "plain-file", "x");
  WBASELIB::WSemaphore event(0, 1);
  kqcommon::ReportProgressTarget target;
  target.mode = 1;
  target.event = &event;
  kqcommon::ReportLogUtil worker;
  worker.SetTempRoot(dir / "plain-file/work");
  worker.AddFile(WBASELIB::Utf8ToWideString(dir / "plain-file").c_str());
  worker.Setup(L"127.0.0.1", 21, L"u", L"p", L"reports", L"{ID}", L"2026-12-18", L"r.zip", std::move(target));
  worker.SetCancel(false);
  ASSERT_TRUE(worker.StartThread());
  EXPECT_EQ(event.Wait(20000), 0);
  EXPECT_EQ(worker.Result(), kqcommon::kReportUploadFailed);
  worker.StopThread();
  EXPECT_NE(event.Wait(0), 0) << "nothing but the end was signalled";
}

class ReportUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // TLS with the server's own certificate trusted: the worker's default path.
    m_server = testsupport::FtpServer::Start(m_serverDir, &why, true, RateLimit());
    if (!m_server) GTEST_SKIP() << why;
    m_worker.SetCaFile(m_server->certificate());
    m_worker.SetTempRoot(m_dir / "temp");
    m_worker.SetTimeoutMs(15000);
    fs::create_directories(m_dir / "log/day");
  }
  void TearDown() override {
    m_worker.SetCancel(true);
    m_worker.StopThread();
  }
  virtual uint64_t RateLimit() const { return 0; }

  void Setup(const std::wstring& password, const std::wstring& remoteFolder = L"reports/Linux") {
    m_worker.Setup(L"127.0.0.1", m_server->port(), WBASELIB::Utf8ToWideString(m_server->user()).c_str(),
                   password.c_str(), remoteFolder.c_str(), L"{REPORT-ID}", L"2026-12-18", L"report-1.zip",
                   m_progress.Target());
  }
  std::wstring Password() const { return WBASELIB::Utf8ToWideString(m_server->password()); }
  void Add(const std::string& path) { m_worker.AddFile(WBASELIB::Utf8ToWideString(path).c_str()); }
  std::pair<uintptr_t, intptr_t> Run() {
    m_worker.SetCancel(false);
    EXPECT_TRUE(m_worker.StartThread());
    return m_progress.WaitForEnd();
  }
  std::string Landed() const { return m_server->root() + "/reports/Linux/manual/2026-12-18/report-1.zip"; }

  testsupport::TempDir m_serverDir;
  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::FtpServer> m_server;
  ProgressLog m_progress;
  kqcommon::ReportLogUtil m_worker;
};

void SetTime(const std::string& path, const char* stamp) {
  ASSERT_EQ(Shell(std::string("touch -h -d '") + stamp + "' '" + path + "'"), 0);
}

TEST_F(ReportUpload, PacksTheLogFolderAndReportIntoTheKindsFolder) {
  WriteFile(m_dir / "log/a.log", std::string(200000, 'a'));
  WriteFile(m_dir / "log/day/b.log", "second day");
  WriteFile(m_dir / "log/.hidden", "not collected");
  WriteFile(m_dir / "outside.txt", "outside the collected folders");
  fs::create_symlink(m_dir / "outside.txt", m_dir / "log/link.log");
  fs::create_directory_symlink(m_dir.path(), m_dir / "log/up");
  SetTime(m_dir / "log/a.log", "2026-03-04 05:06:08");
  SetTime(m_dir / "log/day/b.log", "2025-11-12 13:14:16");
  const std::wstring xml = WBASELIB::Utf8ToWideString(m_dir / "Report.xml");
  ASSERT_TRUE(kqcommon::WriteReportXml(L"P", L"Corvalink", L"1.0", L"header", {{6, L"manual"}}, xml.c_str()));
  Add(m_dir / "Report.xml");
  Add(m_dir / "missing.log");
  Add(m_dir / "log/");
  Setup(Password());
  EXPECT_EQ(m_worker.Kind(), 6u);

  const auto end = Run();
  EXPECT_EQ(end.first, kqcommon::kReportUploadDone);
  const std::vector<intptr_t> values = m_progress.Values();
  ASSERT_GE(values.size(), 3u);
  EXPECT_EQ(values[0], 25);
  EXPECT_EQ(values[1], 50);
  EXPECT_EQ(values.back(), -2);
  // 100 only once the server confirmed the archive, right before the end.
  EXPECT_EQ(values[values.size() - 2], 100);
  for (size_t i = 2; i + 2 < values.size(); ++i) EXPECT_TRUE(values[i] > 50 && values[i] < 100) << values[i];

  ASSERT_TRUE(fs::exists(Landed()));
  EXPECT_EQ(Shell("unzip -tq '" + Landed() + "' >/dev/null"), 0);
  const std::string names = ShellOutput("unzip -Z1 '" + Landed() + "' | sort");
  // Relative names only; no hidden file, no link, nothing from outside the folder.
  EXPECT_EQ(names, "Report.xml\nlog/a.log\nlog/day/b.log\n");
  EXPECT_EQ(ShellOutput("unzip -p '" + Landed() + "' log/day/b.log"), "second day");
  EXPECT_EQ(ShellOutput("unzip -p '" + Landed() + "' Report.xml | xmllint --noout - && echo ok"), "ok\n");
  EXPECT_EQ(ShellOutput("unzip -p '" + Landed() + "' Report.xml | xmllint --xpath 'string(/root/error/item/text)' -"),
            "manual\n");
  const std::string times = ShellOutput("zipinfo -T '" + Landed() + "' log/a.log log/day/b.log");
  EXPECT_NE(times.find("20260304.050608"), std::string::npos) << times;
  EXPECT_NE(times.find("20251112.131416"), std::string::npos) << times;
  EXPECT_EQ(ShellOutput("zipinfo -v '" + Landed() + "' log/a.log | sed -n 's/.*sub-type (deflation): *//p'"),
            "maximum\n")
      << "deflate level 9";
  EXPECT_FALSE(fs::exists(m_dir / "temp/report-1.zip")) << "the local archive is deleted";
}

TEST_F(ReportUpload, AnEmptyCollectionIsStillUploaded) {
  Add(m_dir / "missing.log");
  Setup(Password(), L"reports/Linux/");
  EXPECT_EQ(Run().first, kqcommon::kReportUploadDone);
  EXPECT_TRUE(fs::exists(Landed()));
}

TEST_F(ReportUpload, AWrongPasswordFails) {
  WriteFile(m_dir / "log/a.log", "a");
  Add(m_dir / "log");
  Setup(L"not-the-password");
  EXPECT_EQ(Run(), std::make_pair(kqcommon::kReportUploadFailed, intptr_t(0)));
  EXPECT_FALSE(fs::exists(Landed()));
}

TEST_F(ReportUpload, AServerStoppedBeforeTheUploadFails) {
  WriteFile(m_dir / "log/a.log", "a");
  Add(m_dir / "log");
  Setup(Password());
  m_server.reset();
  EXPECT_EQ(Run(), std::make_pair(kqcommon::kReportUploadFailed, intptr_t(0)));
}

// Mode 1: the worker sets an event at each step and at its end; the waiter learns no
// value, only that the worker moved on.
TEST_F(ReportUpload, AnEventTargetIsSetUntilTheWorkerHasEnded) {
  WriteFile(m_dir / "log/a.log", "a");
  Add(m_dir / "log");
  WBASELIB::WSemaphore event(0, 1);
  kqcommon::ReportProgressTarget target;
  target.mode = 1;
  target.event = &event;
  m_worker.Setup(L"127.0.0.1", m_server->port(), WBASELIB::Utf8ToWideString(m_server->user()).c_str(),
                 Password().c_str(), L"reports/Linux", L"{REPORT-ID}", L"2026-12-18", L"report-1.zip",
                 std::move(target));
  m_worker.SetCancel(false);
  ASSERT_TRUE(m_worker.StartThread());
  int sets = 0;
  while (m_worker.Result() == 0 && event.Wait(30000) == 0) ++sets;
  EXPECT_GE(sets, 1);
  EXPECT_EQ(m_worker.Result(), kqcommon::kReportUploadDone);
  EXPECT_TRUE(fs::exists(Landed()));
}

// A slow line, so that a cancel reaches the transfer while it runs.
class ReportUploadSlow : public ReportUpload {
 protected:
  uint64_t RateLimit() const override { return 1u << 20; }

  // A report of one log of `bytes` random bytes, sending once this returns.
  void StartSendingALog(size_t bytes) {
    ASSERT_EQ(Shell("head -c " + std::to_string(bytes) + " /dev/urandom > '" + m_dir / "log/big.log" + "'"), 0);
    Add(m_dir / "log");
    Setup(Password());
    m_worker.SetTimeoutMs(5000);
    m_worker.SetCancel(false);
    ASSERT_TRUE(m_worker.StartThread());
    ASSERT_TRUE(m_progress.WaitForSending(std::chrono::seconds(60)));
  }
};

TEST_F(ReportUploadSlow, ACancelDuringTheTransferIsAFailure) {
  ASSERT_EQ(Shell("head -c 20971520 /dev/urandom > '" + m_dir / "log/big.log" + "'"), 0);
  Add(m_dir / "log");
  Setup(Password());
  m_worker.SetCancel(false);
  ASSERT_TRUE(m_worker.StartThread());
  ASSERT_TRUE(m_progress.WaitForSending(std::chrono::seconds(60)));
  m_worker.SetCancel(true);
  EXPECT_EQ(m_progress.WaitForEnd(), std::make_pair(kqcommon::kReportUploadFailed, intptr_t(0)));
  EXPECT_FALSE(fs::exists(m_dir / "temp/report-1.zip"));
  EXPECT_TRUE(fs::is_directory(fs::path(Landed()).parent_path())) << "the transfer had begun";
  EXPECT_FALSE(fs::exists(Landed())) << "what reached the server of a cancelled report is removed";
  for (intptr_t value : m_progress.Values()) EXPECT_LT(value, 100);
}

// Bytes handed to the connection are not bytes the server kept: a server that goes away
// mid-transfer ends the report as a failure, and the progress never showed it done.
TEST_F(ReportUploadSlow, AServerStoppedMidTransferFailsAndNeverShowsAHundred) {
  ASSERT_NO_FATAL_FAILURE(StartSendingALog(3145728));
  m_server->Stop();
  EXPECT_EQ(m_progress.WaitForEnd(), std::make_pair(kqcommon::kReportUploadFailed, intptr_t(0)));
  for (intptr_t value : m_progress.Values()) EXPECT_LT(value, 100);
}

}  // namespace

namespace {

// The server's throwaway account goes with it even while a client still holds a session
// (a later server of the same test process makes the same account again).
TEST(ReportFtpServer, LeavesNoAccountBehindWithASessionOpen) {
  testsupport::TempDir serverDir, dir;
  std::string why;
  auto server = testsupport::FtpServer::Start(serverDir, &why, false, 64 << 10);
  if (!server) GTEST_SKIP() << why;
  const std::string user = server->user();
  ASSERT_EQ(Shell("head -c 10485760 /dev/zero > '" + dir / "big" + "'"), 0);
  testsupport::ChildProcess upload({"curl", "-s", "-T", dir / "big", "--user", user + ":" + server->password(),
                                    "ftp://" + server->host() + "/big"},
                                   dir / "curl.out");
  ASSERT_TRUE(upload.Started());
  // Logged in and sending: the file has begun to arrive.
  for (int i = 0; i < 1000 && !fs::exists(server->root() + "/big"); ++i) upload.Wait(10);
  ASSERT_TRUE(fs::exists(server->root() + "/big"));
  server.reset();
  EXPECT_NE(Shell("getent passwd " + user + " >/dev/null"), 0) << user;
}

}  // namespace

namespace {

// Every byte handed to the connection (the kernel's buffers take the whole archive long
// before the slow server has it) is still not an archive the server kept: a server that
// goes away then ends the report as a failure that never showed 100.
TEST_F(ReportUploadSlow, AllBytesSentButUnconfirmedNeverShowAHundred) {
  ASSERT_NO_FATAL_FAILURE(StartSendingALog(1572864));
  const auto highest = [&] {
    intptr_t top = 0;
    for (intptr_t value : m_progress.Values()) top = std::max(top, value);
    return top;
  };
  for (int i = 0; i < 300 && highest() < 99; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(highest(), 99) << "the whole archive was handed to the connection";
  m_server->Stop();
  EXPECT_EQ(m_progress.WaitForEnd(), std::make_pair(kqcommon::kReportUploadFailed, intptr_t(0)));
  for (intptr_t value : m_progress.Values()) EXPECT_LT(value, 100);
}

}  // namespace
