#pragma once
// The container's local meeting recorder. Room entry binds it to the container once
// the media processor took the local audio; room exit stops it and lets it go. The
// recording itself (back end, screen and audio mix) is built on this binding.
//
// Threads: main thread.
class CConfDataContainer;

class CConfRecorder {
 public:
  void Bind(CConfDataContainer* container) { m_container = container; }
  // Stops a running recording; nothing when none runs.
  void StopRecord() {}
  void Unbind() { m_container = nullptr; }
  CConfDataContainer* BoundContainer() const { return m_container; }

 private:
  CConfDataContainer* m_container = nullptr;
};
