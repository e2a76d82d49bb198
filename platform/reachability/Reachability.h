#pragma once
// Whether an address can be reached, judged from the kernel's routing facts, with the
// reachability flags callers test:
//   Reachable           the route lookup to the address gives a route out of an
//                       interface that is up (or the address is this machine's);
//   ConnectionRequired  a route exists but its interface is down (then not Reachable);
//   IsLocalAddress      the address is one of this machine's own;
//   TransientConnection never (no dial-on-demand links here).
// For 0.0.0.0 the facts are those of the default route.
//
// A backend answers the facts (rtnetlink, or a fake the test drives) and reports
// changes. A Reachability monitor posts each change to the process's main loop, where
// its callback runs. Threads: Flags from any thread; Start/Stop on one thread; the
// backend's watcher calls its callback on a thread of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

enum ReachabilityFlag : uint32_t {
  kReachabilityTransientConnection = 1u << 0,
  kReachabilityReachable = 1u << 1,
  kReachabilityConnectionRequired = 1u << 2,
  kReachabilityIsLocalAddress = 1u << 16,
};

struct RouteFacts {
  bool route = false;          // a route leads towards the address
  bool interfaceUp = false;    // its output interface is up and has a carrier
  bool localAddress = false;   // the address belongs to this machine
  std::string interfaceName;   // the output interface, "" when none
};

uint32_t FlagsOfFacts(const RouteFacts& facts);
// Reachable and not both transient and connection-required.
bool IsReachableFlags(uint32_t flags);

class IReachabilityBackend {
 public:
  virtual ~IReachabilityBackend() = default;
  // Nothing when the facts cannot be read. address: numeric IPv4 or IPv6.
  virtual std::optional<RouteFacts> Lookup(const std::string& address) = 0;
  // Calls changed (from a thread of the backend's) after each route, link or address
  // change; false when changes cannot be watched. One watcher per backend.
  virtual bool Watch(std::function<void()> changed) = 0;
  // Ends the watcher; no call of changed after it returns.
  virtual void Unwatch() = 0;
};

// The kernel's facts in the network namespace of the thread that creates it.
std::shared_ptr<IReachabilityBackend> MakeNetlinkReachabilityBackend();

// Facts set by a test; SetFacts reports a change as the kernel would.
class FakeReachabilityBackend final : public IReachabilityBackend {
 public:
  void SetFacts(const std::string& address, std::optional<RouteFacts> facts);
  std::optional<RouteFacts> Lookup(const std::string& address) override;
  bool Watch(std::function<void()> changed) override;
  void Unwatch() override;

 private:
  std::mutex m_mutex;
  std::map<std::string, std::optional<RouteFacts>> m_facts;  // guarded by m_mutex
  std::function<void()> m_changed;                           // guarded by m_mutex
};

// The process's backend: rtnetlink unless a test installs another (null: back to it).
std::shared_ptr<IReachabilityBackend> ReachabilityBackend();
void SetReachabilityBackend(std::shared_ptr<IReachabilityBackend> backend);

// One address's reachability, watched once started.
class Reachability {
 public:
  Reachability(std::string address, std::shared_ptr<IReachabilityBackend> backend);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  const std::string& address() const { return m_address; }
  // Nothing when the facts cannot be read.
  std::optional<RouteFacts> Facts() { return m_backend->Lookup(m_address); }
  std::optional<uint32_t> Flags();
  bool IsReachable();
  // changed runs on the main loop after each change, while the monitor lives.
  bool StartNotifier(std::function<void(Reachability&)> changed);
  void StopNotifier();

 private:
  const std::string m_address;
  const std::shared_ptr<IReachabilityBackend> m_backend;
  // Tasks on the main loop hold this weakly, so none runs after the monitor is gone.
  std::shared_ptr<Reachability*> m_self;
  bool m_watching = false;  // this monitor started the backend's watcher
};

}  // namespace platform
