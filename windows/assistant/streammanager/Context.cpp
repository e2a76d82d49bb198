/*
 * Ties a set of media inputs to one output: CreateInput makes an input under a new handle,
 * BookInput gives it the output as its sink, and UnBookInput clears the sink while the input keeps
 * its handle until RemoveInput or Clear. Init comes first, because the output and the protocol
 * object are null until it has built them. m_lock guards the input map and the handle counter,
 * m_protocolLock only the protocol pointer; where both are held, m_lock is taken first.
 */
#include "windows/assistant/streammanager/Context.h"

#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/InputStreamManager.h"
#include "windows/assistant/streammanager/KQProtocol.h"
#include "windows/assistant/streammanager/Output.h"

namespace streammanager {

using kelpdesk::AssistantLog;

Context::Context(RtmpPusherOptions pushers) : m_pusherOptions(std::move(pushers)) {}

Context::~Context() {
  AssistantLog("Context::~Context, Destroy context: %d\n", m_handle);
  // Clear takes each input off the output before dropping it, and booked inputs were given the
  // output as a raw pointer, so m_output has to outlive this call.
  Clear();
  m_output.reset();
  m_streams.reset();
  std::lock_guard<std::mutex> guard(m_protocolLock);
  m_protocol.reset();
}

HRESULT Context::Init(int32_t handle, StreamManager* owner, IComponentFactory* factory, ISessionManager2* sessions,
                      IMemoryAllocator* allocator, uint32_t port, const WAVEFORMATEX& format) {
  if (owner == nullptr || factory == nullptr || sessions == nullptr) {
    AssistantLog("Context init failed.\n");
    return E_FAIL;
  }
  m_handle = handle;
  m_owner = owner;
  m_allocator = allocator;
  m_streams = std::make_unique<InputStreamManager>();
  if (m_streams->Init(this, port) == E_FAIL) {
    AssistantLog("context(%d) Init InputStream failed.\n", handle);
    return E_FAIL;
  }
  m_output = std::make_unique<Output>(m_pusherOptions);
  if (m_output->Init(this, allocator, factory, format) == E_FAIL) {
    AssistantLog("context(%d) Init output failed.\n", handle);
    return E_FAIL;
  }
  auto protocol = std::make_shared<KQProtocol>();
  if (protocol->Init(handle, factory, sessions) == E_FAIL) {
    AssistantLog("context(%d) Init kq protocol failed.\n", handle);
    return E_FAIL;
  }
  // The protocol is published only after its own Init has succeeded; until then GetProtocol
  // returns null, also when an earlier step has failed.
  std::lock_guard<std::mutex> guard(m_protocolLock);
  m_protocol = std::move(protocol);
  return 0;
}

// The handle stays -1 unless an input was made or an equal one was found, so a non-zero result can
// still come with a usable handle.
uint16_t Context::CreateInput(const MediaInputDesc* desc, int32_t* inputHandle) {
  *inputHandle = -1;
  if (desc == nullptr) {
    AssistantLog("CreateInput failed, not media param.\n");
    return kNoDescription;
  }
  uint16_t result = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // The number is taken up front because the input is constructed with it, and both failure
    // branches give it back: with m_nextInput at 7, a failed call tries 7 and leaves 7 for the
    // next. Holding m_lock throughout keeps another call from taking 8 in between.
    const int32_t handle = m_nextInput++;
    auto input = std::make_shared<KQInput>(m_handle, static_cast<uint32_t>(handle), GetProtocol(), *desc);
    result = input->AddInputStream();
    if (result == 0) {
      m_inputs.emplace(handle, std::move(input));
      *inputHandle = handle;
    } else if (result == KQProtocol::kAlreadyBooked) {
      // User, media kind and media id together identify a stream. The caller gets the earlier
      // handle along with kAlreadyBooked, or -1 if this map holds no such input.
      for (const auto& [existing, other] : m_inputs) {
        const MediaInputDesc& d = other->GetStreamDesc();
        if (d.userId == desc->userId && d.mediaKind == desc->mediaKind && d.mediaId == desc->mediaId) {
          *inputHandle = existing;
          AssistantLog("create already exists input: %d.\n", existing);
          break;
        }
      }
      --m_nextInput;
    } else {
      AssistantLog("create input faild error: %d.\n", result);
      --m_nextInput;
    }
  }
  AssistantLog("CreateInput m_handle=%d input_handle=%d media_type=%d, media_id=%d .Result=%d. \n", m_handle,
               *inputHandle, desc->mediaKind, desc->mediaId, result);
  return result;
}

uint16_t Context::RemoveInput(int32_t inputHandle) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_inputs.find(inputHandle);
  if (found == m_inputs.end()) {
    AssistantLog("Context::RemoveInput, Find input failed, input handle = %d, media handle = %d.", inputHandle,
                 m_handle);
    return kNoSuchInput;
  }
  if (m_output) m_output->RemoveMediaInput(found->second->GetMediaType(), static_cast<uint32_t>(inputHandle));
  found->second->RemoveInputStream();
  // Erased last, since the media type and the stream removal above are both reached through this
  // entry.
  m_inputs.erase(found);
  return 0;
}

void Context::Clear() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    for (const auto& [handle, input] : m_inputs) {
      if (m_output) m_output->RemoveMediaInput(input->GetMediaType(), static_cast<uint32_t>(handle));
      input->RemoveInputStream();
    }
    m_inputs.clear();
  }
  std::lock_guard<std::mutex> guard(m_protocolLock);
  m_protocol.reset();
}

HRESULT Context::InitRtmpPusher(const std::vector<std::string>& urls) {
  const HRESULT result = m_output ? m_output->InitRtmpPusher(urls) : E_FAIL;
  AssistantLog("InitRtmpPusher result: %u.\n", static_cast<unsigned>(result));
  return result;
}

HRESULT Context::SetOutParam(const AudioOutputParam& audio, const VideoOutputParam& video, int32_t frameRate,
                             int32_t qualityLevel) {
  if (!m_output) return E_FAIL;
  if (const std::shared_ptr<KQProtocol> protocol = GetProtocol()) protocol->ResetRawFrameCounts();
  const uint32_t rate = static_cast<uint32_t>(frameRate);
  MixerOutputParam mixer;
  mixer.settings.width = video.width;
  mixer.settings.height = video.height;
  mixer.settings.frameRate = rate;
  mixer.settings.bitRate = Output::GetBitRate(video.width, video.height, rate, static_cast<uint32_t>(qualityLevel));
  // Twice the frame rate: 25 frames a second give 50.
  mixer.settings.keyInterval = rate * 2;
  return m_output->SetOutputParam(&audio, &mixer, &video);
}

void Context::StopRtmpPushers() {
  if (m_output) m_output->StopRtmpPushers();
}

// The result shares ownership, so the input stays valid for the caller even if RemoveInput erases
// it meanwhile.
std::shared_ptr<KQInput> Context::FindInput(uint32_t inputHandle) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_inputs.find(static_cast<int32_t>(inputHandle));
  return found == m_inputs.end() ? nullptr : found->second;
}

uint16_t Context::BookInput(uint32_t inputHandle) {
  AssistantLog("Context::BookInput, Context [%d] book input [%d].\n", m_handle, static_cast<int>(inputHandle));
  WBASELIB::WAutoLock guard(&m_lock);
  // FindInput takes m_lock again on the same thread, so the lock must be re-entrant. Holding it
  // through SetSink keeps RemoveInput and Clear from taking the input away between look-up and
  // booking.
  const std::shared_ptr<KQInput> input = FindInput(inputHandle);
  if (!input || !m_output) {
    AssistantLog("Context::BookInput, Find input handle [%d] failed, context = %d.\n", static_cast<int>(inputHandle),
                 m_handle);
    return static_cast<uint16_t>(E_FAIL & 0xFFFF);
  }
  // Only the low 16 bits of the HRESULT are returned: E_FAIL, 0x80004005, arrives as 0x4005 and no
  // longer compares equal to E_FAIL.
  return static_cast<uint16_t>(input->SetSink(m_output.get()) & 0xFFFF);
}

void Context::UnBookInput(uint32_t inputHandle) {
  AssistantLog("Context::UnBookInput, Context [%d] unbook input [%d].\n", m_handle, static_cast<int>(inputHandle));
  WBASELIB::WAutoLock guard(&m_lock);
  const std::shared_ptr<KQInput> input = FindInput(inputHandle);
  if (!input) {
    AssistantLog("Context::UnBookInput, Find input handle [%d] failed, context = %d.\n", static_cast<int>(inputHandle),
                 m_handle);
    return;
  }
  input->SetSink(nullptr);
}

uint8_t Context::GetInputMediaType(uint32_t inputHandle) {
  const std::shared_ptr<KQInput> input = FindInput(inputHandle);
  if (!input) {
    AssistantLog("Context::GetInputMediaType, Find input handle [%d] failed, context = %d.\n",
                 static_cast<int>(inputHandle), m_handle);
    return 0;
  }
  return input->GetMediaType();
}

// Hands out a shared copy, so a caller can finish its work with the protocol after Clear has reset
// the member.
std::shared_ptr<KQProtocol> Context::GetProtocol() {
  std::lock_guard<std::mutex> guard(m_protocolLock);
  return m_protocol;
}

size_t Context::InputCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inputs.size();
}

bool Context::InputDesc(int32_t inputHandle, MediaInputDesc* desc) {
  const std::shared_ptr<KQInput> input = FindInput(static_cast<uint32_t>(inputHandle));
  if (!input) return false;
  *desc = input->GetStreamDesc();
  return true;
}

}  // namespace streammanager
