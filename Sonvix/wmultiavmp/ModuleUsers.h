#pragma once
// The live components of the Multi-AV module ("MultiAVMP", "JwpConnection"). What the
// module sets up for its first component (logger, QoS defaults) and what the components
// start (the session executors on the framework's session manager) belong to the
// framework they were made on. A framework never asks a linked module whether it may
// unload, so the last component to go takes all of it down before that framework can
// unload; the next component, on whichever framework, sets it up anew. Any thread.
#include <cstdint>
#include <mutex>

namespace wmultiavmp {

class CModuleUsers {
 public:
  using TearDown = void (*)();
  static CModuleUsers& Instance();

  // Held by the module across its set-up and a creation, so that no last component
  // tears the module down between the two. Enter and Leave take it too.
  std::recursive_mutex& Lock() { return m_lock; }
  // What the last Leave runs (under the lock); null: nothing.
  void SetTearDown(TearDown tearDown);
  // From each component's constructor and, when all it ran has stopped, its destructor.
  void Enter();
  void Leave();
  int32_t Count();

 private:
  std::recursive_mutex m_lock;
  int32_t m_count = 0;            // guarded by m_lock
  TearDown m_tearDown = nullptr;  // guarded by m_lock
};

}  // namespace wmultiavmp
