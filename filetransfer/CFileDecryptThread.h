#pragma once
// The receiver's task thread: decompresses each received compressed sub file. The
// stream was received into the receive scratch folder; it is read through zlib's gzip
// reader, which passes data that is not gzip through unchanged, into a temporary file
// beside the sub file's own path, which takes that path only when the whole stream
// decompressed. So the path never holds the gzip stream, and a corrupt or truncated
// stream, or a stop in between, leaves it as it was. The scratch stream is removed.
#include <cstdint>
#include <string>

#include "filetransfer/CFileTaskThread.h"

class CFileDecryptThread : public CFileTaskThread {
 public:
  static constexpr uint32_t kStepBytes = 32 * 1024;

  ~CFileDecryptThread() override;

  // input: the received stream (scratch); output: the sub file's path. The decompressed
  // bytes written, 0 on any failure (an empty result too).
  static uint64_t DecryptFileEx(const char* input, const char* output);
  // Copies source to destination (created with mode 0600); false when a file does not
  // open or a read or write fails.
  static bool CopyFileEx(const char* source, const char* destination);

 protected:
  bool ExcuteTask(const FileTask& task) override;
};
