#include "tests/support/FakeComponents.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include <rapidjson/document.h>

#include "base/charset.h"
#include "filetransfer/WFileListItem.h"
#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "gantrel/framework/componentmodule.h"
#include "gantrel/framework/frameworkobject.h"

namespace testsupport {

namespace {

// Also held while Make runs, so creations come one at a time and nothing reached from Make may
// lock it again.
std::mutex g_kitLock;
FakeComponents* g_kit = nullptr;  // guarded by g_kitLock

std::string Text(const char* text) { return text ? text : "null"; }
std::string N(int64_t value) { return std::to_string(value); }

// UTF-8 of wide text; "null" for none.
std::string Narrow(const wchar_t* text) {
  if (!text) return "null";
  if (!*text) return "";
  // UTF-8 needs at most four bytes for a character, plus one for the terminator: three characters
  // get 13 bytes. The spare bytes are cut off after the conversion.
  std::string out(std::char_traits<wchar_t>::length(text) * 4 + 1, '\0');
  if (WBASELIB::WideToUtf8(text, out.data(), uint32_t(out.size())) == 0) return "?";
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// Only the first field, as eight hex digits, which with the terminator fill the nine bytes: Data1
// 0x1A2B gives 00001A2B.
std::string GuidHead(const GUID& guid) {
  char text[9] = {};
  std::snprintf(text, sizeof text, "%08X", unsigned(guid.Data1));
  return text;
}

// The kit's tag of an object through one of its interfaces; none when it lacks the
// interface, "other" when the kit did not make it (a real component).
template <typename Interface>
std::optional<std::string> TagThrough(IUnknown* object, REFIID iid) {
  auto* face = static_cast<Interface*>(nullptr);
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face)))) return std::nullopt;
  // A cross-cast from the interface to the kit's base; it yields null for an object of any other
  // class.
  const auto* made = dynamic_cast<const FakeComponentBase*>(face);
  // Copied before the Release below, which may drop the last reference to the object.
  std::string tag = made ? made->Tag() : "other";
  face->Release();
  return tag;
}

// The kit's tag of a component it made, "other" for any other object, or "0" for null.
std::string TagOf(IUnknown* object) {
  if (!object) return "0";
  // The first interface the object answers decides. The screen-share render manager answers its
  // own id only, so it needs a question of its own; a fake with none of these five interfaces,
  // such as the whiteboard, reads "other" as well.
  if (auto tag = TagThrough<IAudioDevice>(object, IID_IAudioDevice)) return *tag;
  if (auto tag = TagThrough<IVideoDevice>(object, IID_IVideoDevice)) return *tag;
  if (auto tag = TagThrough<IVideoRenderManager>(object, IID_IVideoRenderManager)) return *tag;
  if (auto tag = TagThrough<IVideoRenderManager>(object, wmultiavmp::IID_IVncRenderManager)) return *tag;
  if (auto tag = TagThrough<IMediaGraber>(object, IID_IMediaGraber)) return *tag;
  return "other";
}

// With a kit in place a refused creation reports the kit's creationFailure; without one it is
// E_FAIL. The reference that Make adds belongs to the kit, not to the caller.
FRAMEWORKSDK::INonDelegatingUnknown* Create(const char* name, HRESULT* hr) {
  if (!hr) return nullptr;
  std::lock_guard<std::mutex> hold(g_kitLock);
  FakeComponentBase* made = g_kit ? g_kit->Make(name) : nullptr;
  *hr = made ? S_OK : g_kit ? g_kit->creationFailure : E_FAIL;
  return made;
}

// Each use defines one creator that passes its own name as text, so KIT_CREATOR(AudioDevice) makes
// CreateAudioDevice, which asks for "AudioDevice". The name must be one Make knows: any other
// becomes a render manager. A new class therefore needs a creator, a row in kKitClasses and a
// branch in Make.
#define KIT_CREATOR(Name)                                                                                       \
  FRAMEWORKSDK::INonDelegatingUnknown* Create##Name(IUnknown* /*outer*/, IComponentFactory* /*factory*/, HRESULT* hr) { \
    return Create(#Name, hr);                                                                                   \
  }
KIT_CREATOR(AudioDevice)
KIT_CREATOR(VideoDevice)
KIT_CREATOR(VideoRenderManager)
KIT_CREATOR(VNCRenderManager)
KIT_CREATOR(MultiAVMP)
KIT_CREATOR(JwpConnection)
KIT_CREATOR(FileManager2)
KIT_CREATOR(MultiWhiteBoard)
KIT_CREATOR(MultiWBGraphicsHelper)
KIT_CREATOR(RemoteFileConvert)
KIT_CREATOR(VncHostMP)
KIT_CREATOR(VncViewMP)
KIT_CREATOR(SystemSoundSource)
KIT_CREATOR(ScreenRecorder)
KIT_CREATOR(AudioGroup)
KIT_CREATOR(AVEnv)
KIT_CREATOR(MediaGraber)
#undef KIT_CREATOR

const ComponentClassEntry kKitClasses[] = {
    {"AudioDevice", &CLSID_AudioDevice, nullptr, &CreateAudioDevice},
    {"VideoDevice", &CLSID_VideoDevice, nullptr, &CreateVideoDevice},
    {"VideoRenderManager", &CLSID_VideoRenderManager, nullptr, &CreateVideoRenderManager},
    {"VNCRenderManager", &CLSID_VNCRenderManager, nullptr, &CreateVNCRenderManager},
    {"MultiAVMP", &CLSID_MultiAVMP, nullptr, &CreateMultiAVMP},
    {"JwpConnection", &kJwpConnectionClsid, nullptr, &CreateJwpConnection},
    {"FileManager2", &CLSID_FileManager2, nullptr, &CreateFileManager2},
    {"MultiWhiteBoard", &CLSID_MultiWhiteBoard, nullptr, &CreateMultiWhiteBoard},
    {"MultiWBGraphicsHelper", &CLSID_MultiWBGraphicsHelper, nullptr, &CreateMultiWBGraphicsHelper},
    {"RemoteFileConvert", &CLSID_RemoteFileConvert, nullptr, &CreateRemoteFileConvert},
    {"VncHostMP", &CLSID_VncHostMP, nullptr, &CreateVncHostMP},
    {"VncViewMP", &CLSID_VncViewMP, nullptr, &CreateVncViewMP},
    {"SystemSoundSource", &CLSID_SystemSoundSource, nullptr, &CreateSystemSoundSource},
    {"ScreenRecorder", &CLSID_ScreenRecorder, nullptr, &CreateScreenRecorder},
    {"AudioGroup", &CLSID_AudioGroup, nullptr, &CreateAudioGroup},
    {"AVEnv", &CLSID_AVEnv, nullptr, &CreateAVEnv},
    {"MediaGraber", &CLSID_MediaGraber, nullptr, &CreateMediaGraber},
};

// Hands out a pointer into tables that are built once and never changed, so it stays valid when
// the kit's flags change later. The flags are read at the time of the call and must be set before
// the framework asks.
HRESULT KitClassTable(const ComponentClassEntry** table, uint32_t* count) {
  // The rows the kit leaves to the real modules are left out: index bit 0 the recorder's,
  // bit 1 the file manager's, bit 2 the whiteboard's three, bit 3 the media path's three,
  // bit 4 the video device's, bit 6 the screen share's host and viewer, bit 7 the access
  // connection; the kit's "AVEnv"
  // only with bit 5.
  static const std::array<std::vector<ComponentClassEntry>, 256> variants = [] {
    std::array<std::vector<ComponentClassEntry>, 256> made;
    for (int variant = 0; variant < 256; ++variant)
      for (const ComponentClassEntry& row : kKitClasses) {
        const std::string name = row.name;
        if ((variant & 1) && name == "ScreenRecorder") continue;
        if ((variant & 2) && name == "FileManager2") continue;
        if ((variant & 4) &&
            (name == "MultiWhiteBoard" || name == "MultiWBGraphicsHelper" || name == "RemoteFileConvert"))
          continue;
        if ((variant & 8) && (name == "VideoRenderManager" || name == "MultiAVMP" || name == "JwpConnection"))
          continue;
        if ((variant & 16) && name == "VideoDevice") continue;
        // The other way round from its neighbours: this row is left out unless its bit is set.
        if (!(variant & 32) && name == "AVEnv") continue;
        if ((variant & 64) && (name == "VncHostMP" || name == "VncViewMP")) continue;
        if ((variant & 128) && name == "JwpConnection") continue;
        made[variant].push_back(row);
      }
    return made;
  }();
  std::lock_guard<std::mutex> hold(g_kitLock);
  // The flags add up to the index: a real screen recorder and a real file manager give 1 + 2 = 3,
  // a table of 14 of the 17 rows, as the kit's AVEnv is missing too. Without a kit the index is 0
  // and the table has 16 rows.
  const int variant = (g_kit && g_kit->realScreenRecorder ? 1 : 0) | (g_kit && g_kit->realFileManager ? 2 : 0) |
                      (g_kit && g_kit->realWhiteBoard ? 4 : 0) | (g_kit && g_kit->realMediaPath ? 8 : 0) |
                      (g_kit && g_kit->realVideoDevice ? 16 : 0) | (g_kit && g_kit->dongleAVEnv ? 32 : 0) |
                      (g_kit && g_kit->realScreenShare ? 64 : 0) | (g_kit && g_kit->realAccessConnection ? 128 : 0);
  if (table) *table = variants[variant].data();
  if (count) *count = uint32_t(variants[variant].size());
  return S_OK;
}

HRESULT KitCanUnloadNow() { return S_OK; }

// Looks in the full list whatever the flags say; they shape only the table that KitClassTable
// gives out.
HRESULT KitCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kKitClasses, uint32_t(std::size(kKitClasses)));
}

// The caller must have filled in the size of the table it passes; on a mismatch nothing is
// written, as the fields might lie elsewhere.
HRESULT KitFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = KitClassTable;
  table->CanUnloadNow = KitCanUnloadNow;
  table->CreateInstance = KitCreateInstance;
  return S_OK;
}

}  // namespace

HRESULT FakeRenderManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The screen-share manager answers only its own id, as the real one does: a caller
  // asking it for the video engine's manager must fail here too.
  const bool screenShare = Tag() == "VNCRenderManager";
  // One class plays both managers and the tag tells which. The video engine's manager takes either
  // id, so only the screen-share one is strict.
  if (WBASELIB::IsEqualGuid(iid, screenShare ? wmultiavmp::IID_IVncRenderManager : IID_IVideoRenderManager) ||
      (!screenShare && WBASELIB::IsEqualGuid(iid, wmultiavmp::IID_IVncRenderManager)) ||
      WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IVideoRenderManager*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeRenderManager::AddRender2(void* /*window*/, const WBASE_NOTIFY* notify, uint32_t* renderId,
                                      void* /*view*/) {
  HRESULT result = Note("AddRender2");
  // The failures are used up one by one: with 2 set, the first two calls return E_FAIL and the
  // third gets the scripted result. The call is in the trace either way.
  if (m_addRenderFailures.load() > 0) {
    --m_addRenderFailures;
    result = E_FAIL;
  }
  if (!renderId || result < 0) return result;
  *renderId = m_nextRender++;
  Keep(*renderId, notify);
  return result;
}

HRESULT FakeRenderManager::SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) {
  if (!rect) return Note("SetRenderRect", N(renderId) + ",0");
  return Note("SetRenderRect", N(renderId) + "," + N(rect->left) + "," + N(rect->top) + "," + N(rect->right) + "," +
                                   N(rect->bottom));
}

HRESULT FakeMultiAVMP::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMultiAVMP) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IMultiAVMP*>(this), out);
  return E_NOINTERFACE;
}

// The devices and managers are recorded by tag and not just as present, so a test sees whether the
// right one was passed in each place, or "0" for none; the connection and the configuration show
// only whether they were given.
HRESULT FakeMultiAVMP::Initialize(sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                                  IUnknown* videoRenderManager, IUnknown* vncRenderManager, void* configCenter) {
  return Note("Initialize", std::string(connection ? "connection" : "0") + "," + TagOf(audioDevice) + "," +
                                TagOf(videoRenderManager) + "," + TagOf(vncRenderManager) + "," +
                                (configCenter ? "config" : "0"));
}

HRESULT FakeMultiAVMP::AddSourceDefault(uint8_t mediaType, const char* mediaId, IUnknown* source) {
  return Note("AddSourceDefault", N(mediaType) + "," + Text(mediaId) + "," + TagOf(source));
}

HRESULT FakeMultiAVMP::AddSource(uint8_t mediaType, const char* mediaId, IUnknown* source, int32_t sessionType) {
  HRESULT result = Note("AddSource", N(mediaType) + "," + Text(mediaId) + "," + TagOf(source) + "," + N(sessionType));
  if (m_addSourceFailures.load() > 0) {
    --m_addSourceFailures;
    result = E_FAIL;
  }
  return result;
}

HRESULT FakeMultiAVMP::RemoveSource(uint8_t mediaType, const char* mediaId) {
  return Note("RemoveSource", N(mediaType) + "," + Text(mediaId));
}

HRESULT FakeMultiAVMP::EnableWinSizeAdaptive(uint8_t mediaType, const char* mediaId, uint8_t enable) {
  return Note("EnableWinSizeAdaptive", N(mediaType) + "," + Text(mediaId) + "," + N(enable));
}

HRESULT FakeMultiAVMP::EnableSend(uint8_t mediaType, const char* mediaId, uint8_t enable) {
  return Note("EnableSend", N(mediaType) + "," + Text(mediaId) + "," + N(enable));
}

HRESULT FakeMultiAVMP::StartRecvMediaDefault(const char* userId, uint8_t mediaType, const char* mediaId,
                                             uint32_t renderId) {
  return Note("StartRecvMediaDefault", Text(userId) + "," + N(mediaType) + "," + Text(mediaId) + "," + N(renderId));
}

HRESULT FakeMultiAVMP::StartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint32_t renderId,
                                      int32_t sessionType) {
  return Note("StartRecvMedia", Text(userId) + "," + N(mediaType) + "," + Text(mediaId) + "," + N(renderId) + "," +
                                    N(sessionType));
}

HRESULT FakeMultiAVMP::StopRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId) {
  return Note("StopRecvMedia", Text(userId) + "," + N(mediaType) + "," + Text(mediaId));
}

HRESULT FakeMultiAVMP::PauseRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint8_t pause) {
  return Note("PauseRecvMedia", Text(userId) + "," + N(mediaType) + "," + Text(mediaId) + "," + N(pause));
}

HRESULT FakeMultiAVMP::SetDataSink(const char* userId, uint64_t userData, uint8_t mediaType, const char* mediaId,
                                   wmultiavmp::IMediaDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    // Without a sink, media type 0 clears the sinks of all users, while any other type removes the
    // one entry that matches all three parts. A null user or media id is filed under the text
    // "null".
    if (sink)
      m_sinks[{Text(userId), mediaType, Text(mediaId)}] = sink;
    else if (mediaType == 0)
      m_sinks.clear();
    else
      m_sinks.erase({Text(userId), mediaType, Text(mediaId)});
  }
  return Note("SetDataSink", Text(userId) + "," + N(int64_t(userData)) + "," + N(mediaType) + "," + Text(mediaId) +
                                 "," + (sink ? "sink" : "0"));
}

// The numbers are turned into decimal text to match the keys of SetDataSink: user 7, type 2, media
// 1 looks for ("7", 2, "1"). False means that no sink is set for them.
bool FakeMultiAVMP::Deliver(uint32_t userId, uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                            uint64_t sizeWord) {
  // Held during the callback, so once SetDataSink has removed a sink no delivery still uses it.
  // The sink must not call SetDataSink from inside OnMediaData, as it would wait for itself.
  std::lock_guard<std::mutex> hold(m_sinkLock);
  const auto found = m_sinks.find({std::to_string(userId), mediaType, std::to_string(mediaId)});
  if (found == m_sinks.end()) return false;
  found->second->OnMediaData(mediaType, mediaId, data, length, userId, sizeWord);
  return true;
}

HRESULT FakeMultiAVMP::WriteMediaSample(const char* userId, uint8_t mediaType, const char* mediaId,
                                        const uint8_t* /*data*/, uint32_t length) {
  return Note("WriteMediaSample", Text(userId) + "," + N(mediaType) + "," + Text(mediaId) + "," + N(length));
}

HRESULT FakeMultiAVMP::SimulationLogin(const char* userId, uint8_t mediaType, const char* mediaId) {
  return Note("SimulationLogin", Text(userId) + "," + N(mediaType) + "," + Text(mediaId));
}

HRESULT FakeMultiAVMP::FlushRecvReport(const char* streamId) { return Note("FlushRecvReport", Text(streamId)); }

// Writes none of the three values, so the caller sees whatever it had put there.
// GetReceiverStatistic does the same with its five.
HRESULT FakeMultiAVMP::GetSenderNetState(uint8_t mediaType, const char* mediaId, int32_t* /*loss*/, int32_t* /*rtt*/,
                                         int32_t* /*jitter*/) {
  return Note("GetSenderNetState", N(mediaType) + "," + Text(mediaId));
}

HRESULT FakeMultiAVMP::GetReceiverStatistic(const char* userId, uint8_t mediaType, const char* mediaId,
                                            int32_t* /*loss*/, int32_t* /*rtt*/, int32_t* /*jitter*/,
                                            int32_t* /*frameRate*/, int32_t* /*kbps*/) {
  return Note("GetReceiverStatistic", Text(userId) + "," + N(mediaType) + "," + Text(mediaId));
}

HRESULT FakeMultiAVMP::RestartRecvMedia(const char* streamId, const char* streamServer) {
  return Note("RestartRecvMedia", Text(streamId) + "," + Text(streamServer));
}

HRESULT FakeMultiAVMP::RerequestAllRecv(uint32_t unused1, uint32_t unused2) {
  return Note("RerequestAllRecv", N(unused1) + "," + N(unused2));
}

HRESULT FakeMultiAVMP::StartRecvMediaByStream(const char* userId, uint8_t mediaType, const char* mediaId,
                                              const char* mediaOwner, uint32_t ignored, int32_t sessionType) {
  return Note("StartRecvMediaByStream", Text(userId) + "," + N(mediaType) + "," + Text(mediaId) + "," +
                                            Text(mediaOwner) + "," + N(ignored) + "," + N(sessionType));
}

FakeComponents::FakeComponents() {
  {
    std::lock_guard<std::mutex> hold(g_kitLock);
    // Set before the module is installed below, so that the first look at the class table already
    // finds this kit's flags.
    g_kit = this;
  }
  SetFrameTestModulesForTest({&KitFillModuleTable});
}

FakeComponents::~FakeComponents() {
  // The module goes first, so that no new creation starts; clearing g_kit then waits on the lock
  // for one that is still running.
  SetFrameTestModulesForTest({});
  {
    std::lock_guard<std::mutex> hold(g_kitLock);
    // A newer kit may have taken the place; its entry must stay.
    if (g_kit == this) g_kit = nullptr;
  }
  // What the core still holds (the online manager's connections, until the container's
  // Release) outlives the kit's trace.
  for (FakeComponentBase* made : m_made) {
    // The trace is a member of the kit and ends with it. A fake that others still hold must forget
    // it before the kit gives up its own reference.
    made->SetTrace(nullptr);
    made->NonDelegatingRelease();
  }
}

namespace {

constexpr uint32_t kScriptNameChars = 256;

bool ScriptNames(const rapidjson::Value& value, std::vector<std::wstring>* out) {
  if (!value.IsArray()) return false;
  for (const rapidjson::Value& name : value.GetArray()) {
    if (!name.IsString()) return false;
    std::wstring wide(kScriptNameChars, L'\0');
    // Zero from the conversion means failure, so an empty name skips it and stays the empty string
    // that the zero-filled buffer gives.
    if (name.GetStringLength() > 0 && WBASELIB::Utf8ToWide(name.GetString(), wide.data(), kScriptNameChars) == 0)
      return false;
    wide.resize(std::char_traits<wchar_t>::length(wide.c_str()));
    out->push_back(wide);
  }
  return true;
}

}  // namespace

// `error` must not be null here. Making the kit installs it at once, before the script is applied;
// when the script is bad, the kit's destructor takes it out again.
std::unique_ptr<FakeComponents> FakeComponents::FromScriptFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer directly and leave its state alone, so this catches a
  // file that did not open. An empty file gets past it and fails in LoadScript as not being an
  // object.
  if (!in.good() && !in.eof()) {
    *error = "cannot read the file";
    return nullptr;
  }
  auto kit = std::make_unique<FakeComponents>();
  if (!kit->LoadScript(text, error)) return nullptr;
  return kit;
}

// Reads everything into local copies and assigns them only at the end, so a bad script changes
// nothing and a member left out keeps its present value. Components made earlier are not touched.
bool FakeComponents::LoadScript(const std::string& json, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError() || !document.IsObject()) return fail("not a JSON object");
  std::vector<std::wstring> lists[3] = {microphones, speakers, cameras};
  const char* const listNames[3] = {"microphones", "speakers", "cameras"};
  for (int i = 0; i < 3; ++i) {
    const auto member = document.FindMember(listNames[i]);
    if (member == document.MemberEnd()) continue;
    lists[i].clear();
    if (!ScriptNames(member->value, &lists[i])) return fail(std::string(listNames[i]) + ": not a list of names");
  }
  std::vector<int32_t> ids = cameraIds;
  if (const auto member = document.FindMember("cameraIds"); member != document.MemberEnd()) {
    if (!member->value.IsArray()) return fail("cameraIds: not a list");
    ids.clear();
    for (const rapidjson::Value& id : member->value.GetArray()) {
      if (!id.IsInt()) return fail("cameraIds: not a list of numbers");
      ids.push_back(id.GetInt());
    }
  }
  std::set<std::string> failing;
  if (const auto member = document.FindMember("fail"); member != document.MemberEnd()) {
    if (!member->value.IsArray()) return fail("fail: not a list");
    for (const rapidjson::Value& name : member->value.GetArray()) {
      if (!name.IsString()) return fail("fail: not a list of names");
      failing.insert(name.GetString());
    }
  }
  std::vector<std::pair<std::string, HRESULT>> results;
  if (const auto member = document.FindMember("results"); member != document.MemberEnd()) {
    if (!member->value.IsObject()) return fail("results: not an object");
    for (const auto& result : member->value.GetObject()) {
      // Takes a code in signed or unsigned form: -2147467259 and 2147500037 both become
      // 0x80004005. Numbers beyond 32 bits are refused, since the cast would cut them.
      if (!result.value.IsInt64() || result.value.GetInt64() < INT32_MIN || result.value.GetInt64() > UINT32_MAX)
        return fail("results: a code is not a 32-bit number");
      results.emplace_back(result.name.GetString(), HRESULT(uint32_t(result.value.GetInt64())));
    }
  }
  JwpConnectionScript jwp = jwpScript;
  if (const auto member = document.FindMember("jwp"); member != document.MemberEnd()) {
    if (!member->value.IsObject()) return fail("jwp: not an object");
    const std::pair<const char*, std::optional<int32_t>*> outcomes[] = {
        {"loginResult", &jwp.loginResult}, {"gatewayResult", &jwp.gatewayResult}, {"joinResult", &jwp.joinResult},
        {"leaveResult", &jwp.leaveResult}, {"logoutResult", &jwp.logoutResult}};
    for (const auto& outcome : member->value.GetObject()) {
      auto known = std::find_if(std::begin(outcomes), std::end(outcomes),
                                [&](const auto& o) { return outcome.name == o.first; });
      if (known == std::end(outcomes)) return fail(std::string("jwp: unknown member ") + outcome.name.GetString());
      // null empties the optional, which is not the same as 0 or as leaving the member out: a
      // member left out keeps the outcome the kit already had.
      if (outcome.value.IsNull()) {
        known->second->reset();
      } else if (outcome.value.IsInt()) {
        *known->second = outcome.value.GetInt();
      } else {
        return fail(std::string("jwp: ") + outcome.name.GetString() + " is not a number or null");
      }
    }
  }
  bool realFiles = realFileManager;
  if (const auto member = document.FindMember("realFileManager"); member != document.MemberEnd()) {
    if (!member->value.IsBool()) return fail("realFileManager: not true or false");
    realFiles = member->value.GetBool();
  }
  jwpScript = jwp;
  realFileManager = realFiles;
  microphones = lists[0];
  speakers = lists[1];
  cameras = lists[2];
  cameraIds = ids;
  // These two add to what earlier scripts gave, while the lists and flags above are replaced.
  m_failing.insert(failing.begin(), failing.end());
  m_results.insert(m_results.end(), results.begin(), results.end());
  return true;
}

FakeComponentBase* FakeComponents::Make(const std::string& name) {
  std::string tag = name;
  // Three classes number their components from 0 up, as in VideoDevice#0 and VideoDevice#1. A
  // refused creation uses up its number too.
  if (name == "VideoDevice") tag += "#" + std::to_string(m_videoCount++);
  if (name == "JwpConnection") tag += "#" + std::to_string(m_jwpCount++);
  if (name == "VncViewMP") tag += "#" + std::to_string(m_viewCount++);
  m_trace.Add("Kit.Create(" + tag + ")");
  // A name in the failing set matches with or without its number: "VideoDevice#1" refuses just the
  // second one, "VideoDevice" all of them. The attempt is in the trace already.
  if (m_failing.count(tag) || m_failing.count(name)) return nullptr;
  FakeComponentBase* made = nullptr;
  if (name == "AudioDevice") {
    auto* audio = new FakeAudioDevice();
    audio->SetMicrophones(microphones);
    audio->SetSpeakers(speakers);
    made = audio;
  } else if (name == "VideoDevice") {
    auto* video = new FakeVideoDevice(tag);
    video->SetCameras(cameras);
    video->SetCameraIds(cameraIds);
    made = video;
  } else if (name == "MultiAVMP") {
    made = new FakeMultiAVMP();
  } else if (name == "FileManager2") {
    made = new FakeFileManager2(fileLoginResult);
  } else if (name == "MultiWhiteBoard") {
    made = new FakeWhiteBoard();
  } else if (name == "MultiWBGraphicsHelper") {
    made = new FakeWBGraphicsHelper();
  } else if (name == "RemoteFileConvert") {
    made = new FakeRemoteFileConvert();
  } else if (name == "VncHostMP") {
    made = new FakeVncHost();
  } else if (name == "VncViewMP") {
    made = new FakeVncView(tag);
  } else if (name == "SystemSoundSource") {
    made = new FakeSystemSoundSource();
  } else if (name == "ScreenRecorder") {
    made = new FakeScreenRecorder(screenRecorderStartMs);
  } else if (name == "AudioGroup") {
    made = new FakeAudioGroup();
  } else if (name == "MediaGraber") {
    made = new FakeMediaGraber();
  } else if (name == "AVEnv") {
    made = new FakeDongleAVEnv();
  } else if (name == "JwpConnection") {
    auto* connection = new FakeJwpConnection(tag);
    connection->SetScript(jwpScript);
    made = connection;
  } else {
    made = new FakeRenderManager(name);
  }
  made->SetOwnedByReferences();
  made->SetTrace(&m_trace);
  // Results are named by class and call. For a MultiAVMP, "MultiAVMP.AddSource" matches in its
  // first 10 characters, dot included, and sets the result of "AddSource". The class name is used
  // without a number, so a result for VideoDevice holds for each video device made from then on.
  for (const auto& [call, code] : m_results)
    if (call.compare(0, name.size() + 1, name + ".") == 0) made->SetResult(call.substr(name.size() + 1), code);
  // The kit's own reference keeps the fake alive until the kit ends, even when the code under test
  // lets go, so the pointers from the look-ups below stay good and StillHeld can take 1 as the
  // base.
  made->NonDelegatingAddRef();
  m_made.push_back(made);
  return made;
}

// The tag stands for the class, as Make builds this class alone under it; that is what makes the
// unchecked cast right. The look-ups do not lock g_kitLock, so they belong at moments when no
// component is being made.
std::vector<FakeScreenRecorder*> FakeComponents::ScreenRecorders() const {
  std::vector<FakeScreenRecorder*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "ScreenRecorder") out.push_back(static_cast<FakeScreenRecorder*>(made));
  return out;
}

std::vector<FakeAudioGroup*> FakeComponents::AudioGroups() const {
  std::vector<FakeAudioGroup*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "AudioGroup") out.push_back(static_cast<FakeAudioGroup*>(made));
  return out;
}

FakeAudioDevice* FakeComponents::Audio() const {
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "AudioDevice") return static_cast<FakeAudioDevice*>(made);
  return nullptr;
}

// Compares the 12 characters of "VideoDevice#". The index in the result is the device's number as
// long as no creation was refused.
std::vector<FakeVideoDevice*> FakeComponents::Videos() const {
  std::vector<FakeVideoDevice*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag().compare(0, 12, "VideoDevice#") == 0) out.push_back(static_cast<FakeVideoDevice*>(made));
  return out;
}

// The cast is not checked, so the tag must be "VideoRenderManager" or "VNCRenderManager"; the tag
// of another fake would give a pointer of the wrong class.
FakeRenderManager* FakeComponents::RenderManager(const std::string& tag) const {
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == tag) return static_cast<FakeRenderManager*>(made);
  return nullptr;
}

std::vector<FakeJwpConnection*> FakeComponents::JwpConnections() const {
  std::vector<FakeJwpConnection*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag().rfind("JwpConnection#", 0) == 0) out.push_back(static_cast<FakeJwpConnection*>(made));
  return out;
}

FakeFileManager2* FakeComponents::FileManager() const {
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "FileManager2") return static_cast<FakeFileManager2*>(made);
  return nullptr;
}

std::vector<FakeFileManager2*> FakeComponents::FileManagers() const {
  std::vector<FakeFileManager2*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "FileManager2") out.push_back(static_cast<FakeFileManager2*>(made));
  return out;
}

FakeWhiteBoard* FakeComponents::WhiteBoard() const {
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "MultiWhiteBoard") return static_cast<FakeWhiteBoard*>(made);
  return nullptr;
}

HRESULT FakeFileManager2::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IFileManager) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IFileManager*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeFileManager2::Initialize(ISessionManager2* /*sessionManager*/, const wchar_t* folder,
                                    const wchar_t* tempFolder) {
  return Note("Initialize", Narrow(folder) + "," + Narrow(tempFolder));
}

HRESULT FakeFileManager2::Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType,
                               uint32_t roomId, int32_t loginType, const char* localNodeId, const wchar_t* userName,
                               const char* userPassword, const char* roomPassword, const char* token,
                               IFileListNotify* notify) {
  {
    std::lock_guard<std::mutex> hold(m_secretLock);
    // Kept aside so that a test can still check them, in the order user name, user password, room
    // password, token. They are stored even when the login is scripted to fail.
    m_secrets = {Narrow(userName), Text(userPassword), Text(roomPassword), Text(token)};
  }
  // Secrets never reach a trace that a test or a tool may print.
  const auto hidden = [](const std::string&) { return std::string("***"); };
  const HRESULT hr = Note("Login", N(appId) + "," + Text(addrLink) + "," + Text(roomNodeId) + "," + N(terminalType) +
                                       "," + N(roomId) + "," + N(loginType) + "," + Text(localNodeId) + "," +
                                       hidden(Narrow(userName)) + "," + hidden(Text(userPassword)) + "," +
                                       hidden(Text(roomPassword)) + "," + hidden(Text(token)) + "," +
                                       (notify ? "notify" : "0"));
  if (FAILED(hr)) return hr;
  m_notify = notify;
  // Runs inside Login on the caller's thread, so the caller hears the result before Login returns.
  // Without a login result set, nothing is reported.
  if (notify && m_loginResult) notify->OnLoginResult(0, 0, 0, *m_loginResult);
  return hr;
}

std::vector<std::string> FakeFileManager2::LoginSecrets() const {
  std::lock_guard<std::mutex> hold(m_secretLock);
  return m_secrets;
}

HRESULT FakeFileManager2::Logout() {
  m_notify = nullptr;
  return Note("Logout");
}

HRESULT FakeWhiteBoard::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IWMultiWhiteBoard) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IWMultiWhiteBoard*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeWhiteBoard::Initialize(ISessionManager2* /*sessionManager*/, IFileManager* fileManager) {
  return Note("Initialize", fileManager ? "files" : "0");
}

HRESULT FakeWhiteBoard::Create(int32_t mode, const GUID& /*serverGuid*/, uint32_t localUserId, uint32_t /*checkCode*/,
                               uint16_t appId, const char* addrLink, const wchar_t* /*userDataPath*/,
                               multiwhiteboard::IMultiWhiteBoardNotify* notify) {
  const HRESULT result = Note("Create", N(mode) + "," + N(localUserId) + "," + N(appId) + "," + Text(addrLink));
  // The notify object is bound only by a successful Create; until then Fire returns false.
  if (SUCCEEDED(result)) {
    std::lock_guard<std::mutex> hold(m_notifyLock);
    m_notify = notify;
  }
  return result;
}

FakeWhiteBoard::~FakeWhiteBoard() {
  // The firing thread must be joined first: it uses this object, and destroying a std::thread that
  // is still joinable ends the program.
  StopFiring();
  Unbind();
}

// Once this returns no callback is running or can start: the loop has been joined, and Unbind had
// to wait for the lock that Fire holds during its callback. It must not be called from inside a
// callback, where it would wait for itself.
HRESULT FakeWhiteBoard::Destroy() {
  const HRESULT result = Note("Destroy");
  StopFiring();
  Unbind();
  return result;
}

void FakeWhiteBoard::Unbind() {
  std::lock_guard<std::mutex> hold(m_notifyLock);
  m_notify = nullptr;
}

multiwhiteboard::IMultiWhiteBoardNotify* FakeWhiteBoard::BoundNotify() const {
  std::lock_guard<std::mutex> hold(m_notifyLock);
  return m_notify;
}

// Runs the callback on a thread of its own and waits for it, so the notify object is called from a
// foreign thread. The callback must not need the calling thread, which is blocked in join.
bool FakeWhiteBoard::Fire(const Callback& callback) {
  bool called = false;
  std::thread thread([&] {
    std::lock_guard<std::mutex> bound(m_notifyLock);
    if (m_notify == nullptr) return;
    callback(m_notify);
    called = true;
  });
  thread.join();
  return called;
}

void FakeWhiteBoard::StartFiring(Callback callback) {
  // Ends an earlier loop, and does so before the lock is taken, as StopFiring takes the same one.
  StopFiring();
  std::lock_guard<std::mutex> hold(m_firingLock);
  // Cleared before the thread starts, which would otherwise see the old stop and end at once.
  m_stop = false;
  m_fired = 0;
  m_firing = std::thread([this, callback = std::move(callback)] {
    while (!m_stop) {
      // Taken anew for each round, so that Unbind can get in between two callbacks. An unbound
      // board ends the loop without StopFiring.
      std::lock_guard<std::mutex> bound(m_notifyLock);
      if (m_notify == nullptr) return;
      callback(m_notify);
      ++m_fired;
    }
  });
}

// Gives the number of callbacks completed by the last loop. With no loop running it gives the same
// number again, so it may be called twice.
uint64_t FakeWhiteBoard::StopFiring() {
  std::lock_guard<std::mutex> hold(m_firingLock);
  m_stop = true;
  if (m_firing.joinable()) m_firing.join();
  return m_fired;
}

// The scripted result doubles as the board id returned: a script with "MultiWhiteBoard.Open": 5
// makes both forms of Open return 5.
uint32_t FakeWhiteBoard::Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* filePath, const uint32_t* size,
                              uint32_t length) {
  const std::string extent = size ? N(size[0]) + "," + N(size[1]) : "null";
  return static_cast<uint32_t>(
      Note("Open", N(ownerUserId) + "," + N(rightsIndex) + "," + Text(filePath) + "," + extent + "," + N(length)));
}

uint32_t FakeWhiteBoard::Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM* item) {
  return static_cast<uint32_t>(Note(
      "Open", N(ownerUserId) + "," + N(rightsIndex) + ",item:" + (item ? GuidHead(item->guidFile) : std::string("null"))));
}

HRESULT FakeWhiteBoard::SetScroll(uint32_t boardId, const multiwhiteboard::WBPoint* point) {
  return Note("SetScroll", N(boardId) + "," + (point ? N(point->x) + "," + N(point->y) : std::string("null")));
}

// Takes the object over, also when the scripted result is a failure, so the caller must not delete
// it. The trace holds board, page and the object's type and id: "1,0,3:12" is object 12 of type 3
// on page 0 of board 1.
HRESULT FakeWhiteBoard::Keep(const char* operation, uint32_t boardId, int32_t page,
                             multiwhiteboard::WBGraphicsObj* object) {
  const std::string what = object ? N(object->m_obj_type) + ":" + N(object->m_id) : std::string("null");
  const HRESULT result = Note(operation, N(boardId) + "," + N(page) + "," + what);
  if (object) {
    std::lock_guard<std::mutex> hold(m_objectsLock);
    m_objects.emplace_back(object);
  }
  return result;
}

HRESULT FakeWhiteBoard::AddObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) {
  return Keep("AddObject", boardId, page, object);
}

HRESULT FakeWhiteBoard::ModifyObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) {
  return Keep("ModifyObject", boardId, page, object);
}

// Bare pointers into what the board keeps, in the order received. A modified object is a new entry
// beside the added one, not in its place.
std::vector<const multiwhiteboard::WBGraphicsObj*> FakeWhiteBoard::Objects() const {
  std::lock_guard<std::mutex> hold(m_objectsLock);
  std::vector<const multiwhiteboard::WBGraphicsObj*> objects;
  for (const auto& object : m_objects) objects.push_back(object.get());
  return objects;
}

HRESULT FakeWhiteBoard::SetParentGuid(const GUID* guid) { return Note("SetParentGuid", guid ? GuidHead(*guid) : "0"); }

HRESULT FakeWhiteBoard::SetWBFolder(const wchar_t* folder) { return Note("SetWBFolder", Narrow(folder)); }

HRESULT FakeWBGraphicsHelper::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMultiWBGraphicsHelper) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IMultiWBGraphicsHelper*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeRemoteFileConvert::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IRemoteFileConvert) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IRemoteFileConvert*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeRemoteFileConvert::Create(IRemoteFileConvertNotify* notify) {
  const HRESULT result = Note("Create", notify ? "notify" : "0");
  if (SUCCEEDED(result) && notify) {
    std::lock_guard<std::mutex> hold(m_notifyLock);
    m_notify = notify;
  }
  return result;
}

HRESULT FakeRemoteFileConvert::Destroy() {
  const HRESULT result = Note("Destroy");
  // Waits for a callback that Fire has running, so after Destroy the notify object is not called
  // again. Unlike the binding in Create, this happens whatever the scripted result is.
  std::lock_guard<std::mutex> hold(m_notifyLock);
  m_notify = nullptr;
  return result;
}

uint32_t FakeRemoteFileConvert::Convert(const GUID* parent, const char* path, uint8_t saveInServer,
                                        const char* outputFormat, uint32_t quality) {
  return static_cast<uint32_t>(Note("Convert", (parent ? GuidHead(*parent) : std::string("0")) + "," + Text(path) + "," +
                                                   N(saveInServer) + "," + Text(outputFormat) + "," + N(quality)));
}

IRemoteFileConvertNotify* FakeRemoteFileConvert::BoundNotify() const {
  std::lock_guard<std::mutex> hold(m_notifyLock);
  return m_notify;
}

// The same way of calling as FakeWhiteBoard::Fire: on a fresh thread, awaited, with the lock held;
// false when nothing is bound.
bool FakeRemoteFileConvert::Fire(const Callback& callback) {
  bool called = false;
  std::thread thread([&] {
    std::lock_guard<std::mutex> bound(m_notifyLock);
    if (m_notify == nullptr) return;
    callback(m_notify);
    called = true;
  });
  thread.join();
  return called;
}

// One object behind three interfaces, each with its own cast because their pointers differ.
// IUnknown goes through IMediaGraber each time, so that the object has one identity.
HRESULT FakeMediaGraber::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMediaGraber) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IMediaGraber*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IAudioEncSource))
    return FrameGetInterface(static_cast<IAudioEncSource*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IVideoEncSource))
    return FrameGetInterface(static_cast<IVideoEncSource*>(this), out);
  *out = nullptr;
  return E_NOINTERFACE;
}

// Words in the file name choose the outcome: "picture-sound.mp4" opens with video and audio,
// "broken.mp4" fails with `info` untouched, and "picture-torn.mp4" fills in the video and then
// fails. The words are matched as written, in small letters.
HRESULT FakeMediaGraber::Open(const wchar_t* file, MediaShareFileInfo* info) {
  const std::string name = file ? Narrow(file) : "null";
  const HRESULT result = Note("Open", name);
  if (name.find("broken") != std::string::npos) return E_FAIL;
  if (info) {
    info->videoSource = name.find("picture") != std::string::npos ? static_cast<IVideoEncSource*>(this) : nullptr;
    info->audioPresent = name.find("sound") != std::string::npos ? 1 : 0;
  }
  // A file whose streams were found but whose decoders could not start.
  if (name.find("torn") != std::string::npos) return E_FAIL;
  return result;
}

HRESULT FakeMediaGraber::Update(MediaShareFileInfo* info, int32_t value) {
  const HRESULT result = Note("Update", std::to_string(value));
  if (info) info->value = value;
  return result;
}

HRESULT FakeMediaGraber::SetParam(uint32_t id, const void* value, uint32_t size) {
  int32_t number = 0;
  // Only a value of four bytes is read; a null or one of another size is recorded as 0. memcpy
  // makes no demand on the pointer's alignment.
  if (value && size == sizeof number) std::memcpy(&number, value, sizeof number);
  return Note("SetParam", std::to_string(id) + "," + std::to_string(number));
}

HRESULT FakeSystemSoundSource::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_ISystemSoundSource) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<ISystemSoundSource*>(this), out);
  return E_NOINTERFACE;
}

// Recorded first, then judged: a missing MultiAVMP or a second Start gives E_FAIL even when
// another result is scripted, and a scripted result other than S_OK comes back without anything
// being started.
HRESULT FakeSystemSoundSource::Start(IMultiAVMP* multiAVMP, IAudioDevice* audioDevice, ISystemSoundSourceAec* aec,
                                     int32_t shareMode, const char* mediaId) {
  const HRESULT scripted = Note("Start", std::string(multiAVMP ? "avnet" : "0") + "," + (audioDevice ? "audio" : "0") +
                                             "," + (aec ? "aec" : "0") + "," + N(shareMode) + "," + Text(mediaId));
  std::lock_guard<std::mutex> hold(m_lock);
  if (!multiAVMP || m_started) return E_FAIL;
  if (scripted != S_OK) return scripted;
  const std::string id = mediaId ? mediaId : "";
  // Registers itself as a source, so the AddSource call shows in the trace too when the MultiAVMP
  // is a fake. The state below is set only after this succeeded, so that Stop removes only what
  // was added.
  if (multiAVMP->AddSource(1, id.c_str(), static_cast<ISystemSoundSource*>(this), 2) != S_OK) return E_FAIL;
  m_multiAVMP = multiAVMP;
  m_mediaId = id;
  m_aec = aec;
  m_started = true;
  return S_OK;
}

HRESULT FakeSystemSoundSource::Stop() {
  Note("Stop");
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_started) return S_OK;
  m_multiAVMP->RemoveSource(1, m_mediaId.c_str());
  m_multiAVMP = nullptr;
  m_started = false;
  return S_OK;
}

int32_t FakeSystemSoundSource::SetVolume(int32_t level) {
  Note("SetVolume", N(level));
  // Maps -10000..0 evenly to 0..100 percent and clamps outside it: -2500 gives 7500 * 100 / 10000
  // = 75, while -20000 gives 0 and 3 gives 100. The division rounds down, so -9950 gives 0.
  const int32_t percent = level < -10000 ? 0 : level >= 0 ? 100 : (level + 10000) * 100 / 10000;
  m_percent = percent;
  return percent;
}

// The way back from the stored percent: 75 gives 7500 - 10000 = -2500. What SetVolume rounded off
// stays lost, so -9950 reads back as -10000.
int32_t FakeSystemSoundSource::GetVolume() { return m_percent.load() * 10000 / 100 - 10000; }

int32_t FakeSystemSoundSource::WriteAudioData(const uint8_t*, uint32_t length) {
  Note("WriteAudioData", N(length));
  return int32_t(length);
}

HRESULT FakeVncHost::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IVncHostMP) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IVncHostMP*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeVncHost::Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify, IMultiAVMP* multiAVMP,
                                IAudioDevice* audioDevice) {
  return Note("Initialize", std::string(sessionManager ? "sessions" : "0") + "," + (notify ? "notify" : "0") + "," +
                                (multiAVMP ? "MultiAVMP" : "0") + "," + TagOf(audioDevice));
}

HRESULT FakeVncHost::StartHost(const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                               const char* addrLink, void* hostParam) {
  return Note("StartHost", GuidHead(serverGuid) + "," + N(localUserId) + "," + N(checkCode) + "," + N(appId) + "," +
                               Text(addrLink) + "," + (hostParam ? "param" : "0"));
}

HRESULT FakeVncHost::StartHostJwp(void* hostParam) { return Note("StartHostJwp", hostParam ? "param" : "0"); }

HRESULT FakeVncHost::SetHostConfig(const vnchost::VncHostConfig* config) {
  // Kept for GetHostInfo even when the scripted result is a failure; a null leaves the last one in
  // place. The trace shows only its share mode.
  if (config) m_config = *config;
  return Note("SetHostConfig", config ? std::to_string(config->nShareMode) : "0");
}

HRESULT FakeVncHost::GetHostInfo(vnchost::VncHostConfig* config) {
  if (config) *config = m_config;
  return Note("GetHostInfo");
}

HRESULT FakeVncHost::GetAudioVolume(int32_t* volume) {
  if (volume) *volume = 0;
  return Note("GetAudioVolume");
}

HRESULT FakeVncHost::WriteH264Nals(const vnchost::VncHostNalList* nals) {
  return Note("WriteH264Nals", nals ? std::to_string(nals->count) : "0");
}

// Not recorded in the trace. A null callback takes the tap away, and as DeliverFrame holds the
// lock during its call, the old owner is no longer called once this returns.
HRESULT FakeVncHost::SetShareOption(void* owner, VncShareFrameCallback callback) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  m_tapOwner = owner;
  m_tapCallback = callback;
  return S_OK;
}

// Calls the tap on the caller's thread; false when none is set. The callback must not call
// SetShareOption, which would wait for the lock held here.
bool FakeVncHost::DeliverFrame(const VncShareFrame& frame) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  if (!m_tapCallback) return false;
  m_tapCallback(m_tapOwner, &frame);
  return true;
}

HRESULT FakeVncView::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IVncViewMP) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IVncViewMP*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeVncView::Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) {
  return Note("Initialize", std::string(sessionManager ? "sessions" : "0") + "," + (notify ? "notify" : "0"));
}

HRESULT FakeVncView::StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t viewedUserId,
                               uint32_t checkCode, uint16_t appId, const char* addrLink, void* viewParam) {
  return Note("StartView", GuidHead(serverGuid) + "," + N(localUserId) + "," + N(viewedUserId) + "," + N(checkCode) +
                               "," + N(appId) + "," + Text(addrLink) + "," + (viewParam ? "window" : "0"));
}

HRESULT FakeVncView::GetViewState(VncViewState* out) {
  const HRESULT hr = Note("GetViewState");
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_stateLock);
  *out = m_state;
  return hr;
}

// Stores the whole state for GetViewState but records only whether the two pointers are set: a
// window without a view reads "1,0".
HRESULT FakeVncView::SetConfig(const VncViewState* state) {
  if (!state) return Note("SetConfig", "null");
  {
    std::lock_guard<std::mutex> hold(m_stateLock);
    m_state = *state;
  }
  return Note("SetConfig", N(state->pWindow != nullptr) + "," + N(state->pView != nullptr));
}

namespace {

// The first component with the tag, or null. The cast is not checked: T must be the class that
// Make builds for that tag.
template <class T>
T* FirstTagged(const std::vector<FakeComponentBase*>& made, const std::string& tag) {
  for (FakeComponentBase* component : made)
    if (component->Tag() == tag) return static_cast<T*>(component);
  return nullptr;
}

}  // namespace

FakeWBGraphicsHelper* FakeComponents::GraphicsHelper() const {
  return FirstTagged<FakeWBGraphicsHelper>(m_made, "MultiWBGraphicsHelper");
}

FakeRemoteFileConvert* FakeComponents::FileConvert() const {
  return FirstTagged<FakeRemoteFileConvert>(m_made, "RemoteFileConvert");
}

FakeVncHost* FakeComponents::VncHost() const { return FirstTagged<FakeVncHost>(m_made, "VncHostMP"); }
FakeSystemSoundSource* FakeComponents::SoundSource() const {
  return FirstTagged<FakeSystemSoundSource>(m_made, "SystemSoundSource");
}

std::vector<FakeVncView*> FakeComponents::VncViews() const {
  std::vector<FakeVncView*> out;
  for (FakeComponentBase* made : m_made)
    if (made->Tag().rfind("VncViewMP#", 0) == 0) out.push_back(static_cast<FakeVncView*>(made));
  return out;
}

// Searches from the end, so it gives the newest, where the other single look-ups give the first.
FakeDongleAVEnv* FakeComponents::DongleAVEnv() const {
  for (auto made = m_made.rbegin(); made != m_made.rend(); ++made)
    if ((*made)->Tag() == "AVEnv") return static_cast<FakeDongleAVEnv*>(*made);
  return nullptr;
}

// One reference is the kit's own and is not counted: an audio device with three reads
// "AudioDevicex2". Fakes held by nobody else are left out, so an empty list means that everything
// was let go.
std::vector<std::string> FakeComponents::StillHeld() const {
  std::vector<std::string> out;
  for (FakeComponentBase* made : m_made)
    if (made->RefCount() > 1) out.push_back(made->Tag() + "x" + std::to_string(made->RefCount() - 1));
  return out;
}

FakeMultiAVMP* FakeComponents::MultiAVMP() const {
  for (FakeComponentBase* made : m_made)
    if (made->Tag() == "MultiAVMP") return static_cast<FakeMultiAVMP*>(made);
  return nullptr;
}

// Turns the trace into a short list of who was started and stopped:
// "MultiAVMP.StartRecvMedia(7,1,0,3,2)" becomes "start 7". Calls of StartRecvMediaByStream are not
// looked at.
std::vector<std::string> AudioReceptionOf(const ComponentTrace& trace) {
  std::vector<std::string> reception;
  for (const std::string& call : trace.Calls()) {
    // The opening bracket is part of the prefix; without it the first entry would also match calls
    // of StartRecvMediaDefault, and one call would be taken twice.
    for (const auto& [prefix, word] : {std::pair<std::string, std::string>{"MultiAVMP.StartRecvMedia(", "start "},
                                       {"MultiAVMP.StartRecvMediaDefault(", "start "},
                                       {"MultiAVMP.StopRecvMedia(", "stop "}}) {
      if (call.rfind(prefix, 0) != 0) continue;
      const std::string args = call.substr(prefix.size());
      const size_t comma = args.find(',');
      // Media type 1 must be the whole second argument: the commas on both sides keep 10 or 21
      // from matching.
      if (comma != std::string::npos && args.compare(comma, 3, ",1,") == 0)
        reception.push_back(word + args.substr(0, comma));
    }
  }
  return reception;
}

}  // namespace testsupport
