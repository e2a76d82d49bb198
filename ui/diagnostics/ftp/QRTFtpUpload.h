#pragma once
// The client's FTP client: creates a folder on a server, or sends a file into a folder,
// one transfer at a time on a worker thread of its own, over platform/zip's FTP calls
// (the file streams through a bounded buffer). TLS is tried first and verified; the
// settings may demand it. A start while a transfer runs waits its turn.
//
// Each start takes the account and the finish handler that its calling thread set last,
// so a background task and the main thread keep their own; both stay set after a
// transfer. The handler runs once per start, on the main loop: false at once for a start
// that cannot begin (no FTP URL, a missing file). Status texts are logged, never the
// password.
//
// Threads: any thread may call; the destructor drops transfers not yet begun, stops the
// running one (its handler hears false), and must not run on the worker.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ui/foundation/support/DiagnosticsServices.h"

struct QRTFtpUploadSettings {
  bool tlsRequired = false;  // refuse a server that does not offer TLS
  std::string caFile;        // certificates trusted instead of the system's, when set
  long timeoutMs = 60000;    // connect, each reply, and a transfer that stops moving
};

class QRTFtpUpload final : public IFtpUpload {
 public:
  explicit QRTFtpUpload(QRTFtpUploadSettings settings = {});
  ~QRTFtpUpload() override;
  QRTFtpUpload(const QRTFtpUpload&) = delete;
  QRTFtpUpload& operator=(const QRTFtpUpload&) = delete;

  void setUserName(const std::string& name) override;
  void setUserPwd(const std::string& password) override;
  void startCreateDir(const std::string& baseUrl, const std::string& folder) override;
  void startSendFile(const std::string& folderUrl, const std::string& localPath) override;
  void setFinishBlock(std::function<void(bool)> finish) override;

 private:
  struct Transfer {
    bool isDir = false;
    std::string url;        // the folder's FTP URL, ending "/"
    std::string localPath;  // the file to send; empty for a folder
    std::string user, password;
    std::function<void(bool)> finish;
  };
  struct Account {
    std::string user, password;
    std::function<void(bool)> finish;
  };
  void enqueue(Transfer transfer);
  void run();
  bool perform(const Transfer& transfer);
  void stopSendWithStatus(const Transfer& transfer, const std::string& status);

  const QRTFtpUploadSettings m_settings;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<std::thread::id, Account> m_accounts;  // by calling thread; guarded by m_mutex
  std::deque<Transfer> m_queue;  // guarded by m_mutex
  bool m_quit = false;           // guarded by m_mutex
  std::atomic<bool> m_stopping{false};  // the running transfer ends early
  std::thread m_worker;
};
