#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Regular files under root, relative names, sorted; links and special files skipped.
void Collect(const fs::path& root, const fs::path& relative, std::vector<fs::path>* files) {
  std::error_code ec;
  std::vector<fs::path> names;
  for (fs::directory_iterator it(root / relative, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(relative / it->path().filename());
  std::sort(names.begin(), names.end());
  for (const fs::path& name : names) {
    const fs::file_status status = fs::symlink_status(root / name, ec);
    if (ec) continue;
    if (fs::is_directory(status))
      Collect(root, name, files);
    else if (fs::is_regular_file(status))
      files->push_back(name);
  }
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

bool AddFile(zipFile zip, const fs::path& source, const std::string& name, const ZipOptions& options,
             std::string* error) {
  const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(error, name + ": " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Fail(error, name + ": not a regular file");
  }
  const time_t when = options.modificationTime ? time_t(*options.modificationTime) : info.st_mtime;
  tm local{};
  localtime_r(&when, &local);
  zip_fileinfo entry{};
  entry.tmz_date.tm_sec = uInt(local.tm_sec);
  entry.tmz_date.tm_min = uInt(local.tm_min);
  entry.tmz_date.tm_hour = uInt(local.tm_hour);
  entry.tmz_date.tm_mday = uInt(local.tm_mday);
  entry.tmz_date.tm_mon = uInt(local.tm_mon);
  entry.tmz_date.tm_year = uInt(local.tm_year + 1900);
  const int level = std::clamp(options.level, 0, 9);
  const bool large = info.st_size >= 0xffffffffLL;
  if (zipOpenNewFileInZip64(zip, name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr, level == 0 ? 0 : Z_DEFLATED,
                            level, large ? 1 : 0) != ZIP_OK) {
    close(fd);
    return Fail(error, name + ": cannot add entry");
  }
  static thread_local std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = Fail(error, name + ": " + std::strerror(errno));
      break;
    }
    if (got == 0) break;
    if (zipWriteInFileInZip(zip, buffer.data(), unsigned(got)) != ZIP_OK) {
      ok = Fail(error, name + ": write failed");
      break;
    }
  }
  close(fd);
  if (zipCloseFileInZip(zip) != ZIP_OK && ok) ok = Fail(error, name + ": cannot close entry");
  return ok;
}

}  // namespace

bool ZipFolder(const std::string& folder, const std::string& zipPath, const ZipOptions& options, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return Fail(error, folder + ": not a folder");
  std::vector<fs::path> files;
  Collect(folder, fs::path(), &files);

  // The archive is made 0600 before minizip opens it, and nothing at the path is followed.
  unlink(zipPath.c_str());
  const int fd = open(zipPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(error, zipPath + ": " + std::strerror(errno));
  close(fd);
  zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    unlink(zipPath.c_str());
    return Fail(error, zipPath + ": cannot open archive");
  }
  bool ok = true;
  for (const fs::path& file : files)
    if (!(ok = AddFile(zip, fs::path(folder) / file, file.generic_string(), options, error))) break;
  if (zipClose(zip, nullptr) != ZIP_OK && ok) ok = Fail(error, zipPath + ": cannot finish archive");
  if (!ok) unlink(zipPath.c_str());
  return ok;
}

}  // namespace platform
