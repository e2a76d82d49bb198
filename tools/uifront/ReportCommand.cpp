#include "tools/uifront/ReportCommand.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/paths.h"
#include "ui/app/report/JwXmlCreate.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/diagnostics/report/XMLDataSource.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace {

constexpr uint32_t kTransferWaitMs = 15 * 60 * 1000;

int ReportUsage() {
  std::fprintf(stderr,
               "usage: uifront report [--data DIR] [--manual]\n"
               "       uifront ftp (mkdir URL FOLDER | put URL FILE) --user U --password-file FILE [--ca FILE] [--tls]\n");
  return 2;
}

std::string ReadAll(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *ok = static_cast<bool>(in) || in.eof();
  return text.str();
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int ReportCommand(int argc, char** argv) {
  std::string data;
  bool manual = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else if (std::strcmp(argv[i], "--manual") == 0) manual = true;
    else return ReportUsage();
  }
  data = WithSlash(data.empty() ? platform::DocumentsDir() : data);
  DiagnosticsServices::setReportDataSourceMaker([] { return std::make_unique<XMLDataSource>(); });
  JwXmlCreate::createXml(data, std::nullopt, std::nullopt, manual);
  DiagnosticsServices::setReportDataSourceMaker(nullptr);
  bool ok = false;
  const std::string text = ReadAll(data + "Report.xml", &ok);
  if (!ok || text.empty()) {
    std::fprintf(stderr, "uifront report: no %sReport.xml was written\n", data.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int FtpCommand(int argc, char** argv) {
  if (argc < 5) return ReportUsage();
  const std::string operation = argv[2], url = argv[3], what = argv[4];
  if (operation != "mkdir" && operation != "put") return ReportUsage();
  std::string user, passwordFile;
  QRTFtpUploadSettings settings;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) user = argv[++i];
    else if (std::strcmp(argv[i], "--password-file") == 0 && i + 1 < argc) passwordFile = argv[++i];
    else if (std::strcmp(argv[i], "--ca") == 0 && i + 1 < argc) settings.caFile = argv[++i];
    else if (std::strcmp(argv[i], "--tls") == 0) settings.tlsRequired = true;
    else return ReportUsage();
  }
  if (user.empty() || passwordFile.empty()) return ReportUsage();
  bool read = false;
  std::string password = ReadAll(passwordFile, &read);
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  if (!read || password.empty()) {
    std::fprintf(stderr, "uifront ftp: cannot read the password file\n");
    return 1;
  }
  SetUiLogCallback([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  std::optional<bool> outcome;
  {
    QRTFtpUpload ftp(settings);
    ftp.setUserName(user);
    ftp.setUserPwd(password);
    ftp.setFinishBlock([&](bool ok) { outcome = ok; });
    if (operation == "mkdir") ftp.startCreateDir(url, what);
    else ftp.startSendFile(url, what);
    NSRunLoop::runUntil([&] { return outcome.has_value(); }, kTransferWaitMs);
  }
  SetUiLogCallback(nullptr);
  std::printf("%s\n", outcome.value_or(false) ? "ok" : "failed");
  return outcome.value_or(false) ? 0 : 1;
}
