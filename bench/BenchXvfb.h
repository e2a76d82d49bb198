#pragma once
// What the benchmarks that run whole programs on an X screen share: a command's output,
// and a 1920 x 1080 Xvfb screen of their own started in the background.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace bench {

inline std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

// Starts Xvfb on a display number of this process (300 to 599) with the extra options,
// keeps its pid in folder/xvfb.pid (kill it with that), waits up to 10 s for its socket
// and answers the display's name (":N").
inline std::string StartXvfb(const std::string& folder, const std::string& options = "") {
  const int display = 300 + static_cast<int>(getpid() % 300);
  const std::string name = ":" + std::to_string(display);
  std::system(("Xvfb " + name + " -screen 0 1920x1080x24 " + options + " -nolisten tcp >/dev/null 2>&1 & echo $! > " +
               folder + "/xvfb.pid")
                  .c_str());
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
  struct stat st {};
  for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return name;
}

}  // namespace bench
