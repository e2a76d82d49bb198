#pragma once
// A network namespace made by a test (needs root): `ip` commands run inside it, and
// RunInside runs a function on a thread that has entered it. Removed on destruction.
#include <functional>
#include <string>

namespace testsupport {

class NetNamespace {
 public:
  NetNamespace();
  ~NetNamespace();
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;

  // False when namespaces cannot be made here (not root, no iproute2).
  bool ok() const { return m_ok; }
  const std::string& name() const { return m_name; }
  // Runs "ip <args>" inside the namespace; true on exit status 0.
  bool Ip(const std::string& args) const;
  // Runs fn on a thread that entered the namespace; false when it could not enter.
  bool RunInside(const std::function<void()>& fn) const;

 private:
  std::string m_name;
  bool m_ok = false;
};

}  // namespace testsupport
