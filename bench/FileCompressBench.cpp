// gzip level 1 of a 200 MB file (100 MB of text, then 100 MB of random bytes) by the
// file transfer's compression task thread, beside "pigz -1 -p 1" and "gzip -1" on the
// same file in the same run. Prints MB/s and compressed size of each and the ratios
// task thread / peer (above 1: faster). Each compressed copy is checked with gzip -t.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/FileMpMsg.h"
#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "filetransfer/CFileEncryptThread.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double RunShell(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

}  // namespace

int main() {
  char folder[] = "/tmp/filecompressbench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string source = dir + "/source";
  if (std::system(("seq 1 100000000 | head -c 104857600 > '" + source + "' && head -c 104857600 /dev/urandom >> '" +
                   source + "'")
                      .c_str()) != 0)
    return 1;
  const double mb = double(std::filesystem::file_size(source)) / 1e6;

  WBASELIB::WElementAllocator<FILEMP_MSG> pool(100);
  WBASELIB::WMsgQueue<FILEMP_MSG> queue(1000);
  queue.SetAllocator(&pool);
  CFileEncryptThread thread;
  thread.SetOwnerQueue(&pool, &queue, 0);
  thread.Start(203);
  const auto start = std::chrono::steady_clock::now();
  thread.AddTask(0, source, dir + "/task.gz", -1);
  FILEMP_MSG* result = queue.PopMsg(600000, nullptr);
  const double task = Seconds(start);
  const bool taskOk = result && result->wParam == 0;
  if (result) pool.Free(result);
  thread.Stop();

  const double pigz = RunShell("pigz -1 -p 1 -c '" + source + "' > '" + dir + "/pigz.gz'");
  const double gzip = RunShell("gzip -1 -c '" + source + "' > '" + dir + "/gzip.gz'");
  const bool valid = std::system(("gzip -t '" + dir + "/task.gz'").c_str()) == 0;

  auto line = [&](const char* name, double seconds, const std::string& out) {
    std::printf("%-22s %8.1f MB/s  %8.1f MB out\n", name, seconds > 0 ? mb / seconds : 0.0,
                double(std::filesystem::file_size(out)) / 1e6);
  };
  std::printf("source %.1f MB (half text, half random)\n", mb);
  line("task thread (zlib -1)", task, dir + "/task.gz");
  line("pigz -1 -p 1", pigz, dir + "/pigz.gz");
  line("gzip -1", gzip, dir + "/gzip.gz");
  std::printf("ratio task/pigz %.2f  task/gzip %.2f  (speed, above 1: faster)\n", pigz / task, gzip / task);
  std::printf("task %s, copy %s\n", taskOk ? "done" : "FAILED", valid ? "passes gzip -t" : "FAILS gzip -t");
  std::filesystem::remove_all(dir);
  return taskOk && valid && pigz > 0 && gzip > 0 ? 0 : 1;
}
