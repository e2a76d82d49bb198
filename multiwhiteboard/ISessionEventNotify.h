#pragma once
// What the whiteboard's session processor reports about its own session to the core.
//
// Threads: the whiteboard's dispatcher thread.
namespace multiwhiteboard {

class ISessionEventNotify {
 public:
  virtual void OnSessionCreated() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual void OnSessionClosed() = 0;

 protected:
  ~ISessionEventNotify() = default;
};

}  // namespace multiwhiteboard
