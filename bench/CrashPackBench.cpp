// Packing and uploading a 200 MB log folder as the crash upload does (minizip at the
// default level, then libcurl FTP) beside "zip -r" and "curl -T" on the same folder to
// the same vsftpd, in the same run; the same archive also through the client's FTP
// client QRTFtpUpload, its worker and main-loop hand-offs included. Prints the seconds of each step and the ratios
// peer / ours (above 1: ours is faster). Both archives are checked with unzip -t and
// both uploads byte for byte. Needs root (vsftpd with a throwaway user).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/CommandTiming.h"
#include "bench/LogFolder.h"
#include "platform/zip/FtpUpload.h"
#include "platform/zip/ZipArchive.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  std::string why;
  auto server = testsupport::FtpServer::Start(dir, &why);
  if (!server) {
    std::fprintf(stderr, "CrashPackBench: %s\n", why.c_str());
    return 1;
  }
  const std::string folder = dir / "logDoc";
  benchlogs::MakeLogs(folder, 20, 10);  // 200 MB
  double mb = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) mb += double(entry.file_size()) / 1e6;

  // Ours: minizip, then libcurl FTP.
  std::string error;
  auto start = std::chrono::steady_clock::now();
  if (!platform::ZipFolder(folder, dir / "ours.zip", platform::ZipOptions{}, &error)) {
    std::fprintf(stderr, "CrashPackBench: zip failed: %s\n", error.c_str());
    return 1;
  }
  const double oursPack = Seconds(start);
  platform::FtpAccount account{server->user(), testsupport::FtpServer::password(), true, true, "", 600000};
  start = std::chrono::steady_clock::now();
  const auto sent = platform::FtpSendFile(server->host() + "/ours/", dir / "ours.zip", account);
  const double oursSend = Seconds(start);
  if (!sent.ok) {
    std::fprintf(stderr, "CrashPackBench: upload failed: %s\n", sent.error.c_str());
    return 1;
  }

  // The client's FTP client: start on the main loop, outcome back on it.
  double clientSend = -1;
  {
    QRTFtpUploadSettings settings;
    settings.timeoutMs = 600000;
    QRTFtpUpload ftp(settings);
    ftp.setUserName(server->user());
    ftp.setUserPwd(testsupport::FtpServer::password());
    int outcome = -1;
    ftp.setFinishBlock([&outcome](bool ok) { outcome = ok ? 1 : 0; });
    start = std::chrono::steady_clock::now();
    ftp.startSendFile(server->host() + "/client/", dir / "ours.zip");
    NSRunLoop::runUntil([&outcome] { return outcome >= 0; }, 600000);
    clientSend = Seconds(start);
    if (outcome != 1) {
      std::fprintf(stderr, "CrashPackBench: QRTFtpUpload failed\n");
      return 1;
    }
  }

  // Peers: Info-ZIP's zip -r at its default level 6, then curl -T.
  const double peerPack = BestCommandSeconds("cd '" + folder + "' && zip -q -r '" + (dir / "peer.zip") + "' .", 1);
  const double peerSend = BestCommandSeconds("curl -sS --ftp-create-dirs -T '" + (dir / "peer.zip") + "' --user '" +
                                   server->user() + ":" + testsupport::FtpServer::password() + "' 'ftp://" +
                                   server->host() + "/peer/'", 1);
  if (peerPack < 0 || peerSend < 0) {
    std::fprintf(stderr, "CrashPackBench: a peer failed\n");
    return 1;
  }
  const bool archivesOk = BestCommandSeconds("unzip -tq '" + (dir / "ours.zip") + "' >/dev/null && unzip -tq '" +
                                   (dir / "peer.zip") + "' >/dev/null", 1) >= 0;
  const bool uploadsOk = BestCommandSeconds("cmp -s '" + (dir / "ours.zip") + "' '" + server->root() + "/ours/ours.zip' && cmp -s '" + (dir / "ours.zip") + "' '" +
                                  server->root() + "/client/ours.zip' && cmp -s '" +
                                  (dir / "peer.zip") + "' '" + server->root() + "/peer/peer.zip'", 1) >= 0;
  std::printf("log folder: %.1f MB\n", mb);
  std::printf("pack:   minizip %.2f s (%.1f MB)   zip -r %.2f s (%.1f MB)\n", oursPack,
              double(fs::file_size(dir / "ours.zip")) / 1e6, peerPack, double(fs::file_size(dir / "peer.zip")) / 1e6);
  std::printf("upload: libcurl %.2f s              curl -T %.2f s\n", oursSend, peerSend);
  std::printf("ratio pack (zip -r / minizip): %.2f\n", peerPack / oursPack);
  std::printf("upload: QRTFtpUpload %.2f s (worker and main-loop hand-offs)\n", clientSend);
  std::printf("ratio upload (curl -T / libcurl FTP): %.2f\n", peerSend / oursSend);
  std::printf("ratio upload (curl -T / QRTFtpUpload): %.2f (aim: 0.8 or more)\n", peerSend / clientSend);
  std::printf("archives pass unzip -t: %s; uploads arrived whole: %s\n", archivesOk ? "yes" : "NO",
              uploadsOk ? "yes" : "NO");
  return archivesOk && uploadsOk ? 0 : 1;
}
