#pragma once
// A live file panel: zenity started with the given arguments, its chosen path read on a
// thread of its own and handed to the main loop.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Called on the main loop with the child's pid, whether a path was chosen, and the path
// without its line end.
using ZenityAnswered = std::function<void(pid_t pid, bool chosen, const std::string& path)>;

// The child's pid, or 0 when zenity could not start (answered is then never called).
pid_t AskZenity(const std::vector<std::string>& arguments, ZenityAnswered answered);

// One panel's zenity at a time: the answer of a child stopped or replaced since is dropped.
// Main thread only.
class ZenityPick {
 public:
  using Answered = std::function<void(bool chosen, const std::string& path)>;
  ZenityPick() = default;
  ZenityPick(const ZenityPick&) = delete;
  ZenityPick& operator=(const ZenityPick&) = delete;
  ~ZenityPick() { stop(); }

  // False when zenity could not start. owner is kept alive until the answer, so this
  // pick (a member of it) still exists when answered runs.
  bool start(const std::vector<std::string>& arguments, std::shared_ptr<const void> owner, Answered answered);
  // Ends the running child, if any, without an answer.
  void stop();

 private:
  pid_t m_pid = 0;
};

}  // namespace platform
