/*
 * Adds a uniquely named namespace through the ip tool and lets commands or a function run in it.
 * Ip and RunInside return false unless the constructor succeeded.
 */
#include "tests/support/NetNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/TempDir.h"

namespace testsupport {

NetNamespace::NetNamespace() {
  static std::atomic<int> counter{0};
  m_name = "corva" + std::to_string(getpid()) + "n" + std::to_string(counter++);
  m_ok = geteuid() == 0 && Shell("ip netns add " + m_name + " 2>/dev/null") == 0;
  if (m_ok) Ip("link set lo up");
}

NetNamespace::~NetNamespace() {
  if (m_ok) Shell("ip netns del " + m_name + " 2>/dev/null");
}

bool NetNamespace::Ip(const std::string& args) const {
  return m_ok && Shell("ip -n " + m_name + " " + args + " >/dev/null 2>&1") == 0;
}

bool NetNamespace::RunInside(const std::function<void()>& fn) const {
  if (!m_ok) return false;
  bool entered = false;
  // setns moves just the calling thread, so a separate one enters and the caller keeps its own
  // network; join lets entered be read without a race.
  std::thread t([&] {
    const int fd = open(("/var/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    if (entered) fn();
  });
  t.join();
  return entered;
}

}  // namespace testsupport
