/*
 * Unpacks a received stream into its final file. A task runs through DecryptFileEx, which writes
 * to a temporary neighbour from OpenBeside and renames it over the output as the last step.
 * CopyFileEx stands apart: it copies bytes as they are, straight into the destination.
 */
#include "filetransfer/CFileDecryptThread.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/folders.h"
#include "filetransfer/FileMPLog.h"
#include "platform/private_file.h"

using filetransfer::FileMPLog;

namespace {

constexpr size_t kCopyBlockBytes = 1024;

// A bare file name has no parent part, so there is nothing to create.
void EnsureParentFolder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) WBASELIB::CreateDirectoryRecursive(folder.c_str());
}

// A new empty file beside `target` (same folder, so the rename is atomic) with the
// target's permissions; null on failure.
FILE* OpenBeside(const std::string& target, std::string* tempPath) {
  // mkstemp replaces the X characters in place, so it needs a writable, zero-terminated buffer.
  // For the target a/b.txt the pattern is a/b.txt.gzpart.XXXXXX.
  std::vector<char> name(target.begin(), target.end());
  const std::string suffix = ".gzpart.XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  *tempPath = name.data();
  // When the target does not exist yet, ec is set and the file keeps the owner-only mode that
  // mkstemp gave it.
  std::error_code ec;
  const auto perms = std::filesystem::status(target, ec).permissions();
  if (!ec) std::filesystem::permissions(*tempPath, perms, ec);
  FILE* file = fdopen(fd, "wb");
  // The stream owns the descriptor only if fdopen succeeds; on failure both the descriptor and the
  // file on disk are still ours to clean up.
  if (!file) {
    close(fd);
    std::remove(tempPath->c_str());
  }
  return file;
}

}  // namespace

// Stop is called while the object is still of this class; in the base's destructor a virtual call
// would no longer reach this ExcuteTask.
CFileDecryptThread::~CFileDecryptThread() { Stop(); }

bool CFileDecryptThread::ExcuteTask(const FileTask& task) {
  return DecryptFileEx(task.input.c_str(), task.output.c_str()) != 0;
}

bool CFileDecryptThread::CopyFileEx(const char* source, const char* destination) {
  FileMPLog("CFileDecryptThread::CopyFileEx1 :%s.\n", source ? source : "");
  FileMPLog("CFileDecryptThread::CopyFileEx2 :%s.\n", destination ? destination : "");
  if (!source || !destination) return false;
  FILE* in = std::fopen(source, "rb");
  if (!in) {
    FileMPLog("fopen sInputPath faild\n");
    return false;
  }
  EnsureParentFolder(destination);
  FILE* out = platform::OpenPrivateFile(destination, false);
  if (!out) {
    std::fclose(in);
    FileMPLog("fopen(sOutPutFile faild\n");
    return false;
  }
  char block[kCopyBlockBytes];
  bool ok = true;
  while (true) {
    const size_t got = std::fread(block, 1, sizeof(block), in);
    // Zero bytes means either the end or an error, and only ferror tells them apart. A file of
    // 2500 bytes arrives as 1024, 1024 and 452 before that.
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    if (std::fwrite(block, 1, got, out) != got) {
      ok = false;
      break;
    }
  }
  std::fclose(in);
  // Buffered bytes may reach the disk only here, so a full disk can show up first as a failed
  // close.
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

uint64_t CFileDecryptThread::DecryptFileEx(const char* input, const char* output) {
  if (!input || !output) {
    FileMPLog("CFileDecryptThread::DecryptFileEx\n");
    return 0;
  }
  EnsureParentFolder(output);
  std::string tempPath;
  FILE* out = OpenBeside(output, &tempPath);
  if (!out) {
    FileMPLog("CFileDecryptThread::DecryptFileEx fopen faild:%s\n", output);
    // The stream is removed on this path as well: once both arguments are given, no outcome leaves
    // it in the scratch folder for a second try.
    std::remove(input);
    return 0;
  }
  gzFile gz = gzopen(input, "rb");
  if (!gz) {
    FileMPLog("CFileDecryptThread::DecryptFileEx gzopen faild:%s\n", input);
    std::fclose(out);
    std::remove(tempPath.c_str());
    std::remove(input);
    return 0;
  }
  // zlib accepts a new buffer size only before the first read.
  gzbuffer(gz, 128 * 1024);
  std::vector<uint8_t> block(kStepBytes);
  uint64_t sum = 0;
  bool ok = true;
  while (true) {
    const int got = gzread(gz, block.data(), kStepBytes);
    if (got < 0) ok = false;
    if (got <= 0) break;
    const size_t written = std::fwrite(block.data(), 1, size_t(got), out);
    sum += written;
    if (written != size_t(got)) {
      ok = false;
      break;
    }
  }
  // A stream that ends early reads like a short one; only the close tells (Z_BUF_ERROR).
  if (gzclose(gz) != Z_OK) ok = false;
  // The file must be closed before the rename, so that its last buffered bytes are written and a
  // failure to write them still counts.
  if (std::fclose(out) != 0) ok = false;
  std::remove(input);
  // The order of the tests matters: the rename is tried only after a good, non-empty result, and
  // it replaces an existing output in one step.
  if (!ok || sum == 0 || std::rename(tempPath.c_str(), output) != 0) {
    std::remove(tempPath.c_str());
    return 0;
  }
  return sum;
}
