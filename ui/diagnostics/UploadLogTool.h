#pragma once
// The log and crash report upload: "Report.xml", the daily logs and the crash files in
// "logDoc", zipped, sent into a day folder on the report servers one after another until
// one takes it, and for a private server a product-log notice to the front server.
//
// Public-cloud sign-in: one built-in server, "ftp://<host>/mac/manual" with the account
// of the settings (host and user have no default; without them the upload fails).
// Private server: the addresses the front services handed over, each under
// "<url>/client/report".
//
// Every upload ends in exactly one call of its handler (true: the first server that took
// it, and the notice's reply for a private server; false: the last failure, no list, an
// empty one, a failed zip, no public server, a notice unanswered within its time-out,
// which is then cancelled), unless signing out removed the handler.
//
// Threads: main thread only; the FTP client answers there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/support/DiagnosticsServices.h"

struct UploadLogToolSettings {
  std::string publicHost;                   // "host[:port]"; CrashReportFtpHost
  std::string publicUser;                   // CrashReportFtpUser
  std::string publicPassword = "quillbarrow";  // CrashReportFtpPassword when set
  std::string documents;                    // the data folder; platform::DocumentsDir when empty
  uint32_t noticeTimeoutMs = 30000;         // a product-log notice unanswered this long fails
  static UploadLogToolSettings FromBuildSettings();
};

class UploadLogTool final : public IUploadLogTool {
 public:
  explicit UploadLogTool(UploadLogToolSettings settings);

  void removeLocalReportZipFile() override;
  void setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) override;
  void uploadLogWithCallback(std::function<void(bool)> callback) override;
  void setCallback(std::function<void(bool)> callback) override;
  void setStop(bool stop) override;
  bool isStop() const { return m_stop; }

  // None without a public host and user.
  std::optional<ServerAddresses> makePublicServerAddresses() const;
  // The archive's path in "logDoc"; none when zipping failed.
  std::optional<std::string> createReportZipWithDate(double date);
  std::vector<std::string> crashDir() const;

 private:
  struct Upload;
  std::string documents() const;
  void tryServer(const std::shared_ptr<Upload>& upload);
  void ftpUpload(const std::shared_ptr<Upload>& upload, const std::string& url, const std::string& user,
                 const std::string& password);
  void notifyServer(const std::shared_ptr<Upload>& upload);
  void finish(const std::shared_ptr<Upload>& upload, bool ok);

  const UploadLogToolSettings m_settings;
  bool m_stop = false;
  std::optional<std::vector<ServerAddresses>> m_addresses;
  std::function<void(bool)> m_callback;
  uint64_t m_uploads = 0;  // the running upload's number; an older one ends silently
  // Lives as long as this: replies and time-outs that come later find it gone.
  const std::shared_ptr<char> m_alive = std::make_shared<char>();
};
