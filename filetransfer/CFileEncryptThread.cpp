/*
 * Compresses a file block by block into a private gzip copy. ExcuteTask passes the thread's stop
 * flag to EncryptFile, which looks at it before each block, and turns the returned byte count into
 * success or failure. OpenPrivateGzip creates the output with its restricted mode before zlib
 * writes to it.
 */
#include "filetransfer/CFileEncryptThread.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/folders.h"
#include "filetransfer/FileMPLog.h"
#include "platform/private_file.h"

using filetransfer::FileMPLog;

namespace {

// A gzip file for writing at `path`, mode 0600, its folder made (0700) when missing.
gzFile OpenPrivateGzip(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) WBASELIB::CreateDirectoryRecursive(folder.c_str());
  FILE* file = platform::OpenPrivateFile(path, false);
  if (!file) return nullptr;
  // The gzip handle needs a descriptor of its own, because fclose closes the one inside the
  // stream. gzclose later closes the duplicate.
  const int fd = dup(fileno(file));
  std::fclose(file);
  if (fd < 0) return nullptr;
  gzFile gz = gzdopen(fd, "wb");
  // A failed gzdopen does not take the descriptor over, so it is closed by hand.
  if (!gz) {
    close(fd);
    return nullptr;
  }
  gzbuffer(gz, 128 * 1024);
  gzsetparams(gz, 1, Z_DEFAULT_STRATEGY);
  return gz;
}

}  // namespace

// Stopped here for the same reason as any worker with a virtual task: ExcuteTask must still be
// this class's while a task can run.
CFileEncryptThread::~CFileEncryptThread() { Stop(); }

bool CFileEncryptThread::ExcuteTask(const FileTask& task) {
  return EncryptFile(task.input, task.output, StopFlag()) != 0;
}

uint64_t CFileEncryptThread::EncryptFile(const std::string& input, const std::string& output,
                                         const std::atomic<bool>& stop, std::vector<uint32_t>* blockSizes) {
  FileMPLog("CFileEncryptThread::EncryptFile1 :%s.\n", input.c_str());
  FileMPLog("CFileEncryptThread::EncryptFile2 :%s.\n", output.c_str());
  FILE* in = std::fopen(input.c_str(), "rb");
  if (!in) {
    FileMPLog("CFileEncryptThread::EncryptFile fopen %s.\n", input.c_str());
    return 0;
  }
  gzFile gz = OpenPrivateGzip(output);
  if (!gz) {
    FileMPLog("CFileEncryptThread::EncryptFile gzopen %s.\n", output.c_str());
    std::fclose(in);
    return 0;
  }
  std::vector<uint8_t> block(kStepBytes);
  uint64_t sum = 0;
  bool ok = true;
  while (!stop.load()) {
    const size_t got = std::fread(block.data(), 1, kStepBytes, in);
    // Sizes are appended before the write, so a block whose write then fails is listed too. An
    // input of 70000 bytes gives 32768, 32768 and 4464.
    if (blockSizes && got > 0) blockSizes->push_back(uint32_t(got));
    // Reached for an empty input or one whose size is a multiple of the step: 65536 bytes take two
    // full reads and then this one.
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    // gzwrite returns the uncompressed bytes it took, not the bytes that reach the file, so the
    // sum counts input.
    const int written = gzwrite(gz, block.data(), unsigned(got));
    if (written <= 0) {
      ok = false;
      break;
    }
    sum += uint64_t(written);
    if (size_t(written) != got) {
      ok = false;
      break;
    }
    if (got < kStepBytes) {
      ok = !std::ferror(in);
      break;
    }
  }
  // Closing writes the last block and the trailer; a failure there spoils the copy.
  if (gzclose(gz) != Z_OK) ok = false;
  std::fclose(in);
  FileMPLog("CFileEncryptThread::EncryptFile end 1 %d %d.\n", int(ok), int(sum));
  if (!ok || sum == 0) {
    // A failed task leaves no copy of the user's data behind.
    std::remove(output.c_str());
    return 0;
  }
  return sum;
}
