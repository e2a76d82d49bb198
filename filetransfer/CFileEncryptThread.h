#pragma once
// The sender's task thread: compresses each sub file into a gzip copy (zlib level 1,
// default strategy) in the transfer's send scratch folder. There is no cipher; the name
// is the protocol's. The copies hold the user's data: they are made with mode 0600, and
// a missing scratch folder is made with mode 0700.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "filetransfer/CFileTaskThread.h"

class CFileEncryptThread : public CFileTaskThread {
 public:
  // Bytes read and compressed per step; a stop takes effect between steps.
  static constexpr uint32_t kStepBytes = 32 * 1024;

  ~CFileEncryptThread() override;

  // The uncompressed bytes written, 0 when a file did not open (or the input was empty).
  // blockSizes, when given, receives the size of every block read.
  static uint64_t EncryptFile(const std::string& input, const std::string& output, const std::atomic<bool>& stop,
                              std::vector<uint32_t>* blockSizes = nullptr);

 protected:
  bool ExcuteTask(const FileTask& task) override;
};
