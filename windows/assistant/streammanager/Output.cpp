/*
 * Mixes the context's video inputs into one picture, encodes its sound to AAC and hands both to
 * one RTMP pusher per URL. SetOutputParam makes the mixer, then brings the booked audio and video
 * inputs in line with the request. Frames enter at OnMediaData: sound goes through the encoder to
 * OnAacFrame, while video goes to the mixer, whose result returns through OnVideoMixerOutput.
 * Separate locks guard video inputs, audio inputs and the pusher list, and joins of pusher threads
 * are done outside the list's lock.
 */
#include "windows/assistant/streammanager/Output.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/WClock.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/imemoryallocator.h"
#include "platform/winport/ProgramPath.h"
#include "windows/assistant/AssistantLog.h"

namespace streammanager {

using kelpdesk::AssistantLog;

namespace {

std::mutex g_pictureFolderLock;
std::string g_pictureFolder;  // guarded by g_pictureFolderLock; empty: the program's folder

// File names are appended directly, so a folder set from outside has to end with a separator.
std::string PictureFolder() {
  std::lock_guard<std::mutex> guard(g_pictureFolderLock);
  return g_pictureFolder.empty() ? winport::ProgramFolder() : g_pictureFolder;
}

// Kinds 4 and 7 are neither sound nor video here, so OnMediaData drops their frames.
bool IsVideoType(uint8_t mediaType) { return mediaType == 2 || mediaType == 3 || mediaType == 5 || mediaType == 6; }

}  // namespace

Output::Output(RtmpPusherOptions pushers) : m_pusherOptions(std::move(pushers)) {
  if (!m_pusherOptions.keyFrameWanted) {
    // Runs on a pusher's thread and captures this object, so the pushers have to stop before it
    // goes. It reads the atomic copy of the mixer pointer and takes no lock; a request made before
    // the mixer exists is dropped. A callback supplied by the caller is left in place.
    m_pusherOptions.keyFrameWanted = [this] {
      if (IVideoMixPro* mixer = m_keyFrameMixer.load()) mixer->RequestKeyFrame();
    };
  }
}

Output::~Output() {
  // The pushers' threads ask the mixer for key frames: they end before it goes.
  StopRtmpPushers();
  m_keyFrameMixer.store(nullptr);
  IVideoMixPro* mixer = nullptr;
  {
    // The frame path tests m_mixer under this lock, so once the block ends a late frame finds no
    // mixer. Uninit and Release then run on the local pointer with the lock free.
    WBASELIB::WAutoLock guard(&m_videoLock);
    mixer = m_mixer;
    m_mixer = nullptr;
  }
  if (mixer != nullptr) {
    mixer->Uninit();
    mixer->Release();
  }
  {
    WBASELIB::WAutoLock guard(&m_videoLock);
    m_videoInputs.clear();
  }
  {
    WBASELIB::WAutoLock guard(&m_audioLock);
    m_audioInputs.clear();
    m_audioOrder.clear();
  }
  if (m_aacReady) m_aac.Release();
  if (m_config != nullptr) m_config->Release();
  std::vector<PusherEntry> pushers;
  {
    WBASELIB::WAutoLock guard(&m_pusherLock);
    // The entries move to a local list, so their threads end with the lock free; the mixer and
    // audio hand-offs need that lock.
    pushers.swap(m_pushers);
  }
  // The last reference of each stops its thread.
  pushers.clear();
}

void Output::SetPictureFolderForTest(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_pictureFolderLock);
  g_pictureFolder = folder;
}

HRESULT Output::Init(IOutputContext* context, IMemoryAllocator* allocator, IComponentFactory* factory,
                     const WAVEFORMATEX& format) {
  if (factory == nullptr) return E_FAIL;
  m_context = context;
  m_allocator = allocator;
  m_factory = factory;
  // The config centre comes first because the timeouts are read from it.
  if (FAILED(ConfigCenterInit())) return E_FAIL;
  ReadPusherTimeouts();
  // The results of both reads are ignored: a missing picture does not stop the output from
  // starting, and BookNewVideoInput passes no picture when one is empty.
  ReadPicInfo(&m_defaultVideo, "Resource/default_video.bmp");
  ReadPicInfo(&m_noMedia, "Resource/unopen_audio_video.bmp");
  uint32_t frameSize = 0;
  const HRESULT started = m_aac.Init(format, &frameSize);
  if (started < 0) return started;
  // Until this is set, incoming sound is dropped and the destructor leaves the encoder alone.
  m_aacReady = true;
  return 0;
}

HRESULT Output::ConfigCenterInit() {
  // A second call keeps the reference already held, which the destructor releases once.
  if (m_config != nullptr) return 0;
  void* config = nullptr;
  if (FAILED(m_factory->QueryInterface(IID_IConfigCenter, &config)) || config == nullptr) {
    AssistantLog("Output::ConfigCenterInit Create config_center failed!!");
    return E_FAIL;
  }
  m_config = static_cast<IConfigCenter*>(config);
  return 0;
}

void Output::ReadPusherTimeouts() {
  auto read = [this](const char* key, uint32_t* ms) {
    int64_t value = 0;
    // Only 1 to 600000 ms is taken. A missing key, 0 or 700000 leaves the timeout from the options
    // as it was.
    if (m_config->LocalGetInt64(key, &value) && value > 0 && value <= 600'000) *ms = uint32_t(value);
  };
  read(kConnectTimeoutKey, &m_pusherOptions.timeouts.connectMs);
  read(kWriteTimeoutKey, &m_pusherOptions.timeouts.writeMs);
}

bool Output::ReadPicInfo(OwnedPicture* picture, const char* fileName) {
  const std::string path = PictureFolder() + fileName;
  switch (ReadBitmapPicture(path, picture)) {
    case BitmapResult::kOk:
      return true;
    case BitmapResult::kOpenFailed:
      AssistantLog("Output::ReadPicInfo Open file failed.\n");
      return false;
    case BitmapResult::kTooShort:
      AssistantLog("Output::ReadPicInfo Seek file failed.\n");
      return false;
    case BitmapResult::kUnsupported:
      AssistantLog("Output::ReadPicInfo %s is not a 24-bit bitmap of even sizes from 2 to 4096.\n", fileName);
      return false;
    case BitmapResult::kTruncated:
      AssistantLog("Output::ReadPicInfo %s ends before its last pixel row.\n", fileName);
      return false;
  }
  return false;
}

// The rate per frame doubles whenever the picture area triples, starting from 10000 at 76800
// pixels. A 320 by 240 picture at 15 frames a second gives 150000 at level 2, 75000 at level 1 and
// 225000 at level 3; three times that area at level 2 gives 300000.
uint32_t Output::GetBitRate(uint32_t width, uint32_t height, uint32_t frameRate, uint32_t qualityLevel) {
  const double base = std::pow(2.0, std::log(double(width) * double(height) / 76800.0) / std::log(3.0)) * 10000.0;
  double rate = 0;
  if (qualityLevel == 1) rate = base * frameRate * 0.5;
  else if (qualityLevel == 2) rate = base * frameRate;
  else if (qualityLevel == 3) rate = base * frameRate * 1.5;
  AssistantLog("Output::GetBitRate video_quality_level: %d,  bit_rate: %lf.\n", int(qualityLevel), rate);
  // An unknown level leaves the rate at 0, and so does an empty picture, since the logarithm of 0
  // is minus infinity and 2 to that power is 0. The negated test also catches a NaN.
  if (!(rate > 0)) return 0;
  // Converting a double beyond the range of uint32_t is undefined, so it is capped first.
  return uint32_t(std::min(rate, double(UINT32_MAX)));
}

// Compares the wanted URLs with the running pushers and touches only the differences. With A and B
// running and B and C wanted, A is stopped, B goes on undisturbed and C is started. Call it before
// SetOutputParam, which is where the listed pushers learn the canvas size and frame rate.
HRESULT Output::InitRtmpPusher(const std::vector<std::string>& urls) {
  std::vector<std::string> left = urls;
  if (m_context == nullptr) {
    AssistantLog("Output::InitRtmpPusher failed. Context is NULL.\n");
    return E_FAIL;
  }
  std::vector<std::shared_ptr<RtmpPusher>> stopped;
  {
    WBASELIB::WAutoLock guard(&m_pusherLock);
    for (auto it = m_pushers.begin(); it != m_pushers.end();) {
      // The pusher's URL as it was given: the one it was created for.
      const auto match = std::find(left.begin(), left.end(), it->url);
      if (match != left.end()) {
        // One pusher uses up one entry, so a URL given twice keeps two pushers.
        left.erase(match);
        ++it;
      } else {
        stopped.push_back(it->pusher);
        // Once out of the list the pusher gets no more frames, while the copy in the stopped list
        // keeps it alive until its thread has been joined.
        it = m_pushers.erase(it);
      }
    }
  }
  // Joining a pusher's thread waits out its network calls: not under the list's lock.
  for (const auto& pusher : stopped) pusher->StopRtmpThread();
  for (const std::string& url : left) {
    if (url.empty()) continue;
    std::shared_ptr<RtmpPusher> pusher(new (std::nothrow) RtmpPusher(m_allocator, m_pusherOptions));
    if (!pusher) {
      AssistantLog("Output::InitRtmpPusher Create rtmp pusher failed.\n");
      return E_FAIL;
    }
    pusher->InitRtmpPusher(url.c_str(), uint32_t(ContextHandle()));
    pusher->StartThread();
    // The pusher is listed only after it has its URL and its thread, so a hand-off never meets one
    // that is half set up. The lock is taken per pusher and is free during set-up.
    WBASELIB::WAutoLock guard(&m_pusherLock);
    m_pushers.push_back(PusherEntry{url, std::move(pusher)});
  }
  return 0;
}

// Stops at the first step that fails and returns its code; what earlier steps changed stays in
// force.
HRESULT Output::SetOutputParam(const AudioOutputParam* audio, const MixerOutputParam* mixer,
                               const VideoOutputParam* video) {
  AssistantLog("%s()\n", "streammanager::Output::SetOutputParam");
  // The pushers learn the canvas before the mixer can hand them a frame: a first
  // onMetaData of 0 x 0 at 0 frames a second would otherwise go out with the first one.
  if (mixer != nullptr && video != nullptr) {
    m_canvasWidth = video->width;
    m_canvasHeight = video->height;
    m_metaFrameRate = mixer->settings.frameRate;
    SetPushersMetaData();
  }
  const HRESULT made = VideoMixerInit(mixer);
  if (made != 0) return made;
  // Audio goes before video because it sets m_audioFlag, which decides the picture shown when
  // there is no video input.
  const HRESULT booked = SetAudioOutputParama(audio);
  if (booked != 0) return booked;
  return SetVideoOutputParama(mixer, video);
}

HRESULT Output::VideoMixerInit(const MixerOutputParam* mixer) {
  AssistantLog("%s()\n", "streammanager::Output::VideoMixerInit");
  // The mixer is made once. Later changes of its mode or size are applied by SetVideoOutputParama,
  // so a null parameter is an error only while there is no mixer.
  if (m_mixer != nullptr) return 0;
  if (mixer == nullptr) return E_FAIL;
  void* made = nullptr;
  if (FAILED(m_factory->CreateComponent(CLSID_VideoMixPro, IID_IVideoMixPro, nullptr, &made)) || made == nullptr) {
    AssistantLog("Output::VideoMixerInit CreateComponent failed.\n");
    return E_FAIL;
  }
  auto* created = static_cast<IVideoMixPro*>(made);
  // This object is passed as the user pointer and comes back in OnVideoMixerOutput, so it has to
  // outlive the mixer.
  created->Init(this, &Output::OnVideoMixerOutput, &mixer->settings, m_config);
  AssistantLog("Output::VideoMixerInit VideoMixPro Create, width: %d, height: %d, nFrameRate: %d, nBitrate: %d  \n",
               int(mixer->settings.width), int(mixer->settings.height), int(mixer->settings.frameRate),
               int(mixer->settings.bitRate));
  created->Enable(1);
  {
    // The mixer is published only after Init and Enable, so a frame thread sees either no mixer or
    // one that is ready.
    WBASELIB::WAutoLock guard(&m_videoLock);
    m_mixer = created;
  }
  // A second, lock-free copy of the pointer for the key-frame requests of the pushers' threads.
  m_keyFrameMixer.store(created);
  m_mixerMode = mixer->settings.mode;
  m_mixerWidth = mixer->settings.width;
  m_mixerHeight = mixer->settings.height;
  return 0;
}

HRESULT Output::SetAudioOutputParama(const AudioOutputParam* audio) {
  AssistantLog("%s()\n", "streammanager::Output::SetAudioOutputParama");
  if (audio == nullptr) return 0;
  // Unbooking comes first, so inputs no longer wanted are released before new ones are booked. An
  // empty list therefore unbooks everything.
  RemoveStaleAudioInputs(*audio);
  if (audio->inputs.empty()) return 0;
  m_audioFlag = audio->IsHaveAudioStream;
  for (const uint32_t handle : audio->inputs) {
    {
      WBASELIB::WAutoLock guard(&m_audioLock);
      // An input booked by an earlier request keeps its booking, so repeating a request books
      // nothing twice.
      if (m_audioInputs.count(handle) != 0) continue;
    }
    const uint16_t result = m_context != nullptr ? m_context->BookInput(handle) : 0;
    if (result != 0) {
      AssistantLog("Output::SetAudioOutputParama, Book input failed, audio: %d, context: %d.\n", int(handle),
                   ContextHandle());
      // Inputs booked earlier in this loop stay booked and listed; a later request that leaves
      // them out unbooks them.
      return result;
    }
    WBASELIB::WAutoLock guard(&m_audioLock);
    m_audioInputs.emplace(handle, result);
    m_audioOrder.push_back(handle);
  }
  return 0;
}

void Output::RemoveStaleAudioInputs(const AudioOutputParam& audio) {
  WBASELIB::WAutoLock guard(&m_audioLock);
  for (auto it = m_audioOrder.begin(); it != m_audioOrder.end();) {
    if (std::find(audio.inputs.begin(), audio.inputs.end(), *it) != audio.inputs.end()) {
      ++it;
      continue;
    }
    // This calls the context with m_audioLock held; the path of arriving sound does not take that
    // lock.
    if (m_context != nullptr) m_context->UnBookInput(*it);
    m_audioInputs.erase(*it);
    it = m_audioOrder.erase(it);
  }
}

// The action runs under the pusher lock, so it must not wait for a pusher's thread. It is a plain
// function pointer, which rules out a capturing lambda; state travels through the argument, as
// SetPushersMetaData does with this object.
void Output::ForEachPusher(void (*action)(RtmpPusher&, void*), void* argument) {
  WBASELIB::WAutoLock guard(&m_pusherLock);
  for (const auto& entry : m_pushers) action(*entry.pusher, argument);
}

void Output::SetPushersVideoStatus() {
  ForEachPusher([](RtmpPusher& pusher, void*) { pusher.SetVideoStatus(); }, nullptr);
}

void Output::SetPushersMetaData() {
  ForEachPusher(
      [](RtmpPusher& pusher, void* self) {
        const auto* output = static_cast<Output*>(self);
        pusher.SetMetaData(output->m_canvasWidth, output->m_canvasHeight, output->m_metaFrameRate);
      },
      this);
}

// Needs a mixer, which SetOutputParam ensures by running VideoMixerInit first. The mixer is
// disabled while inputs leave, the canvas changes and new inputs come in, and is enabled again
// once the layout is complete.
HRESULT Output::SetVideoOutputParama(const MixerOutputParam* mixer, const VideoOutputParam* video) {
  if (mixer == nullptr || video == nullptr) return E_FAIL;
  SetPushersVideoStatus();
  m_mixer->Enable(0);
  UnBookDefaultVideoInput();
  RemoveStaleVideoInputs(*video);
  // Compared with the values stored at the last change, so a request that keeps mode and size does
  // not set the mixer's output again.
  if (mixer->settings.mode != m_mixerMode || mixer->settings.width != m_mixerWidth ||
      mixer->settings.height != m_mixerHeight) {
    m_mixer->SetOutputParam(&mixer->settings);
    m_mixerMode = mixer->settings.mode;
    m_mixerWidth = mixer->settings.width;
    m_mixerHeight = mixer->settings.height;
  }
  // Inputs that stay get their new places here, because BookNewVideoInput skips handles it already
  // knows; ResetVideoInputLayout then sends old and new places to the mixer together.
  UpdateVideoInputLayout(*video);
  if (video->inputs.empty()) {
    BookDefaultVideoInput(*video);
    m_mixer->Enable(1);
    return 0;
  }
  if (BookNewVideoInput(*video) == 0) {
    AssistantLog("Output::SetVideoOutputParama, Book new video input failed, context: %d.\n", ContextHandle());
    return E_FAIL;
  }
  if (ResetVideoInputLayout() == 0) {
    AssistantLog("Output::SetVideoOutputParama, Reset video input layout failed, context: %d.\n", ContextHandle());
    return E_FAIL;
  }
  m_mixer->Enable(1);
  return 0;
}

// Runs before RemoveStaleVideoInputs, which would pass the handle to the context's UnBookInput
// although the default picture is never booked there.
void Output::UnBookDefaultVideoInput() {
  bool remove = false;
  {
    WBASELIB::WAutoLock guard(&m_videoLock);
    const auto found = m_videoInputs.find(DefaultVideoInputHandle);
    if (found != m_videoInputs.end() && found->second.added && m_mixer != nullptr) {
      m_videoInputs.erase(found);
      AssistantLog("Output::UnBookDefaultVideoInput DelInput!");
      remove = true;
    }
  }
  if (remove) m_mixer->RemoveInput(DefaultVideoInputHandle);
}

void Output::RemoveStaleVideoInputs(const VideoOutputParam& video) {
  std::vector<uint32_t> fromMixer;
  std::vector<uint32_t> toUnbook;
  {
    WBASELIB::WAutoLock guard(&m_videoLock);
    for (auto it = m_videoInputs.begin(); it != m_videoInputs.end();) {
      if (video.inputs.count(it->first) != 0) {
        ++it;
        continue;
      }
      if (it->second.added && m_mixer != nullptr) fromMixer.push_back(it->first);
      if (m_context != nullptr) toUnbook.push_back(it->first);
      it = m_videoInputs.erase(it);
    }
  }
  // The calls wait until m_videoLock is free. A frame arrives with the protocol's lock held and
  // then takes m_videoLock, so unbooking with m_videoLock held could take the two locks in the
  // opposite order.
  for (const uint32_t handle : fromMixer) m_mixer->RemoveInput(handle);
  for (const uint32_t handle : toUnbook) m_context->UnBookInput(handle);
}

void Output::UpdateVideoInputLayout(const VideoOutputParam& video) {
  WBASELIB::WAutoLock guard(&m_videoLock);
  for (auto& [handle, input] : m_videoInputs) {
    const auto entry = video.inputs.find(handle);
    if (entry == video.inputs.end()) {
      input.layoutOrder = 0;
      continue;
    }
    // The picture size is left alone: it describes the frames last seen, not the layout, and
    // CheckResolution compares against it.
    const VideoInputParam& p = entry->second;
    input.layoutOrder = p.layoutOrder;
    input.cropMode = p.cropMode;
    input.x = p.x;
    input.y = p.y;
    input.width = p.width;
    input.height = p.height;
    input.borderWidth = p.borderWidth;
    std::copy(std::begin(p.borderColour), std::end(p.borderColour), input.borderColour);
    std::copy(std::begin(p.backgroundColour), std::end(p.backgroundColour), input.backgroundColour);
  }
}

// The colours and the picture are passed as pointers, so the given input and picture have to stay
// alive and in place until the mixer call that uses the result.
MixerInputParam Output::InputParamOf(const VideoInputInfo& input, uint32_t kind, uint32_t cropMode,
                                     const PicInfo* picture) {
  MixerInputParam param;
  param.kind = kind;
  param.cropMode = cropMode;
  param.x = input.x;
  param.y = input.y;
  param.width = input.width;
  param.height = input.height;
  param.borderWidth = input.borderWidth;
  param.borderColour = input.borderColour;
  param.picture = picture;
  param.backgroundColour = input.backgroundColour;
  return param;
}

// Returns 1 when each new input is entered, booked and, where it is video, added to the mixer; the
// first failure returns 0. Inputs handled before the failure stay.
int Output::BookNewVideoInput(const VideoOutputParam& video) {
  AssistantLog("Output::BookNewVideoInput: VideoLayout size=%d .\n", int(video.inputs.size()));
  for (const auto& [handle, entry] : video.inputs) {
    VideoInputInfo input;
    {
      WBASELIB::WAutoLock guard(&m_videoLock);
      if (m_videoInputs.count(handle) != 0) continue;
      input.inputHandle = handle;
      input.layoutOrder = entry.layoutOrder;
      input.cropMode = entry.cropMode;
      input.borderWidth = entry.borderWidth;
      std::copy(std::begin(entry.borderColour), std::end(entry.borderColour), input.borderColour);
      std::copy(std::begin(entry.backgroundColour), std::end(entry.backgroundColour), input.backgroundColour);
      input.x = entry.x;
      input.y = entry.y;
      input.width = entry.width;
      input.height = entry.height;
      // Entered before booking, since frames can arrive as soon as the input is booked and
      // OnMediaDataForVideo drops those without an entry. The local copy serves the rest of the
      // loop with the lock free.
      m_videoInputs.emplace(handle, input);
    }
    if (handle != DefaultVideoInputHandle && m_context != nullptr) {
      const uint16_t booked = m_context->BookInput(handle);
      if (booked != 0) {
        AssistantLog("Output::BookNewVideoInput, Book video input [%d] failed, context [%d].\n ", int(handle),
                     ContextHandle());
        WBASELIB::WAutoLock guard(&m_videoLock);
        // Takes back the entry made above, so that a later request tries this handle again.
        m_videoInputs.erase(handle);
        return 0;
      }
    }
    const uint8_t mediaType = m_context != nullptr ? m_context->GetInputMediaType(handle) : 0;
    // Such an input stays in the map without being added, and ResetVideoInputLayout passes over
    // it.
    if (handle != DefaultVideoInputHandle && !IsVideoType(mediaType)) continue;
    AssistantLog("Output::BookNewVideoInput, Add video input to mixer, input handle = %d, crop mode = %d, border "
                 "width = %d, rect [x: %d, y: %d, w: %d, h: %d].",
                 int(handle), int(input.cropMode), int(input.borderWidth), input.x, input.y, input.width,
                 input.height);
    const PicInfo* picture = nullptr;
    if (handle == DefaultVideoInputHandle) {
      // With sound the default video picture is shown, without it the picture for no media at all.
      // An empty picture is passed as null.
      const OwnedPicture& shown = m_audioFlag != 0 ? m_defaultVideo : m_noMedia;
      picture = shown.Empty() ? nullptr : &shown.info;
    } else if (mediaType == 5 && !m_defaultVideo.Empty()) {
      picture = &m_defaultVideo.info;
    }
    // The default picture is raw and has no media type in the context, so its kind is fixed at 1
    // here.
    const uint32_t kind = handle == DefaultVideoInputHandle ? 1 : GetInputType(mediaType);
    const MixerInputParam param = InputParamOf(input, kind, input.cropMode, picture);
    const HRESULT added = m_mixer->AddInput(handle, kMixLayerTop, &param);
    if (added != 0 && AddedMeanwhile(handle)) continue;  // its first frame added it
    if (added != 0) {
      AssistantLog("Output::BookNewVideoInput, Add video input failed, error: %d, video input: %d \n",
                   int(uint32_t(added) & 0xFFFF), int(handle));
      return 0;
    }
    WBASELIB::WAutoLock guard(&m_videoLock);
    // Looked up again because the lock was free during AddInput, and RemoveMediaInput may have
    // erased the entry meanwhile.
    const auto found = m_videoInputs.find(handle);
    if (found != m_videoInputs.end()) {
      found->second.added = 1;
      // No frame has been seen yet, so the rectangle stands in for the picture size, with negative
      // sides taken as 0. With a rectangle of 320 by 240, a first frame of 640 by 480 makes
      // CheckResolution reset the input.
      found->second.pictureWidth = uint32_t(std::max(0, input.width));
      found->second.pictureHeight = uint32_t(std::max(0, input.height));
    }
  }
  return 1;
}

// BookNewVideoInput calls AddInput without m_videoLock, so a frame thread can add the same handle
// first through AddToVideoMixer. The second attempt may then fail although the input is in place,
// and this check tells that case from a real failure.
bool Output::AddedMeanwhile(uint32_t inputHandle) {
  WBASELIB::WAutoLock guard(&m_videoLock);
  const auto found = m_videoInputs.find(inputHandle);
  return found != m_videoInputs.end() && found->second.added;
}

int Output::BookDefaultVideoInput(const VideoOutputParam& video) {
  // Called with an empty input list, this clears whatever is still entered, so the default picture
  // is alone.
  RemoveStaleVideoInputs(video);
  VideoOutputParam whole;
  whole.width = video.width;
  whole.height = video.height;
  VideoInputParam entry;
  entry.inputHandle = DefaultVideoInputHandle;
  entry.cropMode = 1;
  entry.width = int32_t(video.width);
  entry.height = int32_t(video.height);
  // A layout of one entry the size of the canvas lets the default picture take the same way into
  // the mixer as a real input.
  whole.inputs.emplace(DefaultVideoInputHandle, entry);
  BookNewVideoInput(whole);
  return 1;
}

// Mode 2 holds only for pictures wider than high: 640 by 480 keeps it, while 480 by 640 and the
// square 480 by 480 get 3. Other modes pass unchanged.
uint32_t Output::CropModeFor(uint32_t cropMode, uint32_t width, uint32_t height) {
  return cropMode == 2 && width <= height ? 3 : cropMode;
}

int Output::ResetVideoInputLayout() {
  std::vector<VideoInputInfo> inputs;
  {
    // Works on copies, so the mixer is called with the lock free.
    WBASELIB::WAutoLock guard(&m_videoLock);
    for (const auto& [handle, input] : m_videoInputs) {
      if (input.added) inputs.push_back(input);
    }
  }
  // Lowest order first. Equal orders stay in ascending handle order, which is how the map delivers
  // them.
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const VideoInputInfo& a, const VideoInputInfo& b) { return a.layoutOrder < b.layoutOrder; });
  std::vector<uint32_t> handles(inputs.size());
  std::vector<MixerInputParam> params(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    // This has to be a reference into the vector: the parameters point at its colours, and a copy
    // local to the loop would be gone before ResetAllInputs reads them.
    const VideoInputInfo& input = inputs[i];
    const uint8_t mediaType = m_context != nullptr ? m_context->GetInputMediaType(input.inputHandle) : 0;
    const uint32_t cropMode = CropModeFor(input.cropMode, input.pictureWidth, input.pictureHeight);
    handles[i] = input.inputHandle;
    params[i] = InputParamOf(input, GetInputType(mediaType), cropMode, nullptr);
    AssistantLog("Output::ResetVideoInputLayout, handle: %d,  crop mode: %d, [%d, %d, %d, %d].",
                 int(input.inputHandle), int(cropMode), input.x, input.y, input.width, input.height);
  }
  // Only a negative result counts as failure here, unlike AddInput, where anything but 0 does.
  if (m_mixer != nullptr &&
      m_mixer->ResetAllInputs(uint32_t(inputs.size()), handles.data(), params.data()) < 0) {
    AssistantLog("Output::ResetVideoInputLayout, Reset all input parameter failed.\n");
    return 0;
  }
  return 1;
}

int32_t Output::OnMediaData(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data, uint32_t length) {
  if (desc.mediaType == 1) {
    OnMediaDataForAudio(data, length);
  } else if (IsVideoType(desc.mediaType)) {
    OnMediaDataForVideo(inputHandle, desc, data, length);
  }
  return 0;
}

void Output::OnMediaDataForAudio(const uint8_t* data, uint32_t length) {
  if (!m_aacReady || data == nullptr || length == 0) return;
  // Converted and encoded in slices that fit the resample buffer: nothing of a long
  // chunk is lost.
  if (FAILED(m_aac.EncodeSourcePcm(data, length, this)))
    AssistantLog("Output::OnMediaDataForAudio, Convert %u bytes failed.\n", length);
}

// The encoder's way back: OnMediaDataForAudio passes this object as the receiver of the encoded
// frames. Type 1 marks sound for the pusher, as 2 marks video in OnMixedVideo, and the key flag is
// always 0.
void Output::OnAacFrame(const uint8_t* frame, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_pusherLock);
  for (const auto& entry : m_pushers) entry.pusher->HandleAudioMixData(1, length, frame, 0);
}

void Output::OnMediaDataForVideo(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data,
                                 uint32_t length) {
  // Held for the whole frame, so the entry cannot be erased while the steps below use a reference
  // to it.
  WBASELIB::WAutoLock guard(&m_videoLock);
  const auto found = m_videoInputs.find(inputHandle);
  if (found == m_videoInputs.end()) {
    AssistantLog("Output::OnMediaDataForVideo, Find video [handle = %d] failed.\n", int(inputHandle));
    return;
  }
  VideoInputInfo& input = found->second;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (input.firstFrameTick == 0) input.firstFrameTick = now;
  if (++input.frameCount == kRateFrames) {
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967196 to 100 it
    // gives 200. The logged rate is frames times 1000 over these milliseconds, with 0 in place of
    // a division by zero.
    const uint32_t elapsed = now - input.firstFrameTick;
    AssistantLog("Output::OnMediaDataForVideo, Frames[%d], tick offset[%d], fps[%.3f], handle: %d, context: %d.\n",
                 int(input.frameCount), int(elapsed),
                 elapsed == 0 ? 0.0 : double(input.frameCount) * 1000.0 / double(elapsed), int(inputHandle),
                 ContextHandle());
    input.frameCount = 0;
    input.firstFrameTick = now;
  }
  // Does nothing for an input not yet added; AddToVideoMixer then takes the size from this same
  // frame.
  CheckResolution(inputHandle, desc, &input);
  if (AddToVideoMixer(inputHandle, desc, &input) == 1) WriteDataForVideoMixer(inputHandle, desc, data, length);
}

void Output::CheckResolution(uint32_t inputHandle, const MediaDataDesc& desc, VideoInputInfo* input) {
  if (!input->added || (desc.width == input->pictureWidth && desc.height == input->pictureHeight)) return;
  if (m_mixer == nullptr) return;
  // A change of size can turn a picture from wide to high, so the crop mode is worked out again
  // from the mode the request gave.
  const uint32_t cropMode = CropModeFor(input->cropMode, desc.width, desc.height);
  const MixerInputParam param = InputParamOf(*input, GetInputType(desc.mediaType), cropMode, nullptr);
  AssistantLog("Output::CheckResolution, Reset video [%d], rect [%d, %d, %d, %d], crop mode [%d], size [%d, "
               "%d]-->[%d, %d].",
               int(inputHandle), input->x, input->y, input->width, input->height, int(cropMode),
               int(input->pictureWidth), int(input->pictureHeight), int(desc.width), int(desc.height));
  m_mixer->ResetInput(inputHandle, kMixLayerKeep, &param);
  // Stored so that the next frame of this size passes without another reset.
  input->pictureWidth = desc.width;
  input->pictureHeight = desc.height;
}

// Finds the added input with the closest higher layout order, so that a late one can be placed
// relative to it. With orders 1, 3 and 5 added, order 2 yields the handle of order 3, and order 6
// yields kMixLayerTop. The caller holds m_videoLock.
int32_t Output::FindNextLayerHandle(uint32_t layoutOrder) {
  int32_t layer = kMixLayerTop;
  uint32_t nearest = UINT32_MAX;
  for (const auto& [handle, input] : m_videoInputs) {
    if (!input.added || input.layoutOrder <= layoutOrder) continue;
    if (input.layoutOrder - layoutOrder < nearest) {
      nearest = input.layoutOrder - layoutOrder;
      layer = int32_t(handle);
    }
  }
  return layer;
}

// Returns 1 when the input is in the mixer, whether just added or from before, and only then is
// the frame written. The caller holds m_videoLock, which guards the entry.
int Output::AddToVideoMixer(uint32_t inputHandle, const MediaDataDesc& desc, VideoInputInfo* input) {
  if (m_mixer == nullptr) {
    AssistantLog("Output::AddToVideoMixer, Video mixer is null.\n");
    return 0;
  }
  if (input->added) return 1;
  const uint32_t cropMode = CropModeFor(input->cropMode, desc.width, desc.height);
  AssistantLog("Output::AddToVideoMixer, Add video input to mixer, context handle = %d, input handle = %d, code id "
               "= %d, crop mode = %d, border width = %d, rect [x: %d, y: %d, w: %d, h: %d].",
               ContextHandle(), int(inputHandle), int(desc.codecId), int(cropMode), int(input->borderWidth),
               input->x, input->y, input->width, input->height);
  // A coded input is added like a raw one: the mixer needs its rectangle to show it.
  const MixerInputParam param = InputParamOf(*input, GetInputType(desc.mediaType), cropMode, nullptr);
  const int32_t layer = FindNextLayerHandle(input->layoutOrder);
  const HRESULT added = m_mixer->AddInput(inputHandle, layer, &param);
  if (added != 0) {
    AssistantLog("Output::AddToVideoMixer, Add video input failed, error: %d, video input: %d, context: %d.\n",
                 int(added), int(inputHandle), ContextHandle());
    // The entry stays marked as not added, so the next frame tries again and this one is dropped.
    return 0;
  }
  input->added = 1;
  input->pictureWidth = desc.width;
  input->pictureHeight = desc.height;
  return 1;
}

void Output::WriteDataForVideoMixer(uint32_t inputHandle, const MediaDataDesc& desc, const uint8_t* data,
                                    uint32_t length) {
  if (m_mixer == nullptr) {
    AssistantLog("Output::WriteDataForVideoMixer, Video mixer is null.\n");
    return;
  }
  MixerFrameInfo info;
  info.codecId = desc.codecId;
  info.format = desc.format;
  info.width = desc.width;
  info.height = desc.height;
  info.timeStamp = desc.timeStamp;
  info.key = desc.key;
  m_mixer->WriteData(inputHandle, data, length, &info);
}

// A static function, as the mixer takes a plain callback; user is the object VideoMixerInit passed
// in.
void Output::OnVideoMixerOutput(void* user, const uint8_t* frame, uint32_t length, uint32_t key) {
  if (user == nullptr) return;
  static_cast<Output*>(user)->OnMixedVideo(frame, length, key);
}

void Output::OnMixedVideo(const uint8_t* frame, uint32_t length, uint32_t key) {
  // The first eight bytes are not passed on, so a frame of 1008 bytes reaches the pushers as 1000,
  // and one of eight or fewer has nothing to send.
  if (frame == nullptr || length <= 8) return;
  WBASELIB::WAutoLock guard(&m_pusherLock);
  for (const auto& entry : m_pushers) entry.pusher->HandleAudioMixData(2, length - 8, frame + 8, key);
}

int32_t Output::SetSyncTime(uint32_t inputHandle, IPlaySyncTime* clock) {
  if (clock == nullptr) return E_FAIL;
  WBASELIB::WAutoLock guard(&m_videoLock);
  const auto found = m_videoInputs.find(inputHandle);
  // An input that is not entered is no error; only a null clock is.
  if (found == m_videoInputs.end()) return 0;
  // Kept as a plain pointer, so the clock has to outlive the entry.
  found->second.clock = clock;
  if (found->second.added && m_mixer != nullptr) m_mixer->SetSyncTime(inputHandle, clock);
  return 0;
}

void Output::RemoveMediaInput(uint8_t mediaType, uint32_t inputHandle) {
  // These kinds have no entry among the video inputs, so they leave before the lookup would log a
  // failure.
  if (mediaType == 1 || mediaType == 4 || mediaType == 7) return;
  bool fromMixer = false;
  {
    WBASELIB::WAutoLock guard(&m_videoLock);
    const auto found = m_videoInputs.find(inputHandle);
    if (found == m_videoInputs.end()) {
      AssistantLog("Output::RemoveMediaInput, Find video input failed, media type = %d, video handle = %d.\n",
                   int(mediaType), int(inputHandle));
      return;
    }
    fromMixer = found->second.added && m_mixer != nullptr;
    m_videoInputs.erase(found);
  }
  // The entry was erased first: a frame arriving now finds none and cannot add the input to the
  // mixer again behind this removal.
  if (fromMixer) m_mixer->RemoveInput(inputHandle);
}

// Only the threads end here. The pushers stay in the list until InitRtmpPusher or the destructor
// takes them out.
void Output::StopRtmpPushers() {
  // Joining a pusher's thread waits out its network calls: not under the list's lock,
  // which the mixer's and the audio reader's hand-offs take.
  for (const auto& pusher : Pushers()) pusher->StopRtmpThread();
}

uint32_t Output::GetInputType(uint8_t mediaType) {
  AssistantLog("Output::GetInputType media_type:%d", int(mediaType));
  // Raw pictures are kind 1; coded video, and a type the context does not know, are kind 0.
  return mediaType == 3 || mediaType == 6 ? 1 : 0;
}

// The copies share ownership, so a pusher stays alive for the caller even if it leaves the list
// meanwhile.
std::vector<std::shared_ptr<RtmpPusher>> Output::Pushers() {
  WBASELIB::WAutoLock guard(&m_pusherLock);
  std::vector<std::shared_ptr<RtmpPusher>> pushers;
  for (const auto& entry : m_pushers) pushers.push_back(entry.pusher);
  return pushers;
}

// A snapshot taken under the lock; later changes to the inputs do not show in it.
std::map<uint32_t, VideoInputInfo> Output::VideoInputs() {
  WBASELIB::WAutoLock guard(&m_videoLock);
  return m_videoInputs;
}

}  // namespace streammanager
