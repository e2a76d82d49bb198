/*
 * Mixes the meeting's audio and routes its video frames to recordings and a live push.
 * SetInputMedia keeps the list of streams; a start attaches sinks for them, and media threads then
 * deliver data through OnMediaData and OnAudioData. A local recording writes to a recorder
 * component, while an assistant recording and the push are requested over the link and begin when
 * its answer arrives. Bits in m_flags say what runs, the pending flags what awaits an answer.
 * Control methods change this under m_stateLock; media threads use atomics and a user count, so a
 * component is unpublished, waited for and then released.
 */
#include "windows/client/meetingcore/MediaStreamManager.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "base/WClock.h"
#include "base/WXmlParser.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/screen/MainScreen.h"
#include "platform/winport/FreeBytes.h"
#include "platform/winport/SharedMemory.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/OutputStream.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

namespace meetingcore {

namespace {

// These are the raw media types of frames and of the input list. The link reports logical types
// instead, which OnInputChanged maps back: 1, 4 and 7 to audio, 2 and 5 to video.
constexpr uint8_t kAudioType = 1;
constexpr uint8_t kVideoType = 2;

// Marks a media or audio thread inside the components; the pump waits for none before it
// releases one. The last to leave wakes it (a futex call only while someone waits).
class MediaUse {
 public:
  // The count has to rise before the component pointer is loaded. A thread counted in after the
  // pointer was cleared then reads null, and one counted in earlier is waited for.
  explicit MediaUse(std::atomic<uint32_t>& users) : m_users(users) { m_users.fetch_add(1); }
  ~MediaUse() {
    // fetch_sub returns the value before the subtraction, so 1 means that this thread was the last
    // inside.
    if (m_users.fetch_sub(1) == 1) m_users.notify_all();
  }
  MediaUse(const MediaUse&) = delete;
  MediaUse& operator=(const MediaUse&) = delete;

 private:
  std::atomic<uint32_t>& m_users;
};

// Takes one wchar_t as a whole code point. A value above 0x10FFFF counts as 4 although AppendUtf8
// writes 3 bytes for its replacement, so a length can come out too high but not too low.
size_t Utf8Bytes(wchar_t c) {
  const uint32_t v = uint32_t(c);
  if (v < 0x80) return 1;
  if (v < 0x800) return 2;
  if (v < 0x10000) return 3;
  return 4;
}

void AppendUtf8(std::string* out, wchar_t c) {
  // Values beyond Unicode become U+FFFD and take the three-byte branch. As an example of that
  // branch, U+20AC gives E2 82 AC: 0xE0 | 0x02, 0x80 | 0x02, 0x80 | 0x2C.
  const uint32_t v = uint32_t(c) > 0x10FFFF ? 0xFFFD : uint32_t(c);
  if (v < 0x80) {
    out->push_back(char(v));
  } else if (v < 0x800) {
    out->push_back(char(0xC0 | (v >> 6)));
    out->push_back(char(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out->push_back(char(0xE0 | (v >> 12)));
    out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(char(0x80 | (v & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (v >> 18)));
    out->push_back(char(0x80 | ((v >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(char(0x80 | (v & 0x3F)));
  }
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(&out, c);
  return out;
}

size_t Utf8Length(const std::wstring& text) {
  size_t bytes = 0;
  for (wchar_t c : text) bytes += Utf8Bytes(c);
  return bytes;
}

// The longest leading run of whole characters of at most `bytes` bytes in UTF-8.
std::wstring CutToBytes(const std::wstring& text, size_t bytes) {
  // Counting stops at the first character that does not fit, even if a shorter one follows: with 4
  // bytes and characters of 3, 2 and 1 bytes, one is kept.
  size_t used = 0, kept = 0;
  while (kept < text.size() && used + Utf8Bytes(text[kept]) <= bytes) used += Utf8Bytes(text[kept++]);
  return text.substr(0, kept);
}

::ScreenRecordParam RecorderParam(const meetingcore::ScreenRecordParam& p) {
  ::ScreenRecordParam r;
  r.size = sizeof(::ScreenRecordParam);
  r.hasVideo = uint8_t(p.nHasVideo);
  r.config1 = uint32_t(p.nProfile);
  r.config2 = uint8_t(p.nClipUponWnd);
  // The step through uint32_t widens the window value with zeros; -1 becomes 0xFFFFFFFF and is not
  // sign-extended to 64 bits.
  r.hwnd = uint64_t(uint32_t(p.nCapWnd));
  r.left = p.nCapLeft;
  r.top = p.nCapTop;
  r.width = p.nCapWidth;
  r.height = p.nCapHeight;
  r.frameRate = p.nVideoFrameRate;
  r.videoBitrate = p.nVideoBitrate;
  r.hasAudio = uint8_t(p.nHasAudio);
  r.sampleRate = p.nAudioSampleRate;
  r.channels = p.nAudioChannels;
  r.bitsPerSample = p.nBitsPerSample;
  r.audioBitrate = p.nAudioBitrate;
  r.fileType = uint32_t(p.nMP4);
  return r;
}

// Gives null when a step of the chain is missing. Init stores that as it is, and the places that
// create components check for it.
IComponentFactory* ApplicationFactory() {
  KQApplication* application = KQApplication::GetInstance();
  IAppComponent* components = application ? application->GetAppComponent() : nullptr;
  return components ? components->GetComponentFactory() : nullptr;
}

}  // namespace

// The stored values are positional: index 0 is the mode, index 9 the window. Indexes 10 to 15 are
// not read.
ScreenRecordSettings RecordSettingsOf(const int32_t (&values)[16]) {
  ScreenRecordSettings s;
  s.nMode = values[0];
  s.nQuality = values[1];
  s.nProfile = values[2];
  s.nCaptureArea = values[3];
  s.nCapLeft = values[4];
  s.nCapTop = values[5];
  s.nCapWidth = values[6];
  s.nCapHeight = values[7];
  s.nClipUponWnd = values[8];
  s.nCapWnd = values[9];
  return s;
}

// The locks and the output map are held by pointer, which lets the destructor free them at a set
// point of its sequence.
MediaStreamManager::MediaStreamManager()
    : m_frameLock(std::make_unique<WBASELIB::WLock>()),
      m_listLock(std::make_unique<WBASELIB::WLock>()),
      m_outputs(std::make_unique<std::map<uint8_t, std::shared_ptr<OutputStream>>>()),
      m_recordAudio(std::make_unique<ScreenRecordAudioWriter>()) {}

MediaStreamManager::~MediaStreamManager() {
  // No callback of the link thread may come once the teardown has begun.
  if (m_link) m_link->Release();
  // Moved to a local so that it can still be called while the members are being taken down.
  const TeardownObserver observer = std::move(m_teardownObserver);
  const auto done = [&observer](TeardownStep step) {
    if (observer) observer(step);
  };
  // Components go while the locks, the outputs and m_shared still exist: DropAudioGroup hands
  // m_shared to SetDataSink, and an audio callback already running may still write to an output
  // until the wait for it ends.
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
  if (m_recordAudio) m_recordAudio->Close();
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
  // These locks go after the sinks have been removed and the outputs and inputs they guard have
  // been cleared.
  m_frameLock.reset();
  m_listLock.reset();
  m_type6Callback = nullptr;
  m_type3Callback = nullptr;
  m_shared.reset();
  m_link.reset();
  done(TeardownStep::kMembersDestroyed);
}

// Works in two locked steps with the link's own start between them. A repeated call keeps the link
// and the factory but takes the new container, audio device and user manager.
bool MediaStreamManager::Init(IMeetingDataContainer* container, IAudioDevice* audioDevice) {
  KQ_LOG("%s()\n", "meetingcore::MediaStreamManager::Init");
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    if (!m_factory) m_factory = ApplicationFactory();
    m_container = container;
    m_audioDevice = audioDevice;
    m_users = container ? container->GetUserManager() : nullptr;
    if (!m_link) m_link = std::make_shared<StreamMsgProcessor>();
    link = m_link;
  }
  // The endpoint calls back on its link thread, which takes m_stateLock.
  link->Init(container, [this] { OnAssistantConnected(); });
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  // Read after the link's Init, because the output streams and later the recording's audio writer
  // are opened with this port.
  m_linkPort = link->GetPort();
  WBASELIB::WAutoLock frames(m_frameLock.get());
  for (uint8_t type : mediachannel::kChannelTypes) {
    auto stream = std::make_shared<OutputStream>();
    // A stream that does not open is left out of the map, so frames for its channel are dropped
    // when the lookup finds nothing.
    if (stream->Open(type, m_linkPort) == 0) (*m_outputs)[type] = std::move(stream);
  }
  return true;
}

void MediaStreamManager::SetMultiAVMP(std::shared_ptr<AVShareUtil> media) {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  m_shared = std::move(media);
}

std::shared_ptr<StreamMsgProcessor> MediaStreamManager::Link() const { return m_link; }

// Callers first clear the bit, pointer or slot that leads to the component, so that users arriving
// later find nothing. A count falling from 2 to 1 wakes nobody; the last one out does, and the
// loop then reads the count again.
void MediaStreamManager::WaitForMediaUsers() const {
  // Sleeps rather than spins: the caller holds the state lock, and a media thread may
  // stay inside a component for a while.
  for (uint32_t users = m_mediaUsers.load(); users != 0; users = m_mediaUsers.load()) m_mediaUsers.wait(users);
}

void MediaStreamManager::OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                                     uint32_t userId, uint64_t sizeWord) {
  WBASELIB::WAutoLock hold(m_frameLock.get());
  RouteFrame(mediaType, mediaId, data, length, userId, uint32_t(sizeWord));
}

// Needs the frame lock, which both callers hold. Audio goes into the mix and not to an output
// stream; other frames leave only while a push runs.
void MediaStreamManager::RouteFrame(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                                    uint32_t userId, uint32_t sizeWord) {
  if (!data || length == 0) return;
  MediaUse use(m_mediaUsers);
  if (mediaType == kAudioType) {
    IAudioGroup* group = m_audioGroup.load();
    const uint32_t source = m_sourceTable[mediaId].load();
    // Takes just the local user's audio with a nonzero media id, and only while the system sound
    // is not being mixed. Other users' audio frames are dropped here.
    if (group && source && userId == m_localUser.load() && !m_systemAudio.load() && mediaId != 0)
      group->WriteSourceData(source, data, length);
    return;
  }
  if (!(m_flags.load() & kPushBit)) return;
  const uint8_t channel = mediachannel::ChannelForFrame(mediaType, mediaId);
  const auto found = m_outputs->find(channel);
  // Channel 0 stands for a frame that has no output channel.
  if (channel == 0 || found == m_outputs->end()) return;
  found->second->Write(mediaType, mediaId, data, length, userId, sizeWord);
}

void MediaStreamManager::WriteVideoFrame(uint8_t mediaType, uint8_t mediaId, uint32_t width, uint32_t height,
                                         uint32_t length, const uint8_t* data) {
  WBASELIB::WAutoLock hold(m_frameLock.get());
  // Height goes in the upper half and width in the lower, so 1280x720 gives 0x02D00500. The mask
  // keeps a large width from spilling into the height.
  RouteFrame(mediaType, mediaId, data, length, 0, (height << 16) | (width & 0xFFFF));
}

// I420 takes one and a half bytes per pixel, so a 640x360 picture needs at least 345600 bytes. The
// picture leaves on channel 6 with user and media id 0, and only while a push runs.
void MediaStreamManager::WritePicture(uint32_t width, uint32_t height, uint32_t length, const uint8_t* data) {
  if (!data || length == 0) return;
  // The assistant reads width x height I420 from it: a shorter picture would make it
  // read past the frame.
  if (uint64_t(length) < uint64_t(width) * height * 3 / 2) return;
  WBASELIB::WAutoLock hold(m_frameLock.get());
  if (!(m_flags.load() & kPushBit)) return;
  MediaUse use(m_mediaUsers);
  const auto found = m_outputs->find(6);
  if (found == m_outputs->end()) return;
  found->second->Write(6, 0, data, length, 0, (height << 16) | (width & 0xFFFF));
}

uint32_t MediaStreamManager::LocalAudioState() {
  // The audio thread never waits for the user table: the last state read stands in.
  if (m_users) {
    WBASELIB::WLock* lock = m_users->GetLock();
    if (lock->TryLock()) {
      // The record is read while the table is locked. With no local user the stored state stays as
      // it was.
      if (const RoomUserInfo* user = m_users->GetLocalUser()) m_localAudioState.store(user->audioChannel.bState);
      lock->UnLock();
    }
  }
  return m_localAudioState.load();
}

// Capture and system sound are merely added to the mix, while play data also paces it. For a play
// block up to the same number of bytes is read from the mix and handed to the running outputs, so
// without play data nothing is written.
void MediaStreamManager::OnAudioData(const uint8_t* data, uint32_t length, uint64_t kind) {
  if (!data || length == 0) return;
  MediaUse use(m_mediaUsers);
  IAudioGroup* group = m_audioGroup.load();
  // One snapshot of the flags serves the whole block; a bit changed meanwhile takes effect with
  // the next block.
  const uint32_t flags = m_flags.load();
  if (!group || flags == 0) return;
  const bool systemAudio = m_systemAudio.load() != 0;
  if (kind == kCaptureKind) {
    // In any state of the local user's audio other than 2 the captured block is dropped.
    if (LocalAudioState() == 2) group->WriteSourceData(m_captureSource.load(), data, length);
    return;
  }
  if (kind == kSystemKind) {
    if (systemAudio) group->WriteSourceData(m_systemSource.load(), data, length);
    return;
  }
  if (kind != kPlayKind) return;
  // Added before the mix is read, so this block is part of the result below. While the system
  // sound is mixed, play data is kept out and its blocks act as the clock alone.
  if (!systemAudio) group->WriteSourceData(m_playSource.load(), data, length);
  // The buffer holds kMixBytes, so a larger block must not be read back into it.
  if (length > kMixBytes || !m_buffer) return;
  const uint32_t mixed = group->ReadMixData(m_buffer, length);
  if (mixed == 0) return;
  if (flags & kLocalRecordBit) {
    if (IScreenRecorder* recorder = m_screenRecorder.load()) recorder->WriteAudioData(m_buffer, mixed);
  }
  // State 2 is running, so a paused assistant recording gets no audio. The local recorder is not
  // checked this way: PauseRecord tells it directly.
  if ((flags & kAssistantRecordBit) && m_recordState.load() == 2) m_recordAudio->Write(m_buffer, mixed);
  if (flags & kPushBit) {
    const auto found = m_outputs->find(1);
    if (found != m_outputs->end()) found->second->Write(1, 0, m_buffer, mixed, 0, 0);
  }
}

// Keeps the id in an atomic so that RouteFrame can compare it without reaching for the user table.
// Without a user manager the last id stands.
uint32_t MediaStreamManager::RefreshLocalUser() {
  if (!m_users) return m_localUser.load();
  m_localUser.store(m_users->GetLocalUserID());
  return m_localUser.load();
}

void MediaStreamManager::SetSink(uint32_t userId, uint8_t mediaType, uint8_t mediaId, uint32_t userValue, bool on) {
  std::shared_ptr<AVShareUtil> media;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    media = m_shared;
  }
  // The user value comes before the media type here, unlike in this method's own parameters. The
  // copied pointer keeps the media object alive if SetMultiAVMP replaces it during the call.
  AVMPCall::SetDataSink(media, userId, userValue, mediaType, mediaId, on ? this : nullptr);
}

// Records the change first and applies it only while something is active; a later start reads the
// list and attaches what it finds. Adding a listed stream or removing an unknown one changes
// nothing, not even the last stream time.
void MediaStreamManager::SetInputMedia(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool added,
                                       uint32_t userValue) {
  bool hasAudio = false;
  {
    WBASELIB::WAutoLock hold(m_listLock.get());
    const auto same = [&](const StreamInput& e) {
      return e.userId == userId && e.mediaType == mediaType && e.mediaId == mediaId;
    };
    const auto found = std::find_if(m_inputs.begin(), m_inputs.end(), same);
    if (added) {
      if (found != m_inputs.end()) return;
      m_inputs.push_back(StreamInput{mediaType, mediaId, userId, userValue});
    } else {
      if (found == m_inputs.end()) return;
      m_inputs.erase(found);
    }
    // Worked out after the change, so removing the last audio stream gives false.
    hasAudio = std::any_of(m_inputs.begin(), m_inputs.end(), [](const StreamInput& e) { return e.mediaType == 1; });
  }
  m_lastStreamTime.store(WBASELIB::WGetTickCount());
  if (!AnyActive()) return;
  if (std::shared_ptr<StreamMsgProcessor> link = Link()) {
    link->SetHasAudio(hasAudio);
    link->UpdateInput(userId, mediaType, mediaId, added ? 1 : 0);
  }
  if (mediaType == kAudioType || mediaType == kVideoType) SetSink(userId, mediaType, mediaId, userValue, added);
  // Only audio of the local user has a source of its own in the mix, so the rest is finished here.
  if (mediaType != kAudioType || userId != RefreshLocalUser()) return;
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  IAudioGroup* group = m_audioGroup.load();
  if (!group) return;
  std::atomic<uint32_t>& slot = m_sourceTable[mediaId];
  // A source that SaveAudioSource already made for this media id is kept, so the stream does not
  // get a second one.
  if (added && slot.load() == 0) {
    slot.store(group->AddSource(1, nullptr));
  } else if (!added && slot.load() != 0) {
    // The slot is emptied before the wait, so RouteFrame can no longer pick up the id by the time
    // the source is removed.
    const uint32_t source = slot.exchange(0);
    WaitForMediaUsers();
    group->RemoveSource(source);
  }
}

// Makes the group once and succeeds at once while it exists. The pointer is published after Create
// has succeeded, so the audio thread cannot meet a group without a format; on failure the
// reference is given back.
bool MediaStreamManager::CreateAudioGroupComponent() {
  if (m_audioGroup.load()) return true;
  WAVEFORMATEX format{};
  if (m_audioDevice) m_audioDevice->GetPlayDataFormat(&format);
  IAudioGroup* group = nullptr;
  HRESULT hr = m_factory ? m_factory->CreateComponent(CLSID_AudioGroup, IID_IAudioGroup, nullptr,
                                                      reinterpret_cast<void**>(&group))
                         : E_FAIL;
  if (FAILED(hr) || !group) {
    KQ_LOG("Create Audio Group Component Failed,hr = 0x%08x.\n", unsigned(hr));
    return false;
  }
  hr = group->Create(&format);
  if (FAILED(hr)) {
    KQ_LOG("Audio Group Create failed,hr = 0x%08x.\n", unsigned(hr));
    group->Release();
    return false;
  }
  m_audioGroup.store(group);
  return true;
}

void MediaStreamManager::SaveAudioSource() {
  const uint32_t started = WBASELIB::WGetTickCount();
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  // A second recording or push shares the running mix: the audio thread is using it.
  if (m_sinksAdded) return;
  // Made before the group is published: the audio thread reads it once it sees the group.
  if (!m_buffer) m_buffer = new uint8_t[kMixBytes]();
  if (!CreateAudioGroupComponent()) return;
  IAudioGroup* group = m_audioGroup.load();
  // Source ids belong to the group that gave them, so those left from an earlier group are cleared
  // before new ones are requested.
  for (auto& slot : m_sourceTable) slot.store(0);
  const uint32_t local = RefreshLocalUser();
  {
    WBASELIB::WAutoLock list(m_listLock.get());
    for (const StreamInput& e : m_inputs) {
      if (e.mediaType == kAudioType && e.userId == local && m_sourceTable[e.mediaId].load() == 0)
        m_sourceTable[e.mediaId].store(group->AddSource(1, nullptr));
    }
  }
  if (m_audioDevice) {
    WAVEFORMATEX play{}, system{}, capture{};
    m_audioDevice->GetPlayDataFormat(&play);
    // This id, like the two below, is stored before its sink is registered, so the first block
    // delivered already has a source to go to.
    m_playSource.store(group->AddSource(2, &play));
    m_audioDevice->AddPlayDataSink(this, kPlayKind);
    // Fills the format that the system sound's source is created with.
    m_audioDevice->Reserved20(&system);
    m_systemSource.store(group->AddSource(2, &system));
    m_audioDevice->AddSysPlayDataSink(this);
    m_audioDevice->GetCapDataFormat(&capture);
    m_captureSource.store(group->AddSource(2, &capture));
    m_audioDevice->AddRawPlayDataSink(this, kCaptureKind);
  }
  // Makes further starts return early until DropAudioGroup clears it.
  m_sinksAdded = true;
  KQ_LOG("MediaStreamManager::SaveAudioSource (%d ms).\n", int(WBASELIB::WGetTickCount() - started));
}

// Undoes SaveAudioSource: the sinks are removed so that no new blocks come, the group pointer is
// cleared, threads still inside are waited for, and the reference is released last. This method
// lets go of the state lock around SetDataSink and takes it again afterwards.
void MediaStreamManager::DropAudioGroup() {
  std::shared_ptr<AVShareUtil> media;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    if (m_sinksAdded && m_audioDevice) {
      // The system sound's sink takes no kind: it is told apart by its own registration.
      m_audioDevice->RemoveSysPlayDataSink(this);
      m_audioDevice->RemovePlayDataSink(this);
      m_audioDevice->RemoveRawPlayDataSink(this);
    }
    m_sinksAdded = false;
    media = m_shared;
  }
  AVMPCall::SetDataSink(media, 0, 0, 0, 0, nullptr);
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  IAudioGroup* group = m_audioGroup.exchange(nullptr);
  WaitForMediaUsers();
  if (group) group->Release();
  m_playSource.store(0);
  m_systemSource.store(0);
  m_captureSource.store(0);
}

void MediaStreamManager::ReleaseAudio() {
  // A push or recording waiting for the assistant's answer (as after its restart) still
  // wants the mix.
  if (AnyActive() || m_pushPending.load() || m_recordPending.load()) return;
  DropAudioGroup();
}

// The buffer goes last. OnAudioData touches it only after finding a group, so once the group is
// unpublished and the users have left, nothing reads it.
void MediaStreamManager::ReleaseComponents() {
  DropAudioGroup();
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  IScreenRecorder* recorder = m_screenRecorder.exchange(nullptr);
  WaitForMediaUsers();
  if (recorder) recorder->Release();
  delete[] m_buffer;
  m_buffer = nullptr;
  for (auto& slot : m_sourceTable) slot.store(0);
}

// Both callers hold the state lock and set their flag bit afterwards, so the mix and the sinks
// exist before audio is passed to that recording. The record state is 2 while running, 1 while
// paused and 0 after a stop.
void MediaStreamManager::AttachMediaSinks() {
  SaveAudioSource();
  m_recordState.store(2);
  // The entries are copied so that the list lock is not held while sinks are set.
  std::vector<StreamInput> wanted;
  {
    WBASELIB::WAutoLock hold(m_listLock.get());
    for (const StreamInput& e : m_inputs)
      if (e.mediaType == kAudioType || e.mediaType == kVideoType) wanted.push_back(e);
  }
  for (const StreamInput& e : wanted) SetSink(e.userId, e.mediaType, e.mediaId, e.userValue, true);
}

// The folder must not be empty, which StartRecordAs checks beforehand. An empty result means that
// the assistant's path limit is already reached without the two names.
std::wstring MediaStreamManager::RecordFileName(const std::wstring& folder, int32_t mode) {
  std::wstring display, room;
  if (m_users) {
    RoomUserInfo local;
    if (m_users->GetUserInfo(RefreshLocalUser(), &local))
      display = local.detail.strDisplayName.empty() ? local.strName : local.detail.strDisplayName;
  }
  if (MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr) {
    RoomInfo* info = nullptr;
    if (config->GetRoomInfo(&info) && info) {
      room = info->strRoomName;
      config->FreeRoomInfo(info, false);
    }
  }
  StripInvalidFileNameChars(&display);
  StripInvalidFileNameChars(&room);
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  const std::wstring extension = mode == 2 ? L".mp4" : mode == 3 ? L".wmv" : L".wma";
  std::wstring base = folder;
  while (!base.empty() && (base.back() == L'/' || base.back() == L'\\')) base.pop_back();
  base += L'/';
  // The two names share what is left of the file name's 255 bytes and, for the
  // assistant, of the 260 bytes its request's path must stay below.
  const size_t fixed = 2 + Utf8Length(stamp) + Utf8Length(extension);
  // The stamp takes 14 bytes, the extension 4 and the underscores 2, so 255 leaves 235 for the
  // names.
  size_t names = kFileNameBytes - fixed;
  if (mode == 2) {
    const size_t folderBytes = Utf8Length(base);
    if (folderBytes + fixed >= kAssistantPathBytes) return L"";
    // With a folder of 100 bytes, separator included, 260 - 1 - 100 - 20 leaves 139 instead of
    // 235.
    names = std::min(names, kAssistantPathBytes - 1 - folderBytes - fixed);
  }
  const size_t displayBytes = Utf8Length(display);
  // The room gets half of the space, or more when the display name is short. Of 235 bytes, a
  // 40-byte display name leaves the room up to 195; if both names have 200, the room gets up to
  // 117 and the display name takes what remains.
  room = CutToBytes(room, std::max(names / 2, names - std::min(names, displayBytes)));
  display = CutToBytes(display, names - Utf8Length(room));
  return base + display + L"_" + room + L"_" + stamp + extension;
}

int32_t MediaStreamManager::StartRecord() { return StartRecordAs(false); }

// Mode 2 records through the assistant and other modes through the local recorder, and one of each
// may run side by side. For the assistant, kRecordStarted means that the request was sent; the
// outcome comes to OnScreenRecordResult.
int32_t MediaStreamManager::StartRecordAs(bool again) {
  std::unique_lock<std::recursive_mutex> hold(m_stateLock);
  // A stop since the assistant came back stands.
  if (again && !(m_flags.load() & kAssistantRecordBit) && !m_recordPending.load()) return kRecordStartFailed;
  KQ_LOG("%s()\n", "meetingcore::MediaStreamManager::StartRecord");
  ScreenRecordSettings settings;
  std::wstring folder;
  if (again) {
    // The assistant's recording goes on as it was asked for, whatever the settings say now.
    settings = m_assistantSettings;
    folder = m_assistantFolder;
  } else if (MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr) {
    LocalRecordParam* record = nullptr;
    if (config->GetLocalRecordParam(&record) && record) {
      settings = RecordSettingsOf(record->values);
      folder = record->strRecordFolder;
      config->FreeLocalRecordParam(record, false);
    }
  }
  // A second start of a running recording would take its bit while its recorder, which
  // refuses the start, goes on unstopped and without sound.
  const bool assistant = settings.nMode == 2;
  // A request still waiting for its answer counts as running, so a second start cannot overtake
  // it.
  const bool running = assistant ? (m_flags.load() & kAssistantRecordBit) || m_recordPending.load()
                                 : (m_flags.load() & kLocalRecordBit) != 0;
  if (!again && running) {
    KQ_LOG("MediaStreamManager::StartRecord A recording is running already.\n");
    return kRecordStartFailed;
  }
  RefreshLocalUser();
  const std::string folderPath = Utf8(folder);
  std::error_code error;
  std::filesystem::create_directories(folderPath, error);
  // The folder's existence decides, not the error from create_directories, which is overwritten
  // here.
  if (folderPath.empty() || !std::filesystem::is_directory(folderPath, error)) {
    KQ_LOG("MediaStreamManager::StartRecord Cannot make the record folder. %s.\n", folderPath.c_str());
    return kRecordStartFailed;
  }
  const std::optional<uint64_t> free = winport::FreeBytes(folderPath);
  // An unknown amount of free space does not stop the recording, but an amount of exactly
  // kMinFreeBytes does.
  if (free && *free <= kMinFreeBytes) {
    KQ_LOG("MediaStreamManager::StartRecord No enough disk space. %s.\n", folderPath.c_str());
    return kRecordNoDiskSpace;
  }
  // A recording taken up again after a reconnect is also named anew, with the current time.
  const std::wstring fileName = RecordFileName(folder, settings.nMode);
  if (fileName.empty()) {
    KQ_LOG("MediaStreamManager::StartRecord The record folder's path is too long. %s.\n", folderPath.c_str());
    return kRecordStartFailed;
  }
  WAVEFORMATEX format{};
  const bool hasAudio = m_audioDevice && SUCCEEDED(m_audioDevice->GetPlayDataFormat(&format));
  // The screen size is looked up once and then kept; a width of 0 means it is not known yet.
  if ((settings.nMode == 2 || settings.nMode == 3) && settings.nCaptureArea == 1 && m_screenWidth == 0) {
    const platform::ScreenSize screen = platform::MainScreenSize();
    m_screenWidth = screen.width;
    m_screenHeight = screen.height;
  }
  const ScreenRecordParam param =
      MakeScreenRecordParam(settings, hasAudio ? &format : nullptr, m_screenWidth, m_screenHeight);
  if (!param.nHasAudio && !param.nHasVideo) {
    KQ_LOG("Start Screen Recorder failed,no audio and video.\n");
    return kRecordNoMedia;
  }
  if (settings.nMode == 2) {
    m_outputPath = fileName;
    m_assistantSettings = settings;
    m_assistantFolder = folder;
    // Pending before the bit goes: a stop on another thread in between keeps the mix.
    m_recordPending.store(true);
    m_flags.fetch_and(~kAssistantRecordBit);
    // OnAudioData uses the writer only under the bit just cleared, so after this wait it can be
    // started again.
    WaitForMediaUsers();
    m_recordAudio->Start(m_linkPort);
    std::shared_ptr<StreamMsgProcessor> link = m_link;
    // The answer's callback takes the state lock, so the request goes out without it.
    hold.unlock();
    const bool sent = link && link->SendStartRecordRequest(param, fileName, [this](uint32_t result) {
      OnScreenRecordResult(result);
    });
    if (sent) return kRecordStarted;
    m_recordPending.store(false);
    KQ_LOG("MediaStreamManager::StartRecord SendStartRecordRequest Failed.\n");
    return kRecordStartFailed;
  }
  m_flags.fetch_and(~kLocalRecordBit);
  // A recorder left by a failed start is used again. StopRecord takes it away, so a recording
  // after a stop gets a new one.
  if (!m_screenRecorder && m_factory) {
    IScreenRecorder* made = nullptr;
    if (SUCCEEDED(m_factory->CreateComponent(CLSID_ScreenRecorder, IID_IScreenRecorder, nullptr,
                                             reinterpret_cast<void**>(&made))))
      m_screenRecorder.store(made);
  }
  IScreenRecorder* recorder = m_screenRecorder.load();
  if (!recorder) {
    KQ_LOG("MediaStreamManager::StartRecord Create Screen Recorder Component Failed.\n");
    return kRecordNoRecorder;
  }
  const ::ScreenRecordParam recorderParam = RecorderParam(param);
  if (FAILED(recorder->StartRecord(&recorderParam, fileName.c_str()))) {
    KQ_LOG("MediaStreamManager::StartRecord Start Screen Recorder failed,FileName = %s\n", Utf8(fileName).c_str());
    return kRecordStartFailed;
  }
  // Named only once the recorder writes it: a failed start names no file.
  m_outputPath = fileName;
  AttachMediaSinks();
  m_flags.fetch_or(kLocalRecordBit);
  return kRecordStarted;
}

// The exchange lets a single answer claim the pending request. Result 0 is success, and then the
// sinks are attached before the bit is set. An answer that nobody waits for ends the assistant's
// recording, unless the bit shows one that is wanted.
void MediaStreamManager::OnScreenRecordResult(uint32_t result) {
  std::shared_ptr<StreamMsgProcessor> late;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    const bool wanted = m_recordPending.exchange(false);
    if (wanted && result == 0) {
      AttachMediaSinks();
      m_flags.fetch_or(kAssistantRecordBit);
      return;
    }
    if (wanted) {
      KQ_LOG("MediaStreamManager::OnScreenRecordResult The assistant refused the recording, %u.\n",
             unsigned(result));
      // Only the refused recording ends: a local one beside it goes on.
      if (m_flags.load() & kLocalRecordBit) return;
    } else {
      // Stopped before the answer came: a recording the assistant started ends at once.
      if (result == 0 && !(m_flags.load() & kAssistantRecordBit)) late = m_link;
      if (!late) return;
    }
  }
  if (late) {
    late->SendRecordOperation(0);
    return;
  }
  StopRecord();
}

// A pending request is cancelled by clearing its flag; if the assistant then reports success,
// OnScreenRecordResult ends that recording. The message to the assistant goes out after the lock
// is released.
void MediaStreamManager::StopRecord() {
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    const uint32_t flags = m_flags.load();
    const bool pending = m_recordPending.exchange(false);
    if (flags == 0 && !pending) return;
    if (flags & kLocalRecordBit) {
      m_flags.fetch_and(~kLocalRecordBit);
      // The recorder is unpublished and the audio thread waited for before it is stopped, so no
      // WriteAudioData call overlaps the closing.
      IScreenRecorder* recorder = m_screenRecorder.exchange(nullptr);
      WaitForMediaUsers();
      if (recorder) {
        recorder->StopRecord();
        recorder->Release();
      }
    }
    // Both may run: a stop ends both.
    if (flags & kAssistantRecordBit) {
      m_flags.fetch_and(~kAssistantRecordBit);
      link = m_link;
    }
  }
  if (link) link->SendRecordOperation(0);
  // A push that is running or pending keeps the mix.
  ReleaseAudio();
  m_recordState.store(0);
}

// Moves the state from 2 to 1, so a second pause or one with nothing recording does nothing. Both
// kinds of recording are paused. The operations sent to the assistant are 0 to stop, 1 to pause
// and 2 to go on.
void MediaStreamManager::PauseRecord() {
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    uint32_t recording = 2;
    if (!m_recordState.compare_exchange_strong(recording, 1)) return;
    const uint32_t flags = m_flags.load();
    if (IScreenRecorder* recorder = m_screenRecorder.load(); recorder && (flags & kLocalRecordBit)) recorder->PauseRecord(1);
    if (flags & kAssistantRecordBit) link = m_link;
  }
  if (link) link->SendRecordOperation(1);
}

void MediaStreamManager::RestoreRecord() {
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    uint32_t paused = 1;
    // The exchange expects 1, so a recording that is running or stopped is left alone.
    if (!m_recordState.compare_exchange_strong(paused, 2)) return;
    const uint32_t flags = m_flags.load();
    if (IScreenRecorder* recorder = m_screenRecorder.load(); recorder && (flags & kLocalRecordBit)) recorder->PauseRecord(0);
    if (flags & kAssistantRecordBit) link = m_link;
  }
  if (link) link->SendRecordOperation(2);
}

// When both kinds of recording run, the local recorder's time is given; with none it is 0. For the
// assistant a time command is sent first and the link is asked afterwards.
uint32_t MediaStreamManager::GetRecordTime() {
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    const uint32_t flags = m_flags.load();
    if (IScreenRecorder* recorder = m_screenRecorder.load(); recorder && (flags & kLocalRecordBit))
      return uint32_t(recorder->GetRecordTime());
    if (!(flags & kAssistantRecordBit) || !m_link) return 0;
    link = m_link;
  }
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, streammanager::linkcmd::kRecordTime);
  link->SendCmd(&cmd);
  return link->GetRecordTime();
}

std::wstring MediaStreamManager::GetRecordFileName() {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  return m_outputPath;
}

bool MediaStreamManager::StartPushLive(PictureCallback type6, PictureCallback type3) {
  return StartPushAs(std::move(type6), std::move(type3), false);
}

// Asks the assistant for a context, and the push itself begins in OnCreateContextResult; true
// means that the request was sent. With again set, the callback arguments are ignored and the
// stored ones stay.
bool MediaStreamManager::StartPushAs(PictureCallback type6, PictureCallback type3, bool again) {
  std::shared_ptr<StreamMsgProcessor> link;
  WAVEFORMATEX format{};
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    if (again) {
      // A stop since the assistant came back stands; a restart keeps the callbacks.
      if (!(m_flags.load() & kPushBit) && !m_pushPending.load()) return false;
    } else {
      m_type6Callback = std::move(type6);
      m_type3Callback = std::move(type3);
    }
    KQ_LOG("%s()\n", "meetingcore::MediaStreamManager::StartPushLive");
    // Set before the bit is cleared, so ReleaseAudio finds at least one of the two and keeps the
    // mix.
    m_pushPending.store(true);
    m_flags.fetch_and(~kPushBit);
    {
      // The frame lock holds off the video writers, while the audio thread writes channel 1
      // without it and is waited for. The push bit is already cleared, so no new write begins
      // during the reset.
      WBASELIB::WAutoLock frames(m_frameLock.get());
      WaitForMediaUsers();
      for (auto& [type, stream] : *m_outputs) stream->Reset();
    }
    if (m_audioDevice) m_audioDevice->GetPlayDataFormat(&format);
    RefreshLocalUser();
    link = m_link;
  }
  const auto inputChanged = [this](uint32_t user, uint8_t type, uint8_t id, int32_t added) {
    OnInputChanged(user, type, id, added);
  };
  const bool sent =
      link && link->StartPushLive(format, inputChanged, [this](uint32_t result) { OnCreateContextResult(result); });
  if (!sent) m_pushPending.store(false);
  return sent;
}

void MediaStreamManager::OnCreateContextResult(uint32_t result) {
  if (result != 0) {
    KQ_LOG("MediaStreamManager::OnCreateContextResult %u.\n", unsigned(result));
    return;
  }
  std::shared_ptr<StreamMsgProcessor> link = Link();
  // Stopped before the context came: the context made since ends at once (a second
  // answer to a running push changes nothing).
  if (!m_pushPending.load()) {
    if (link && !(m_flags.load() & kPushBit)) link->StopPushLive();
    return;
  }
  std::vector<StreamInput> wanted;
  {
    WBASELIB::WAutoLock hold(m_listLock.get());
    wanted.assign(m_inputs.begin(), m_inputs.end());
  }
  // Audio gets its sink at once. Other inputs are announced to the link, and a video sink is set
  // when OnInputChanged reports that input.
  for (const StreamInput& e : wanted) {
    if (e.mediaType == kAudioType)
      SetSink(e.userId, e.mediaType, e.mediaId, e.userValue, true);
    else if (link)
      link->AddInput(e.userId, e.mediaType, e.mediaId);
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    // Looked at again because StopPushLive may have run while the inputs were handed over. The
    // exchange lets either the stop or this answer take the request.
    if (m_pushPending.exchange(false)) {
      SaveAudioSource();
      m_flags.fetch_or(kPushBit);
      m_lastStreamTime.store(WBASELIB::WGetTickCount());
      return;
    }
    // Another answer has started the push meanwhile, so its context must not be stopped.
    if (m_flags.load() & kPushBit) return;
  }
  if (link) link->StopPushLive();
  ReleaseAudio();
}

// Types 3 and 6 go to the stored callbacks, which are copied under the lock and called after it
// with 1 or 0. The audio and video types switch the sink of the stream named.
void MediaStreamManager::OnInputChanged(uint32_t userId, uint8_t logicalType, uint8_t mediaId, int32_t added) {
  PictureCallback callback;
  uint8_t mediaType = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    if (!m_shared) return;
    switch (logicalType) {
      case 1:
      case 4:
      case 7:
        mediaType = kAudioType;
        break;
      case 2:
      case 5:
        mediaType = kVideoType;
        break;
      case 3:
        callback = m_type3Callback;
        break;
      case 6:
        callback = m_type6Callback;
        break;
      default:
        return;
    }
  }
  if (callback) {
    callback(added ? 1 : 0);
    return;
  }
  // Type 3 or 6 without a callback ends here, as does a removal while nothing is active. An
  // addition passes even then, for example while the push is still pending.
  if (mediaType == 0 || (!added && !AnyActive())) return;
  // Stays 0 when the stream is not in the list.
  uint32_t userValue = 0;
  {
    WBASELIB::WAutoLock hold(m_listLock.get());
    for (const StreamInput& e : m_inputs)
      if (e.userId == userId && e.mediaType == mediaType && e.mediaId == mediaId) userValue = e.userValue;
  }
  SetSink(userId, mediaType, mediaId, userValue, added != 0);
}

// Ends a running push or cancels a pending one. For one that is only pending nothing is sent here;
// OnCreateContextResult closes the context if it still arrives.
void MediaStreamManager::StopPushLive() {
  PictureCallback type3, type6;
  std::shared_ptr<StreamMsgProcessor> link;
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    const uint32_t flags = m_flags.load();
    const bool pending = m_pushPending.exchange(false);
    if (flags == 0 && !pending) return;
    if (pending && !(flags & kPushBit)) {
      // No picture was asked for yet: the callbacks only go.
      m_type3Callback = nullptr;
      m_type6Callback = nullptr;
    }
    if (flags & kPushBit) {
      m_flags.fetch_and(~kPushBit);
      type3 = std::move(m_type3Callback);
      type6 = std::move(m_type6Callback);
      // A moved-from function is left in an unspecified state, so both members are emptied
      // explicitly.
      m_type3Callback = nullptr;
      m_type6Callback = nullptr;
      link = m_link;
    }
  }
  if (type3) type3(0);
  if (type6) type6(0);
  if (link) link->StopPushLive();
  ReleaseAudio();
}

void MediaStreamManager::UpdateLiveLayout() {
  if (std::shared_ptr<StreamMsgProcessor> link = Link()) link->SendOutputParam();
}

// The flag bits are cleared by a stop and not by a lost connection, which is how the two restarts
// know what to take up again. With neither bit nor pending flag set, both return at once.
void MediaStreamManager::OnAssistantConnected() {
  ReleaseAudio();
  // Each start looks again, under the state lock, whether its recording or push still
  // runs: one stopped meanwhile stays stopped.
  StartRecordAs(true);
  StartPushAs(nullptr, nullptr, true);
}

// While a stream is present the time moves to now; otherwise it stays at the last change or
// sighting, so a caller can tell how long there has been none. Audio and logical types 3, 5 and 6
// count by being listed, type 2 only when the user's channel state is 2.
uint32_t MediaStreamManager::GetMediaStreamLastTime() {
  bool present = false;
  {
    WBASELIB::WAutoLock hold(m_listLock.get());
    for (const StreamInput& e : m_inputs) {
      const uint8_t logical = LogicalMediaType(e.mediaType, e.mediaId);
      if (e.mediaType == kAudioType || logical == 3 || logical == 5 || logical == 6) {
        present = true;
      } else if (logical == 2 && m_users) {
        RoomUserInfo user;
        if (m_users->GetUserInfo(e.userId, &user)) {
          const auto channel = user.mapVideoChannel.find(e.mediaId);
          present = channel != user.mapVideoChannel.end() && channel->second.bState == 2;
        }
      }
      if (present) break;
    }
  }
  if (present) m_lastStreamTime.store(WBASELIB::WGetTickCount());
  KQ_LOG("%s have stream = %d.\n", "meetingcore::MediaStreamManager::GetMediaStreamLastTime", int(present));
  return m_lastStreamTime.load();
}

// Takes over one reference to each component given, which ReleaseComponents later gives back; null
// is accepted for either. The components held before are released first.
void MediaStreamManager::HoldComponents(IAudioGroup* audioGroup, IScreenRecorder* screenRecorder) {
  ReleaseComponents();
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  m_audioGroup.store(audioGroup);
  m_screenRecorder.store(screenRecorder);
}

// Ownership moves here, and the destructor closes the event.
void MediaStreamManager::HoldEvent(std::unique_ptr<winport::NamedSemaphore> event) { m_event = std::move(event); }

// Takes over the caller's reference, which the next call or the destructor releases.
void MediaStreamManager::HoldChannel(winport::SharedMemory* channel) {
  if (m_channel) m_channel->Release();
  m_channel = channel;
}

}  // namespace meetingcore
