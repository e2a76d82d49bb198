#pragma once
// Stands in for IMMNotificationClient's OnDefaultDeviceChanged: tells its callback when
// the default playback or capture device changes. The Pulse backend subscribes to the
// sound server (PulseAudio, or PipeWire's Pulse server) and compares the server's
// default sink and source with the ones it saw last; the virtual backend changes only
// when a test says so.
//
// Threads: Start and Stop on one thread; the callback runs on the backend's own thread
// (the Pulse backend's, or the test's for the virtual one) and must not call Stop.
#include <functional>
#include <memory>
#include <mutex>

namespace winport {

class DefaultAudioWatcher {
 public:
  // Data flows as the endpoint callback names them.
  enum Flow : int { kRender = 0, kCapture = 1, kAll = 2 };
  using Callback = std::function<void(int flow)>;

  virtual ~DefaultAudioWatcher() = default;
  // False (logged by the backend) when it cannot watch; the callback is then never run.
  // Bounded: the Pulse backend gives up on a server that does not answer in 5 s.
  virtual bool Start(Callback callback) = 0;
  virtual void Stop() = 0;
};

// The Pulse backend over the server libpulse finds ($PULSE_SERVER, or the user's).
std::unique_ptr<DefaultAudioWatcher> CreatePulseDefaultAudioWatcher();

class VirtualDefaultAudioWatcher final : public DefaultAudioWatcher {
 public:
  bool Start(Callback callback) override;
  void Stop() override;
  // Runs the callback on the calling thread while started.
  void Change(int flow);

 private:
  std::mutex m_mutex;
  Callback m_callback;  // m_mutex
};

}  // namespace winport
