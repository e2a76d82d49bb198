// The other process of the shell's cross-process tests. Usage:
//   shell_peer map NAME SIZE        maps the block, prints "existed=E size=S text=T" (T: the
//                                   block's bytes from 0 up to the first 0), releases it
//                                   at a line or the end of standard input, prints "released"
//   shell_peer lock NAME SIZE       maps the block, takes its mutex, prints "locked" and
//                                   waits to be killed
//   shell_peer guard NAME SIZE [MESSAGE]  runs the single-instance guard; a second
//                                   instance ends with its status, a first prints "first"
//                                   and ends at a line or the end of standard input
//   shell_peer guard-drop NAME      runs the guard, destroys it at once, prints "ready" and
//                                   ends at a line or the end of standard input
// The client's log lines go to standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "platform/winport/SharedMemory.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/shell/CorvalinkSingleton.h"

namespace {

// Prints every client log line at once, so a process that ends still shows them.
class StdoutLog final : public Corvalink::ILogMgr {
 public:
  uint64_t CreateLogger(const Corvalink::LoggerParam*, Corvalink::LogLevel) override { return 1; }
  void DestroyLogger(uint64_t) override {}
  bool AddLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool AddLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  void WriteLog(uint64_t, const char*, uint32_t, Corvalink::LogLevel) override {}
  void SetLogLevel(uint64_t, Corvalink::LogLevel) override {}
  Corvalink::LogLevel GetLogLevel(uint64_t) override { return Corvalink::LOG_LEVEL_TRACE; }
  void SetLogSaveDays(uint32_t) override {}
  Corvalink::ILogMessage* CreateMessage(uint64_t, Corvalink::LogLevel, const char*, int) override {
    return new Message;
  }
  void SetPrefix(const char*) override {}
  void SetAllLogLevels(Corvalink::LogLevel) override {}

 private:
  class Message final : public Corvalink::ILogMessage {
   public:
    ~Message() override { std::fflush(stdout); }
    void Printf(const char* format, va_list args) override { std::vprintf(format, args); }
    void PrintfW(const wchar_t* format, va_list args) override {
      wchar_t text[1024];
      std::vswprintf(text, 1024, format, args);
      std::printf("%ls", text);
    }
    void Print(Corvalink::IPrintableObject*) override {}
    std::ostream& GetStream() override { return m_stream; }

   private:
    std::ostringstream m_stream;
  };
};

// Returns at the first line (or the end) of standard input.
void WaitForInput() {
  char buffer[64];
  while (read(0, buffer, sizeof buffer) < 0 && errno == EINTR) {
  }
}

std::wstring Wide(const char* text) {
  std::wstring out;
  std::mbstate_t state{};
  const char* in = text;
  wchar_t buffer[512];
  const size_t n = std::mbsrtowcs(buffer, &in, 512, &state);
  if (n != static_cast<size_t>(-1)) out.assign(buffer, n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  StdoutLog log;
  SetClientLogBinding(&log, 1);
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::wstring name = Wide(argv[2]);
  const uint32_t size = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
  if (mode == "map" || mode == "lock") {
    winport::SharedMemoryPtr block(new winport::SharedMemory);
    if (!block->Create(name.c_str(), size)) {
      std::printf("failed %s\n", block->error().c_str());
      return 1;
    }
    if (mode == "lock") {
      block->Lock();
      std::printf("locked\n");
      std::fflush(stdout);
      for (;;) pause();
    }
    block->Lock();
    const char* view = static_cast<const char*>(block->GetView());
    const std::string text(view, strnlen(view, block->GetSize()));
    block->Unlock();
    std::printf("existed=%d size=%u text=%s\n", block->AlreadyExisted() ? 1 : 0, block->GetSize(), text.c_str());
    std::fflush(stdout);
    WaitForInput();
    block.reset();
    std::printf("released\n");
    return 0;
  }
  if (mode == "guard" || mode == "guard-drop") {
    auto guard = std::make_unique<CorvalinkSingleton>();
    guard->SetSharedMemory(size);
    guard->SetSecondInstanceCallback([] { std::printf("second-instance callback\n"); });
    const std::wstring message = argc > 4 ? Wide(argv[4]) : std::wstring();
    guard->Init(name, argc > 4 ? message.c_str() : nullptr);
    if (mode == "guard-drop") guard.reset();
    std::printf(mode == "guard" ? "first\n" : "ready\n");
    std::fflush(stdout);
    WaitForInput();
    return 0;
  }
  return 2;
}
