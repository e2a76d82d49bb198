// Room file transfer through "FileMP2" against the transfer-server fixture on loopback:
// upload and download of one large file (500 MB; FILE_BENCH_MB sets another size) and
// of a folder of 2,000 files of 10 KiB, beside socat copying the same bytes over one
// loopback TCP connection in the same run. Prints MB/s of each and the ratios
// transfer / socat (1 = as fast as one plain connection). Every copy is checked.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "filetransfer/FileMPModule.h"
#include "filetransfer/IFileMP2.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeTransferServer.h"

namespace {

// The server fixture and both Start calls get this same id, so it must stay one shared constant.
constexpr uint16_t kBenchApp = 65;
// Must reach FrameSetStartupModules before the framework starts, because main then creates FileMP2
// by its class id.
constexpr ModuleFillEntry kBenchModules[] = {&filetransfer::FileMPFillModuleTable};

// Carries the outcome of one transfer from the notification callback to the waiting caller. An
// `end` of 0 means still running, so the wait relies on both end events being nonzero.
struct EndBox {
  std::mutex mutex;
  std::condition_variable changed;
  uint32_t end = 0;
};

// `user` is the address of the EndBox that Transfer stored in nUserData. Events other than
// finished and failed leave the box untouched, so progress reports do not wake the waiter.
int OnEvent(uint32_t, uint64_t event, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  auto* box = reinterpret_cast<EndBox*>(user);
  if (event != FILEMP_EVENT_FINISHED && event != FILEMP_EVENT_FAILED) return 1;
  {
    // Storing under the mutex keeps the event from slipping in between the waiter's check of `end`
    // and its going to sleep, which would lose the wake-up.
    std::lock_guard<std::mutex> hold(box->mutex);
    box->end = uint32_t(event);
  }
  box->changed.notify_all();
  return 1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const std::string& command) { return std::system(command.c_str()); }

// A single file gives its own size, a folder the sum of the regular files at any depth;
// directories add nothing. The 2,000 files of 10,240 bytes give 20,480,000, which main prints as
// 20.5 MB.
uint64_t BytesUnder(const std::string& path) {
  uint64_t total = 0;
  if (std::filesystem::is_regular_file(path)) return std::filesystem::file_size(path);
  for (const auto& e : std::filesystem::recursive_directory_iterator(path))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// Borrows the file component and the server, which must outlive it; main makes one Bench per
// input, after that input's server.
class Bench {
 public:
  Bench(IFileMP2* mp, testsupport::FakeTransferServer* server, std::string dir)
      : m_mp(mp), m_server(server), m_dir(std::move(dir)) {}

  // Seconds of one transfer until it finished, negative when it failed.
  double Transfer(bool send, const std::string& path) {
    // The callback writes to this local through a raw pointer, so the box has to stay in scope
    // until StopFile has been called.
    EndBox box;
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &OnEvent;
    notify.nMessage = 201;
    notify.nUserData = reinterpret_cast<uint64_t>(&box);
    // The last byte counts the runs of this Bench: the upload gets 1 and the download 2, so the
    // two do not share an id.
    GUID guid = {0x51515151, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, uint8_t(++m_runs)}};
    // Widens byte by byte, which is right for ASCII paths such as the ones main builds under /tmp.
    const std::wstring wide(path.begin(), path.end());
    const std::string link = m_server->AddrLink();
    // The clock starts before the Start call, so connecting and any handshake count as transfer
    // time, while building the link does not.
    const auto start = std::chrono::steady_clock::now();
    const uint32_t id =
        send ? m_mp->StartSendFile(&guid, 1, 0, kBenchApp, link.c_str(), 0, wide.c_str(), nullptr, nullptr, &notify)
             : m_mp->StartRecvFile(&guid, 1, 0, kBenchApp, link.c_str(), wide.c_str(), nullptr, 0, nullptr, &notify);
    // An id of 0 means nothing was started, so waiting for an end event would just run into the
    // time limit.
    if (id == 0) return -1;
    std::unique_lock<std::mutex> hold(box.mutex);
    // The predicate is checked before sleeping, so an event that came before this line is still
    // seen. After ten minutes without one, `end` stays 0 and the result is -1, the same as for a
    // failed transfer.
    box.changed.wait_for(hold, std::chrono::minutes(10), [&] { return box.end != 0; });
    const double seconds = Seconds(start);
    const uint32_t end = box.end;
    // The lock is given up before StopFile, so a callback that needs the mutex at that moment
    // cannot block against this thread.
    hold.unlock();
    m_mp->StopFile(id);
    return end == FILEMP_EVENT_FINISHED ? seconds : -1;
  }

  // socat moving the file (or a tar stream of the folder) over one loopback connection.
  double Socat(const std::string& path, bool folder) {
    const std::string out = m_dir + "/socat.out";
    // Picks a port from 20000 to 39999.
    const std::string port = std::to_string(20000 + (std::rand() % 20000));
    // The listener runs in the background, and the pause gives it time to bind before the sender
    // connects. The paths are in single quotes because the whole script sits inside the double
    // quotes of bash -c.
    const std::string listen = "socat -u TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr OPEN:'" + out +
                               "',creat,trunc & sleep 0.3; ";
    // A folder travels as one tar stream, and the receiver stores that stream as a single file
    // without unpacking it, so socat's side does not pay for creating 2,000 files.
    const std::string source = folder ? "tar -C '" + path + "' -cf - . | socat -u - TCP:127.0.0.1:" + port
                                      : "socat -u OPEN:'" + path + "' TCP:127.0.0.1:" + port;
    const auto start = std::chrono::steady_clock::now();
    // The final wait keeps the shell alive until the background listener has written its output
    // and exited; without it the clock would stop when the sender is done.
    if (Run("bash -c \"" + listen + source + "; wait\"") != 0) return -1;
    // Takes the fixed pause for the listener back off.
    return Seconds(start) - 0.3;
  }

 private:
  IFileMP2* m_mp;
  testsupport::FakeTransferServer* m_server;
  std::string m_dir;
  int m_runs = 0;
};

// A time of zero or less marks a failed run and is reported before it could be used as a divisor.
// Otherwise, 500 MB moved in 2 s against socat's 1 s prints 250 MB/s, 500 MB/s and a ratio of
// 0.50.
void Line(const char* what, double mb, double transfer, double socat) {
  if (transfer <= 0 || socat <= 0) {
    std::printf("%-26s FAILED (transfer %.2f s, socat %.2f s)\n", what, transfer, socat);
    return;
  }
  std::printf("%-26s %8.1f MB/s   socat %8.1f MB/s   ratio %.2f\n", what, mb / transfer, mb / socat,
              (mb / transfer) / (mb / socat));
}

}  // namespace

int main() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // string literal.
  char folder[] = "/tmp/filetransferbench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  // Set before the framework starts, so that whatever reads it during start-up already sees the
  // temporary home.
  setenv("CORVALINK_HOME", (dir + "/home").c_str(), 1);
  std::filesystem::create_directories(dir + "/home/Documents");
  const char* sizeText = std::getenv("FILE_BENCH_MB");
  const int bigMb = sizeText ? std::atoi(sizeText) : 500;
  // head's M suffix is 1,048,576 bytes while the rates use 1e6, so the default 500 is printed as
  // 524.3 MB. Random bytes keep compression from making either side look faster. The small files'
  // target is in double quotes so that the shell expands $i.
  if (Run("mkdir -p '" + dir + "/big' '" + dir + "/many' '" + dir + "/server' && head -c " +
          std::to_string(bigMb) + "M /dev/urandom > '" + dir + "/big/big.bin' && for i in $(seq 1 2000); do head -c "
          "10240 /dev/urandom > \"" + dir + "/many/f$i\"; done") != 0)
    return 1;

  FrameSetStartupModules(kBenchModules);
  const std::wstring work(dir.begin(), dir.end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", (work + L"/work").c_str(), &factory))) return 1;
  IUnknown* sessions = nullptr;
  IFileMP2* mp = nullptr;
  // The order matters: the session manager is fetched first because Initialize takes it, and the
  // || chain stops at the first step that fails.
  if (FAILED(factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&sessions))) ||
      FAILED(factory->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr, reinterpret_cast<void**>(&mp))) ||
      FAILED(mp->Initialize(sessions)))
    return 1;
  int rc = 0;
  const struct {
    const char* name;
    std::string source;
    bool folder;
  } inputs[] = {{"one large file", dir + "/big", false}, {"2000 files of 10 KiB", dir + "/many", true}};
  for (const auto& input : inputs) {
    // A server of its own per input: it offers only that input's files for download.
    testsupport::FakeTransferServer server(factory, kBenchApp, SESSION_SECURITY_NONE);
    if (server.Listen() == 0) return 1;
    // Clears the previous input's copies, which would otherwise show up as extra files in diff -r
    // and be offered for download again.
    Run("rm -rf '" + dir + "/server' '" + dir + "/down' && mkdir -p '" + dir + "/server'");
    server.SetUploadFolder(dir + "/server");
    Bench bench(mp, &server, dir);
    const double mb = double(BytesUnder(input.source)) / 1e6;
    const double up = bench.Transfer(true, input.source);
    // diff -r exits with 0 only when both trees hold the same names and contents, so a missing or
    // an extra file fails the check too.
    const bool upOk = Run("diff -r '" + input.source + "' '" + dir + "/server' >/dev/null") == 0;
    // The download serves the files that the upload just left on the server, so it depends on the
    // upload having worked. Names are given relative to the server folder, which lets the
    // downloaded tree be compared with the source directly.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "/server"))
      if (e.is_regular_file())
        server.AddDownload(
            {std::filesystem::relative(e.path(), dir + "/server").string(), e.path().string(), false, false});
    const double down = bench.Transfer(false, dir + "/down");
    const bool downOk = Run("diff -r '" + input.source + "' '" + dir + "/down' >/dev/null") == 0;
    const double socat = bench.Socat(input.folder ? input.source : input.source + "/big.bin", input.folder);
    std::printf("%s: %.1f MB%s\n", input.name, mb, upOk && downOk ? "" : "  (COPY DIFFERS)");
    Line("  upload", mb, up, socat);
    Line("  download", mb, down, socat);
    // The exit code covers the transfers and their copies; a failed socat run shows up in the
    // printed lines instead.
    if (!upOk || !downOk || up <= 0 || down <= 0) rc = 1;
  }
  // The interfaces are released in the reverse order of getting them, and before the framework
  // they came from is unloaded.
  mp->Release();
  sessions->Release();
  factory->Release();
  UnloadFrameWork();
  Run("rm -rf '" + dir + "'");
  return rc;
}
