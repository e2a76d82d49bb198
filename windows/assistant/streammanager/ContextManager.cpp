#include "windows/assistant/streammanager/ContextManager.h"

#include "base/WXmlParser.h"
#include "base/charset.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/RtmpUrlText.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/assistant/streammanager/LinkFields.h"
#include "windows/assistant/streammanager/OutParamRequest.h"
#include "windows/assistant/streammanager/RecordPath.h"

namespace streammanager {

using kelpdesk::AssistantLog;

namespace {

using namespace linkcmd;

constexpr int32_t kNoRecordPath = -1;
constexpr size_t kMaxRecordPathUnits = 259;

size_t Utf16Units(const std::wstring& text) {
  size_t units = 0;
  for (const wchar_t c : text) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

ContextManager::ContextManager(IComponentFactory* factory, ISessionManager2* sessions, StreamManager* owner,
                               IMemoryAllocator* allocator, uint32_t port)
    : m_factory(factory), m_sessions(sessions), m_owner(owner), m_allocator(allocator), m_port(port) {}

ContextManager::~ContextManager() {
  AssistantLog("%s()\n", "streammanager::ContextManager::~ContextManager");
  m_recorder.reset();
  JoinFinished(true);
  std::map<int32_t, std::shared_ptr<Context>> contexts;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    contexts.swap(m_contexts);
  }
  contexts.clear();
  m_handleSessions.clear();
}

void ContextManager::HandleRequest(uint16_t commandId, TiXmlElement* request, uint16_t sessionId) {
  if (m_sessions == nullptr || request == nullptr) return;
  switch (commandId) {
    case kScreenRecord:
      OnScreenRecord(request, sessionId);
      break;
    case kRecordOperation:
      OnRecordOperation(request, sessionId);
      break;
    case kRecordTime:
      OnRecordTime(sessionId);
      break;
    case kCreateContext:
      CreateContext(request, sessionId);
      break;
    case kCreateInput:
      CreateInput(request, sessionId);
      break;
    case kRemoveInput:
      RemoveInput(request, sessionId);
      break;
    case kSetOutParam:
      SetOutParam(request, sessionId);
      break;
    case kDestroyContext:
      DestoryContext(request);
      break;
    case kHeartbeat:
      Reply(sessionId, ReplyTo(kHeartbeat), {});
      break;
    default:
      break;
  }
}

void ContextManager::Reply(uint16_t sessionId, uint16_t id,
                           std::initializer_list<std::pair<const char*, int32_t>> fields) {
  TiXmlElement reply("cmd");
  WXmlParser_SetCommand(&reply, id);
  for (const auto& [name, value] : fields) WXmlParser_AddIntValue(&reply, name, value);
  SendResponse(sessionId, &reply);
}

void ContextManager::SendResponse(uint16_t sessionId, TiXmlElement* reply) {
  if (m_sessions == nullptr || sessionId == 0) return;
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  reply->Accept(&printer);
  m_sessions->SendData(sessionId, reinterpret_cast<const uint8_t*>(printer.CStr()),
                       static_cast<uint32_t>(printer.Size()));
}

void ContextManager::OnScreenRecord(TiXmlElement* request, uint16_t sessionId) {
  ScreenRecordWords w;
  int32_t* const words[] = {&w.Size,          &w.HasVideo,     &w.Profile,        &w.ClipUponWnd,   &w.CapWnd,
                            &w.CapLeft,       &w.CapTop,       &w.CapWidth,       &w.CapHeight,     &w.VideoFrameRate,
                            &w.VideoBitrate,  &w.HasAudio,     &w.AudioSampleRate, &w.AudioChannels, &w.BitsPerSample,
                            &w.AudioBitrate,  &w.MP4};
  static const char* const kNames[] = {"Size",          "HasVideo",     "Profile",         "ClipUponWnd",
                                       "CapWnd",        "CapLeft",      "CapTop",          "CapWidth",
                                       "CapHeight",     "VideoFrameRate", "VideoBitrate",  "HasAudio",
                                       "AudioSampleRate", "AudioChannels", "BitsPerSample", "AudioBitrate",
                                       "MP4"};
  static_assert(std::size(kNames) == std::size(words));
  for (size_t i = 0; i < std::size(kNames); ++i) *words[i] = IntField(request, kNames[i], 0);
  int32_t result = kNoRecordPath;
  if (const char* path = StringField(request, "RecordPath")) {
    AssistantLog("RecordPath: %s\n", path);
    std::wstring wide = WBASELIB::Utf8ToWideString(path);
    if (Utf16Units(wide) > kMaxRecordPathUnits) wide.clear();
    m_recorder.reset();
    m_stoppedRecordTime = 0;
    JoinFinished(false);
    m_recorder = std::make_unique<ScreenRecord>(m_factory, m_port);
    if (wide.empty() || !IsAcceptableRecordPath(path)) {
      AssistantLog("ContextManager::OnScreenRecord, the record path is refused: it must be absolute, without "
                   "\"..\", and name no file yet.\n");
      result = E_INVALIDARG;
    } else {
      result = m_recorder->StartRecord(w, wide);
    }
  }
  Reply(sessionId, ReplyTo(kScreenRecord), {{"Result", result}});
}

void ContextManager::OnRecordOperation(TiXmlElement* request, uint16_t sessionId) {
  const int32_t operation = IntField(request, "Operation", 0);
  AssistantLog("ContextManager::OnRecordOperation:Operation=%d.\n", operation);
  if (m_recorder) {
    if (operation == 0) {
      // The reader stops here, so that a recording started next never shares the channel
      // with it; the encoders' flush and the file's end are the finishing thread's.
      m_recorder->StopReader();
      m_stoppedRecordTime = m_recorder->GetRecordTime();
      FinishRecording(std::move(m_recorder));
    } else if (operation == 1) m_recorder->PauseRecord();
    else if (operation == 2) m_recorder->RestoreRecord();
  }
  Reply(sessionId, ReplyTo(kRecordOperation), {{"Operation", operation}, {"Result", 0}});
}

void ContextManager::FinishRecording(std::unique_ptr<ScreenRecord> recorder) {
  JoinFinished(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Flushing the encoders and writing the file's end may take seconds on a busy machine.
  std::thread thread([record = std::move(recorder), done]() mutable {
    record->StopRecord();
    record.reset();
    done->store(true);
  });
  m_finishing.push_back(Finishing{std::move(thread), std::move(done)});
}

void ContextManager::JoinFinished(bool all) {
  for (auto it = m_finishing.begin(); it != m_finishing.end();) {
    if (!all && !it->done->load()) {
      ++it;
      continue;
    }
    it->thread.join();
    it = m_finishing.erase(it);
  }
}

void ContextManager::OnRecordTime(uint16_t sessionId) {
  const uint64_t seconds = m_recorder ? m_recorder->GetRecordTime() : m_stoppedRecordTime;
  Reply(sessionId, ReplyTo(kRecordTime), {{"RecordTime", static_cast<int32_t>(seconds)}});
}

void ContextManager::CreateContext(TiXmlElement* request, uint16_t sessionId) {
  AssistantLog("%s()\n", "streammanager::ContextManager::CreateContext");
  WAVEFORMATEX format{};
  format.wFormatTag = static_cast<uint16_t>(IntField(request, "WaveFormatTag", 1));
  format.nChannels = static_cast<uint16_t>(IntField(request, "WaveChannels", 1));
  format.nSamplesPerSec = static_cast<uint32_t>(IntField(request, "WaveSamplesPerSec", 16000));
  format.wBitsPerSample = static_cast<uint16_t>(IntField(request, "WaveBitsPerSample", 16));
  format.cbSize = static_cast<uint16_t>(IntField(request, "WaveSize", 0));
  format.nBlockAlign = static_cast<uint16_t>(IntField(request, "WaveBlockAlign", 2));
  format.nAvgBytesPerSec = static_cast<uint32_t>(IntField(request, "WaveAvgBytesPerSec", 32000));
  const int32_t handle = ++m_lastHandle;
  auto context = std::make_shared<Context>();
  if (context->Init(handle, m_owner, m_factory, m_sessions, m_allocator, m_port, format) == E_FAIL) {
    CreateContextResponse(sessionId, handle, kContextInitFailed);
    AssistantLog("context init failed!!!!");
    return;
  }
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_contexts.emplace(handle, std::move(context));
  }
  m_handleSessions.push_back(HandleSession{handle, sessionId});
  CreateContextResponse(sessionId, handle, 0);
}

void ContextManager::CreateContextResponse(uint16_t sessionId, int32_t handle, int32_t result) {
  AssistantLog("%s()\n", "streammanager::ContextManager::CreateContextResponse");
  Reply(sessionId, ReplyTo(kCreateContext), {{"ContextID", handle}, {"Result", result & 0xFFFF}});
  if (result != 0 && GetContext(handle)) DeleteContextByHandle(handle);
}

void ContextManager::CreateInput(TiXmlElement* request, uint16_t sessionId) {
  AssistantLog("%s()\n", "streammanager::ContextManager::CreateInput");
  const int32_t contextId = IntField(request, "ContextID", -1);
  const int32_t userId = IntField(request, "UserID", -1);
  const int32_t mediaType = IntField(request, "MediaType", -1);
  const int32_t mediaId = IntField(request, "MediaID", -1);
  MediaInputDesc desc;
  desc.userId = static_cast<uint32_t>(userId);
  desc.mediaId = static_cast<uint8_t>(mediaId & 0xFF);
  desc.mediaKind = MediaKindOf(static_cast<uint8_t>(mediaType), desc.mediaId);
  int32_t inputHandle = -1;
  uint16_t result = kNoContext;
  if (const std::shared_ptr<Context> context = GetContext(contextId)) {
    result = context->CreateInput(&desc, &inputHandle);
  } else {
    AssistantLog("context(%d) create input faield context not exist.\n", contextId);
  }
  AssistantLog("%s()\n", "streammanager::ContextManager::CreateInputResponse");
  Reply(sessionId, ReplyTo(kCreateInput),
        {{"Result", result}, {"ContextID", contextId}, {"InputHandle", inputHandle}, {"UserID", userId},
         {"MediaType", mediaType}, {"MediaID", mediaId}});
}

void ContextManager::RemoveInput(TiXmlElement* request, uint16_t sessionId) {
  AssistantLog("%s()\n", "streammanager::ContextManager::RemoveInput");
  const int32_t contextId = IntField(request, "ContextID", -1);
  const int32_t inputId = IntField(request, "InputID", -1);
  int32_t result = 0;
  if (const std::shared_ptr<Context> context = GetContext(contextId)) {
    const uint16_t removed = context->RemoveInput(inputId);
    AssistantLog("context(%d) remove input(%d) result: %d .\n", contextId, inputId, removed);
  } else {
    result = kNoContext;
    AssistantLog("context(%d) remove input(%d) not find context, result: %d .\n", contextId, inputId, result);
  }
  AssistantLog("%s()\n", "streammanager::ContextManager::RemoveInputResponse");
  Reply(sessionId, ReplyTo(kRemoveInput), {{"ContextID", contextId}, {"InputHandle", inputId}, {"Result", result}});
}

void ContextManager::SetOutParam(TiXmlElement* request, uint16_t sessionId) {
  AssistantLog("SetOutParam element: %s \n", pushurl::CommandForLog(*request).c_str());
  OutParamRequest out;
  ReadOutParamHead(request, &out);
  int32_t result = 0;
  const std::shared_ptr<Context> context = GetContext(out.contextId);
  if (!context) {
    AssistantLog("set output param failed, context(%d) is not exist. \n", out.contextId);
    result = kNoOutputContext;
  } else {
    result = ReadOutParamBody(request, &out);
  }
  if (result == 0) {
    if (out.audio.inputs.empty() && out.video.inputs.empty()) {
      AssistantLog("context(%d) media output is empty, so clear rtmp pusher", out.contextId);
      out.urls.clear();
    }
    if (context->InitRtmpPusher(out.urls) < 0) {
      AssistantLog("context: %d set output param failed, init rtmp pusher failed. \n", out.contextId);
      result = kOutputFailed;
    } else if (const HRESULT set = context->SetOutParam(out.audio, out.video, out.frameRate, out.qualityLevel);
               set != 0) {
      AssistantLog("SetOutPutParam failed.\n");
      result = kOutputFailed;
    }
  }
  AssistantLog("context(%d) setOutParam result: %d .\n", out.contextId, result);
  Reply(sessionId, ReplyTo(kSetOutParam), {{"Result", result}, {"ContextID", out.contextId}});
}

void ContextManager::DestoryContext(TiXmlElement* request) {
  AssistantLog("%s()\n", "streammanager::ContextManager::DestoryContext");
  DeleteContextByHandle(IntField(request, "ContextID", -1));
}

bool ContextManager::DeleteContextByHandle(int32_t handle) {
  AssistantLog("%s()\n", "streammanager::ContextManager::DeleteContextByHandle");
  std::shared_ptr<Context> context;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    const auto found = m_contexts.find(handle);
    if (found == m_contexts.end()) return false;
    context = found->second;
  }
  context->Clear();
  context->StopRtmpPushers();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_contexts.erase(handle);
  }
  AssistantLog("DeleteContextByHandle end.\n");
  return true;
}

std::shared_ptr<Context> ContextManager::GetContext(int32_t handle) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_contexts.find(handle);
  if (found == m_contexts.end()) {
    AssistantLog("GetContext failed, context not exist, handle: %d .\n", handle);
    return nullptr;
  }
  return found->second;
}

std::vector<int32_t> ContextManager::ContextHandles() {
  WBASELIB::WAutoLock guard(&m_lock);
  std::vector<int32_t> handles;
  for (const auto& entry : m_contexts) handles.push_back(entry.first);
  return handles;
}

}  // namespace streammanager
