#include "platform/reachability/Reachability.h"

#include "platform/main_loop.h"

namespace platform {

uint32_t FlagsOfFacts(const RouteFacts& facts) {
  uint32_t flags = 0;
  if (facts.localAddress) flags |= kReachabilityIsLocalAddress | kReachabilityReachable;
  if (facts.route && !facts.localAddress) flags |= facts.interfaceUp ? kReachabilityReachable : kReachabilityConnectionRequired;
  return flags;
}

bool IsReachableFlags(uint32_t flags) {
  const uint32_t both = kReachabilityTransientConnection | kReachabilityConnectionRequired;
  return (flags & kReachabilityReachable) != 0 && (flags & both) != both;
}

void FakeReachabilityBackend::SetFacts(const std::string& address, std::optional<RouteFacts> facts) {
  std::function<void()> changed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facts[address] = facts;
    changed = m_changed;
  }
  if (changed) changed();
}

std::optional<RouteFacts> FakeReachabilityBackend::Lookup(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_facts.find(address);
  if (found == m_facts.end()) return RouteFacts{};
  return found->second;
}

bool FakeReachabilityBackend::Watch(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_changed = std::move(changed);
  return true;
}

void FakeReachabilityBackend::Unwatch() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_changed = nullptr;
}

namespace {
std::mutex g_backendMutex;
std::shared_ptr<IReachabilityBackend> g_backend;  // guarded by g_backendMutex
}  // namespace

std::shared_ptr<IReachabilityBackend> ReachabilityBackend() {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  return g_backend ? g_backend : MakeNetlinkReachabilityBackend();
}

void SetReachabilityBackend(std::shared_ptr<IReachabilityBackend> backend) {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  g_backend = std::move(backend);
}

Reachability::Reachability(std::string address, std::shared_ptr<IReachabilityBackend> backend)
    : m_address(std::move(address)),
      m_backend(backend ? std::move(backend) : ReachabilityBackend()),
      m_self(std::make_shared<Reachability*>(this)) {}

Reachability::~Reachability() { StopNotifier(); }

std::optional<uint32_t> Reachability::Flags() {
  const auto facts = m_backend->Lookup(m_address);
  if (!facts) return std::nullopt;
  return FlagsOfFacts(*facts);
}

bool Reachability::IsReachable() {
  const auto flags = Flags();
  return flags && IsReachableFlags(*flags);
}

bool Reachability::StartNotifier(std::function<void(Reachability&)> changed) {
  std::weak_ptr<Reachability*> self = m_self;
  m_watching = m_backend->Watch([self, changed = std::move(changed)] {
    ProcessMainLoop().Post([self, changed] {
      if (auto alive = self.lock()) changed(**alive);
    });
  });
  return m_watching;
}

void Reachability::StopNotifier() {
  // A monitor that never watched leaves a shared backend's watcher alone.
  if (!m_watching) return;
  m_watching = false;
  m_backend->Unwatch();
}

}  // namespace platform
