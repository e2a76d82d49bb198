// Logs through a file writer on four threads until it is killed (the kill test of the
// stream log). Usage: log_until_killed <folder>. Lines go under <folder>/log/; a counting
// writer that runs after the file writer for each line keeps the number of lines handed
// over in the first eight bytes of <folder>/handed, a page shared with the test.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/log/LogMessage.h"

namespace {

class CountingWriter final : public Corvalink::ILogWriter {
 public:
  explicit CountingWriter(std::atomic<uint64_t>* handed) : m_handed(handed) {}
  void Write(const char*, uint32_t, Corvalink::LogLevel) override { m_handed->store(m_handed->load() + 1); }

 private:
  std::atomic<uint64_t>* m_handed;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int fd = open((folder + "/handed").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, 4096) != 0) return 1;
  void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (shared == MAP_FAILED) return 1;
  CountingWriter counter(static_cast<std::atomic<uint64_t>*>(shared));

  Corvalink::ILogMgr* mgr = Corvalink::GetLogMgr();
  Corvalink::LoggerParam param;
  param.szFolder = folder + "/";
  std::strncpy(param.szName, "killed", sizeof(param.szName) - 1);
  param.dwWriterTypes = Corvalink::LOG_WRITER_FILE;
  const uint64_t handle = mgr->CreateLogger(&param, Corvalink::LOG_LEVEL_INFO);
  if (!handle || !mgr->AddLogWriter(handle, &counter)) return 1;
  for (int t = 0; t < 4; ++t) {
    std::thread([mgr, handle, t] {
      for (int i = 0;; ++i) CORVA_LOG(mgr, handle, Corvalink::LOG_LEVEL_INFO, "producer %d line %d", t, i);
    }).detach();
  }
  for (;;) pause();
}
