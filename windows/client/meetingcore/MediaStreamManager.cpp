#include "windows/client/meetingcore/MediaStreamManager.h"

#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "platform/winport/SharedMemory.h"
#include "windows/client/meetingcore/AVShareUtil.h"

namespace meetingcore {

MediaStreamManager::MediaStreamManager()
    : m_frameLock(std::make_unique<WBASELIB::WLock>()),
      m_listLock(std::make_unique<WBASELIB::WLock>()),
      m_outputs(std::make_unique<std::map<uint8_t, std::shared_ptr<OutputStream>>>()) {}

MediaStreamManager::~MediaStreamManager() {
  const TeardownObserver observer = std::move(m_teardownObserver);
  const auto done = [&observer](TeardownStep step) {
    if (observer) observer(step);
  };
  ReleaseComponents();
  done(TeardownStep::kComponentsReleased);
  std::shared_ptr<StreamMsgProcessor> link = m_link;
  AVShareUtil::CallStreamLink(link, 0, 0, 0);
  done(TeardownStep::kLinkCalled);
  if (m_event) {
    m_event->Close();
    m_event.reset();
  }
  done(TeardownStep::kEventClosed);
  if (m_channel) {
    m_channel->Release();
    m_channel = nullptr;
  }
  m_channelCallback = nullptr;
  done(TeardownStep::kChannelReleased);
  if (m_outputs) {
    m_outputs->clear();
    m_outputs.reset();
  }
  done(TeardownStep::kOutputsFreed);
  m_outputPath.clear();
  m_inputs.clear();
  done(TeardownStep::kPathAndInputsCleared);
  m_frameLock.reset();
  m_listLock.reset();
  m_type6Callback = nullptr;
  m_type3Callback = nullptr;
  m_shared.reset();
  m_link.reset();
  done(TeardownStep::kMembersDestroyed);
}

void MediaStreamManager::OnAudioData(const uint8_t* /*data*/, uint32_t /*length*/, uint64_t /*value*/) {}

void MediaStreamManager::ReleaseComponents() {
  if (m_audioGroup) {
    IAudioEncSource* source = nullptr;
    if (SUCCEEDED(m_audioGroup->QueryInterface(IID_IAudioEncSource, reinterpret_cast<void**>(&source))) && source) {
      source->RemoveDataSink(this);
      source->Release();
    }
    m_audioGroup->Release();
    m_audioGroup = nullptr;
  }
  if (m_screenRecorder) {
    m_screenRecorder->Release();
    m_screenRecorder = nullptr;
  }
  delete[] m_buffer;
  m_buffer = nullptr;
}

void MediaStreamManager::HoldComponents(IAudioGroup* audioGroup, IScreenRecorder* screenRecorder) {
  ReleaseComponents();
  m_audioGroup = audioGroup;
  m_screenRecorder = screenRecorder;
}

void MediaStreamManager::HoldEvent(std::unique_ptr<winport::NamedSemaphore> event) { m_event = std::move(event); }

void MediaStreamManager::HoldChannel(winport::SharedMemory* channel) {
  if (m_channel) m_channel->Release();
  m_channel = channel;
}

}  // namespace meetingcore
