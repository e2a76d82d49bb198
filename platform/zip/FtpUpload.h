#pragma once
// FTP over libcurl: make a folder path (each missing folder created), and send a file
// into a folder. Passive mode; explicit TLS (AUTH TLS) for the login and the data, with
// the certificate and host checked unless verifyPeer is off: a server without TLS (or a
// path that strips it) is refused before the account is sent, unless the account asks
// only to try TLS (tlsRequired off) or names the server as plain. Success means libcurl finished without error and the server's
// final reply accepted the work (2xx). A transfer the progress callback cancels removes
// what reached the server of the file.
// Threads: any; each call is one blocking connection.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct FtpAccount {
  std::string user;
  std::string password;
  bool verifyPeer = true;  // off only for a test server's own certificate
  // Plain FTP, user and password in clear: only for a server a setting names as plain.
  bool plain = false;
  std::string caFile;  // certificates to trust instead of the system's, when set
  // Limit for connecting, for each server reply and for a transfer that stops moving;
  // a long transfer that keeps moving is not cut off.
  long timeoutMs = 60000;
  // Off: TLS is tried (AUTH TLS) and verified when the server offers it, and a server
  // that does not gets the account in clear.
  bool tlsRequired = true;
};

// (bytes sent, bytes in all) -> false cancels the transfer.
using FtpProgress = std::function<bool(uint64_t sent, uint64_t total)>;

struct FtpResult {
  bool ok = false;
  long reply = 0;     // the server's last reply code
  std::string error;  // what failed; empty on success
  bool cancelled = false;  // the progress callback stopped the transfer
};

// `folderUrl`: "host[:port]/a/b/" with or without "ftp://"; every folder on the path is
// created when missing.
FtpResult FtpCreateFolder(const std::string& folderUrl, const FtpAccount& account);
// Sends the local file into the folder under its own file name, creating missing folders.
FtpResult FtpSendFile(const std::string& folderUrl, const std::string& localPath, const FtpAccount& account,
                      const FtpProgress& progress = {});

}  // namespace platform
