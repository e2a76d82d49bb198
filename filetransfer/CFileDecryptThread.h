#pragma once
// The receiver's task thread: decompresses each received compressed sub file in place.
// The received file is first copied into the receive scratch folder (mode 0600, the
// folder made 0700 when missing); the copy is read through zlib's gzip reader, which
// passes data that is not gzip through unchanged, into a temporary file beside the
// received one that replaces it only when the whole stream decompressed. A corrupt or
// truncated stream leaves the received file as it was. The scratch copy is removed.
#include <cstdint>
#include <string>

#include "filetransfer/CFileTaskThread.h"

class CFileDecryptThread : public CFileTaskThread {
 public:
  static constexpr uint32_t kStepBytes = 32 * 1024;

  ~CFileDecryptThread() override;

  // input: the scratch path; output: the received file. The decompressed bytes written,
  // 0 on any failure (an empty result too).
  static uint64_t DecryptFileEx(const char* input, const char* output);
  // Copies source to destination (created with mode 0600); false when a file does not
  // open or a read or write fails.
  static bool CopyFileEx(const char* source, const char* destination);

 protected:
  bool ExcuteTask(const FileTask& task) override;
};
