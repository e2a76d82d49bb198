#pragma once
// The recording and live-push side of a meeting, first form: its members in a known
// state after construction, the components it holds and their release, and the
// teardown order (components, the assistant link's last call, the event, the
// shared-memory channel, the output streams, the path and the waiting inputs, then the
// locks, callbacks and shared pointers). Recording and feeding come with the stream
// manager's own work.
//
// Threads: built and torn down on the meeting pump's thread; teardown takes none of the
// manager's locks, so nothing else may use the manager by then.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "base/WLock.h"
#include "platform/winport/NamedSemaphore.h"

class IAudioGroup;
class IScreenRecorder;

namespace winport {
class SharedMemory;
}

namespace meetingcore {

class StreamMsgProcessor;
class OutputStream;

// One wanted input of a recording or push mix.
struct StreamInput {
  uint8_t mediaType = 0;
  uint8_t mediaId = 0;
  uint32_t userId = 0;
  uint32_t userValue = 0;
};

class MediaStreamManager : public IAudioDataSink {
 public:
  // The teardown's steps, in their order.
  enum class TeardownStep {
    kComponentsReleased,
    kLinkCalled,
    kEventClosed,
    kChannelReleased,
    kOutputsFreed,
    kPathAndInputsCleared,
    kMembersDestroyed,
  };
  using TeardownObserver = std::function<void(TeardownStep)>;

  MediaStreamManager();
  virtual ~MediaStreamManager();
  MediaStreamManager(const MediaStreamManager&) = delete;
  MediaStreamManager& operator=(const MediaStreamManager&) = delete;

  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) override;

  // Detaches the audio sink from the audio group, releases both components and clears
  // the path buffer.
  void ReleaseComponents();

  // The components, the event and the channel the manager holds from now on; each takes
  // over one reference (the channel is released through SharedMemory::Release).
  void HoldComponents(IAudioGroup* audioGroup, IScreenRecorder* screenRecorder);
  void HoldEvent(std::unique_ptr<winport::NamedSemaphore> event);
  void HoldChannel(winport::SharedMemory* channel);

  bool HoldsComponents() const { return m_audioGroup || m_screenRecorder; }
  // Told after each teardown step, so that the order can be checked from outside.
  void SetTeardownObserver(TeardownObserver observer) { m_teardownObserver = std::move(observer); }

 private:
  IAudioGroup* m_audioGroup = nullptr;          // one reference
  IScreenRecorder* m_screenRecorder = nullptr;  // one reference
  std::shared_ptr<StreamMsgProcessor> m_link;   // the assistant link
  std::shared_ptr<OutputStream> m_shared;
  std::function<void(int32_t)> m_type6Callback;
  std::function<void(int32_t)> m_type3Callback;
  std::unique_ptr<WBASELIB::WLock> m_frameLock;
  std::unique_ptr<WBASELIB::WLock> m_listLock;
  std::list<StreamInput> m_inputs;
  uint8_t* m_buffer = nullptr;  // the path buffer, owned
  uint32_t m_flags = 0;
  uint32_t m_counters[2] = {0, 0};
  std::wstring m_outputPath;
  std::unique_ptr<winport::NamedSemaphore> m_event;  // none until held
  winport::SharedMemory* m_channel = nullptr;        // ended by its own Release
  void* m_channelCallback = nullptr;
  std::unique_ptr<std::map<uint8_t, std::shared_ptr<OutputStream>>> m_outputs;
  TeardownObserver m_teardownObserver;
};

}  // namespace meetingcore
