#pragma once
// streammanager::Context: one live-push mix. It owns its inputs (the streams of meeting
// users it was asked to add), the protocol object that routes the channel readers'
// frames to them, the five channel readers and the output that mixes, encodes and
// pushes. Input handles count up from 100; a failed add gives its number back.
//
// Threads: the stream manager's worker makes every call, the output's calls back into
// the context included. m_lock guards the input table; m_protocolLock guards only the
// protocol pointer, which the channel readers ask for on their own threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WLock.h"
#include "base/wtypes.h"
#include "windows/assistant/RtmpPusher.h"
#include "windows/assistant/streammanager/InputStream.h"
#include "windows/assistant/streammanager/KQInput.h"
#include "windows/assistant/streammanager/OutputContext.h"
#include "windows/assistant/streammanager/OutputParams.h"

class IComponentFactory;
class ISessionManager2;
class IMemoryAllocator;

namespace streammanager {

class StreamManager;
class Output;
class InputStreamManager;

class Context final : public IOutputContext, public IInputStreamOwner {
 public:
  static constexpr int32_t kFirstInputHandle = 100;
  static constexpr uint16_t kNoDescription = 30000;
  static constexpr uint16_t kNoSuchInput = 30013;

  // pushers: how the output makes its pushers (tests give sessions of their own).
  explicit Context(RtmpPusherOptions pushers = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // 0, or E_FAIL when a service is missing or a part cannot start.
  HRESULT Init(int32_t handle, StreamManager* owner, IComponentFactory* factory, ISessionManager2* sessions,
               IMemoryAllocator* allocator, uint32_t port, const WAVEFORMATEX& format);
  // 0 and the new input's handle; 30012 and the handle of the input that has that
  // stream already; else the failure and -1.
  uint16_t CreateInput(const MediaInputDesc* desc, int32_t* inputHandle);
  // 0, or 30013 when there is no such input.
  uint16_t RemoveInput(int32_t inputHandle);
  // Lets every input go and drops the protocol object.
  void Clear();
  HRESULT InitRtmpPusher(const std::vector<std::string>& urls);
  HRESULT SetOutParam(const AudioOutputParam& audio, const VideoOutputParam& video, int32_t frameRate,
                      int32_t qualityLevel);
  void StopRtmpPushers();

  int32_t GetHandle() override { return m_handle; }
  uint16_t BookInput(uint32_t inputHandle) override;
  void UnBookInput(uint32_t inputHandle) override;
  uint8_t GetInputMediaType(uint32_t inputHandle) override;
  std::shared_ptr<KQProtocol> GetProtocol() override;

  // For tests and status.
  Output* output() const { return m_output.get(); }
  size_t InputCount();
  // The input's stream, or false when there is none of that handle.
  bool InputDesc(int32_t inputHandle, MediaInputDesc* desc);

 private:
  std::shared_ptr<KQInput> FindInput(uint32_t inputHandle);  // takes m_lock

  RtmpPusherOptions m_pusherOptions;
  int32_t m_handle = 0;
  StreamManager* m_owner = nullptr;
  IMemoryAllocator* m_allocator = nullptr;

  WBASELIB::WLock m_lock;
  int32_t m_nextInput = kFirstInputHandle;                           // guarded by m_lock
  std::unordered_map<int32_t, std::shared_ptr<KQInput>> m_inputs;   // guarded by m_lock

  std::mutex m_protocolLock;
  std::shared_ptr<KQProtocol> m_protocol;  // guarded by m_protocolLock
  std::unique_ptr<InputStreamManager> m_streams;
  std::unique_ptr<Output> m_output;
};

}  // namespace streammanager
