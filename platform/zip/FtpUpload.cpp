#include "platform/zip/FtpUpload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/private_file.h"

namespace platform {

namespace {

std::string FolderUrl(std::string url) {
  if (url.rfind("ftp://", 0) != 0 && url.rfind("ftps://", 0) != 0) url = "ftp://" + url;
  if (url.back() != '/') url += '/';
  return url;
}

// The folder part of a folder URL, relative to the login folder: "a/b/".
std::string UrlFolderPath(const std::string& folderUrl) {
  const std::string url = FolderUrl(folderUrl);
  const size_t host = url.find("://") + 3;
  const size_t slash = url.find('/', host);
  return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Path characters that must not reach the URL raw.
std::string Escape(CURL* curl, const std::string& name) {
  char* escaped = curl_easy_escape(curl, name.c_str(), int(name.size()));
  std::string out = escaped ? escaped : "";
  curl_free(escaped);
  return out;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  const auto* progress = static_cast<const FtpProgress*>(data);
  return (*progress)(uint64_t(sent), uint64_t(total)) ? 0 : 1;
}

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FtpResult Run(const std::string& url, const FtpAccount& account, FILE* upload, uint64_t size,
              const FtpProgress& progress, const char* quote = nullptr) {
  InitOnce();
  FtpResult result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "curl_easy_init failed";
    return result;
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
  curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
  curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);  // passive
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(account.plain ? CURLUSESSL_NONE : account.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!account.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, account.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, account.verifyPeer ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, account.verifyPeer ? 2L : 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, account.timeoutMs);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (account.timeoutMs + 999) / 1000));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (account.timeoutMs + 999) / 1000));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  if (upload) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  } else {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  }
  curl_slist* commands = quote ? curl_slist_append(nullptr, quote) : nullptr;
  if (commands) curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
  if (progress) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.reply);
  curl_easy_cleanup(curl);
  curl_slist_free_all(commands);
  result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
  if (code == CURLE_USE_SSL_FAILED) {
    result.error = "the server does not offer TLS, and it is not named as a plain FTP server";
  } else if (code != CURLE_OK) {
    result.error = curl_easy_strerror(code);
  } else if (result.reply < 200 || result.reply > 299) {
    result.error = "server replied " + std::to_string(result.reply);
  } else {
    result.ok = true;
  }
  return result;
}

}  // namespace

FtpResult FtpCreateFolder(const std::string& folderUrl, const FtpAccount& account) {
  return Run(FolderUrl(folderUrl), account, nullptr, 0, {});
}

FtpResult FtpSendFile(const std::string& folderUrl, const std::string& localPath, const FtpAccount& account,
                      const FtpProgress& progress) {
  FILE* file = OpenRegularFileForReading(localPath);
  if (!file) return FtpResult{false, 0, localPath + ": " + std::strerror(errno)};
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::rewind(file);
  CURL* escaper = curl_easy_init();
  const std::string url = FolderUrl(folderUrl) + (escaper ? Escape(escaper, FileName(localPath)) : FileName(localPath));
  if (escaper) curl_easy_cleanup(escaper);
  FtpResult result = Run(url, account, file, size > 0 ? uint64_t(size) : 0, progress);
  std::fclose(file);
  // What the server stored of a cancelled file is no report: it goes.
  if (result.cancelled) {
    // Quoted commands run in the login folder, before the URL's folder is entered.
    const FtpResult removed =
        Run(FolderUrl(folderUrl), account, nullptr, 0, {}, ("DELE " + UrlFolderPath(folderUrl) + FileName(localPath)).c_str());
    if (!removed.ok) result.error += "; the partial file was not removed: " + removed.error;
  }
  return result;
}

}  // namespace platform
