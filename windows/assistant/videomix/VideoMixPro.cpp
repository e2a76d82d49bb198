/*
 * Mixes the inputs in a loop on one thread, which sleeps until the next tick, hands out the frame
 * encoded on the previous tick, takes up changed settings, then draws and encodes the next canvas.
 * The control operations only change shared state under m_lock, and the loop sees it at its next
 * tick. Coded or raw input data bypasses the loop and goes straight to the input concerned. The
 * canvas, the encoder and m_frame belong to the loop, so it drops m_lock while encoding and
 * calling back. Init starts the loop, and Uninit must end it before another Init succeeds.
 */
#include "windows/assistant/videomix/VideoMixPro.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WClock.h"
#include "gantrel/framework/framecreate.h"

namespace videomix {

namespace {

constexpr uint32_t kMaxFrameRate = 60;
constexpr uint32_t kHeaderBytes = 8;
constexpr YuvColour kCanvasColour{16, 128, 128};

// The lower bound keeps the period 1000000 / rate defined: a rate of 0 counts as 1, and 90 counts
// as 60.
uint32_t FrameRateOf(const MixerSettings& settings) {
  return std::clamp<uint32_t>(settings.frameRate, 1, kMaxFrameRate);
}

// An interval of 0 means two seconds of frames: at 25 frames a second, a key frame every 50.
uint32_t KeyIntervalOf(const MixerSettings& settings) {
  return settings.keyInterval != 0 ? settings.keyInterval : 2 * FrameRateOf(settings);
}

// Compares the raw values, so going from 60 to 90 reopens the encoder although both run at 60.
bool SameCanvas(const MixerSettings& a, const MixerSettings& b) {
  return a.width == b.width && a.height == b.height && a.frameRate == b.frameRate && a.bitRate == b.bitRate &&
         a.quality == b.quality && a.keyInterval == b.keyInterval;
}

}  // namespace

VideoMixPro::VideoMixPro(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("VideoMixPro", outer, factory) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the process, so the loop has to stop first.
VideoMixPro::~VideoMixPro() { Uninit(); }

FRAMEWORKSDK::INonDelegatingUnknown* VideoMixPro::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<VideoMixPro>(outer, factory, hr);
}

// The cast selects the IVideoMixPro base, whose address may differ from that of the other base.
// The reference added belongs to the caller.
HRESULT VideoMixPro::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IVideoMixPro) {
    *out = static_cast<IVideoMixPro*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT VideoMixPro::Init(void* user, VideoMixerOutputCallback callback, const MixerSettings* settings,
                          IConfigCenter* /*config*/) {
  if (settings == nullptr || callback == nullptr) return kBadParam;
  std::lock_guard<std::mutex> guard(m_lock);
  // Assigning over a joinable thread would end the process, so a second Init fails here before it
  // changes the callback or the settings.
  if (m_thread.joinable()) return E_FAIL;
  m_user = user;
  m_callback = callback;
  m_settings = *settings;
  m_settingsChanged = true;
  m_stop = false;
  m_thread = std::thread(&VideoMixPro::Run, this);
  return S_OK;
}

HRESULT VideoMixPro::Enable(int32_t enable) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_enabled = enable != 0;
  return S_OK;
}

// Only stores the settings. Run applies them at its next tick, so no other thread touches the
// encoder; of several changes within one tick, the last wins.
HRESULT VideoMixPro::SetOutputParam(const MixerSettings* settings) {
  if (settings == nullptr) return kBadParam;
  std::lock_guard<std::mutex> guard(m_lock);
  m_settings = *settings;
  m_settingsChanged = true;
  return S_OK;
}

// Needs no lock, and requests made before the next encoded frame merge into one key frame.
HRESULT VideoMixPro::RequestKeyFrame() {
  m_keyRequested.store(true);
  return S_OK;
}

HRESULT VideoMixPro::Uninit() {
  {
    // Set under the lock, so the loop cannot test the flag, miss the notification and then sleep
    // on.
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  // Joined without m_lock, which Run needs in order to see m_stop and leave. A thread cannot join
  // itself, so a call made from the output callback only sets the flag; the thread then stays
  // joinable, and Init keeps failing until Uninit is called from another thread.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
  std::lock_guard<std::mutex> guard(m_lock);
  m_inputs.clear();
  m_stack.clear();
  return S_OK;
}

// The shared pointer keeps the input alive for the caller after m_lock is dropped, even if
// RemoveInput takes it out of the table meanwhile.
std::shared_ptr<MixInput> VideoMixPro::FindInput(uint32_t input) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = m_inputs.find(input);
  return found == m_inputs.end() ? nullptr : found->second;
}

HRESULT VideoMixPro::AddInput(uint32_t input, int32_t layer, const MixerInputParam* param) {
  if (param == nullptr) return kBadParam;
  // Prepared before locking, since no other thread can see the input yet; when the handle is
  // already taken it is simply dropped.
  auto added = std::make_shared<MixInput>();
  added->look = LookOf(*param);
  added->SetPlaceholder(param->picture);
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_inputs.count(input) != 0) return kInputExists;
  m_inputs.emplace(input, std::move(added));
  // A layer of zero or more is the handle of the input to go under, not a position: with the stack
  // 5, 7, 9, adding 3 at layer 7 gives 5, 3, 7, 9. A negative layer or an unknown handle puts the
  // input on top.
  const auto under = layer < 0 ? m_stack.end() : std::find(m_stack.begin(), m_stack.end(), uint32_t(layer));
  m_stack.insert(under, input);
  return S_OK;
}

HRESULT VideoMixPro::RemoveInput(uint32_t input) {
  std::shared_ptr<MixInput> removed;  // its decoder closes outside the lock
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_inputs.find(input);
    if (found == m_inputs.end()) return kNoSuchInput;
    removed = std::move(found->second);
    m_inputs.erase(found);
    // The table and the stack must name the same handles, because ComposeLocked looks up each
    // stacked one without a check.
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), input), m_stack.end());
  }
  return S_OK;
}

HRESULT VideoMixPro::SetSyncTime(uint32_t input, IPlaySyncTime* clock) {
  const std::shared_ptr<MixInput> found = FindInput(input);
  if (!found) return kNoSuchInput;
  found->SetClock(clock);
  return S_OK;
}

HRESULT VideoMixPro::ResetInput(uint32_t input, int32_t layer, const MixerInputParam* param) {
  if (param == nullptr) return kBadParam;
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = m_inputs.find(input);
  if (found == m_inputs.end()) return kNoSuchInput;
  found->second->look = LookOf(*param);
  // A null picture keeps the present placeholder, while the look is always replaced.
  if (param->picture != nullptr) found->second->SetPlaceholder(param->picture);
  if (layer != kMixLayerKeep) {
    // Taken out before the new place is sought, so the handle never stands in the stack twice.
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), input), m_stack.end());
    const auto under = layer < 0 ? m_stack.end() : std::find(m_stack.begin(), m_stack.end(), uint32_t(layer));
    m_stack.insert(under, input);
  }
  return S_OK;
}

HRESULT VideoMixPro::ResetAllInputs(uint32_t count, const uint32_t* inputs, const MixerInputParam* params) {
  if (count != 0 && (inputs == nullptr || params == nullptr)) return kBadParam;
  std::lock_guard<std::mutex> guard(m_lock);
  // Every handle is checked before anything changes, so one unknown handle leaves all the inputs
  // as they were.
  for (uint32_t i = 0; i < count; ++i) {
    if (m_inputs.count(inputs[i]) == 0) return kNoSuchInput;
  }
  // Inputs the arrays do not name keep their order, under the named ones.
  std::vector<uint32_t> stack;
  for (const uint32_t handle : m_stack) {
    if (std::find(inputs, inputs + count, handle) == inputs + count) stack.push_back(handle);
  }
  // The named inputs go on top in array order: the stack 1, 2, 3, 4 with the array 3, 1 becomes 2,
  // 4, 3, 1. A handle named twice keeps its first place but takes its last look.
  for (uint32_t i = 0; i < count; ++i) {
    MixInput& input = *m_inputs[inputs[i]];
    input.look = LookOf(params[i]);
    if (params[i].picture != nullptr) input.SetPlaceholder(params[i].picture);
    if (std::find(stack.begin(), stack.end(), inputs[i]) == stack.end()) stack.push_back(inputs[i]);
  }
  m_stack = std::move(stack);
  return S_OK;
}

HRESULT VideoMixPro::WriteData(uint32_t input, const uint8_t* data, uint32_t length, const MixerFrameInfo* info) {
  if (info == nullptr || data == nullptr) return kBadParam;
  const std::shared_ptr<MixInput> found = FindInput(input);
  if (!found) return kNoSuchInput;
  // Runs without m_lock, so decoding does not hold up the composition or the control operations.
  return found->Write(data, length, *info) ? S_OK : E_FAIL;
}

std::vector<uint32_t> VideoMixPro::Stacking() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_stack;
}

void VideoMixPro::ComposeLocked() {
  m_canvas.Fill(kCanvasColour);
  // Bottom first, so later inputs cover earlier ones.
  for (const uint32_t handle : m_stack) m_inputs[handle]->Draw(&m_canvas);
}

// Called by Run without m_lock. On failure the encoder stays invalid, and Run composes nothing
// until new settings arrive.
bool VideoMixPro::ApplySettings(const MixerSettings& settings) {
  if (VIDEO_Coder_IsValid(m_encoder) && SameCanvas(settings, m_active)) return true;
  CloseEncoder();
  m_active = settings;
  if (!m_canvas.Resize(int32_t(settings.width), int32_t(settings.height))) return false;
  // Room for any coded frame of the canvas: no allocation on the composing thread later.
  m_frame.reserve(kHeaderBytes + m_canvas.Size());
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = 1;
  param.nVBRQuality = int32_t(settings.quality);
  param.nKeyFrameInterval = int32_t(KeyIntervalOf(settings));
  param.nSpatialLayers = 1;
  param.svc.nWidth[0] = int32_t(settings.width);
  param.svc.nHeight[0] = int32_t(settings.height);
  param.svc.nTemporalLayers[0] = 1;
  param.svc.nFrameRate[0] = int32_t(FrameRateOf(settings));
  param.svc.nBitrate[0][0] = settings.bitRate;
  const BITMAPINFOHEADER format = WVideo::I420Header(int32_t(settings.width), int32_t(settings.height));
  m_encoder = VIDEO_Encode_StartCompress(&param, &format);
  // Exceeds any smaller key interval, so the test in Run forces a key.
  m_framesSinceKey = UINT32_MAX;  // the first frame is a key frame
  return VIDEO_Coder_IsValid(m_encoder);
}

void VideoMixPro::CloseEncoder() {
  if (VIDEO_Coder_IsValid(m_encoder)) VIDEO_Encode_StopCompress(&m_encoder);
  m_encoder = VideoCoderHandle{};
}

bool VideoMixPro::EncodeCanvas(bool forceKey) {
  VideoSampleInfo sample{};
  sample.width = uint32_t(m_canvas.Width());
  sample.height = uint32_t(m_canvas.Height());
  sample.dataType = WVideo::FOURCC_I420;
  sample.data = m_canvas.MutableData();
  sample.length = m_canvas.Size();
  sample.keyFrame = forceKey ? 1 : 0;
  VideoEncodedFrame out{};
  if (!VIDEO_Encode_Compress(&sample, &out, m_encoder)) return false;
  // The sizes are summed first because m_frame is sized once, header included. Layers of 100 and
  // 50 bytes give 158 bytes, with the layers starting at 8 and 108.
  size_t bytes = 0;
  bool key = false;
  for (uint32_t i = 0; i < out.layerCount && i < kVideoEncodedLayers; ++i) {
    bytes += out.layers[i].length;
    key = key || out.layers[i].keyFrame != 0;
  }
  // An encoder that succeeds without output counts as giving no frame; m_frame and m_lastKey stay
  // unchanged.
  if (bytes == 0) return false;
  m_frame.resize(kHeaderBytes + bytes);
  const CodedFrameHeader header = CodedFrameHeader::Make(3, key, uint32_t(m_canvas.Width()),
                                                         uint32_t(m_canvas.Height()), WBASELIB::WGetTickCount());
  header.Write(m_frame.data());
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < out.layerCount && i < kVideoEncodedLayers; ++i) {
    std::copy(out.layers[i].data, out.layers[i].data + out.layers[i].length, m_frame.begin() + long(at));
    at += out.layers[i].length;
  }
  // Taken from the encoder's report rather than from forceKey, as the encoder may choose a key
  // frame itself.
  m_lastKey = key;
  return true;
}

void VideoMixPro::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  Clock::time_point earliest = next;  // of the next hand-out
  bool pending = false;               // m_frame holds a frame to hand out at the next tick
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stop) {
    // Only Uninit notifies, so changed settings or a new enable flag wait for the tick.
    m_wake.wait_until(lock, next, [this] { return m_stop; });
    if (m_stop) break;
    // Frames go out on the ticks, a period after their composition, whatever their
    // encoding took. The pushers stamp a frame while the callback runs, and players put
    // each in a slot of the frame rate: the next frame waits a full period after the
    // callback has returned, so however late this thread runs, no two stamps come nearer
    // than a period. A frame encoded before a hold still goes out: the frames after it
    // refer to it.
    if (pending) {
      pending = false;
      // Unlocked so that the callback may call the mixer's operations; m_stop is tested again
      // after relocking, as Uninit may have run meanwhile.
      lock.unlock();
      m_callback(m_user, m_frame.data(), uint32_t(m_frame.size()), m_lastKey ? 1 : 0);
      earliest = Clock::now() + std::chrono::microseconds(1000000 / FrameRateOf(m_active));
      lock.lock();
      if (m_stop) break;
    }
    if (m_settingsChanged) {
      const MixerSettings settings = m_settings;
      m_settingsChanged = false;
      lock.unlock();
      ApplySettings(settings);
      lock.lock();
      if (m_stop) break;
    }
    const auto period = std::chrono::microseconds(1000000 / FrameRateOf(m_active));
    const Clock::time_point now = Clock::now();
    // With a 40 ms period and a tick due at 100, waking at 130 sets the next to 140, while waking
    // at 150 restarts from there and gives 190. If the callback returned at 120, earliest raises
    // 140 to 160.
    if (now > next + period) next = now;  // fell behind: the missed ticks are dropped, not rushed
    next = std::max(next + period, earliest);
    if (!m_enabled || !VIDEO_Coder_IsValid(m_encoder)) continue;
    ComposeLocked();
    lock.unlock();
    // Taken before encoding, so a request arriving during it counts for the following frame.
    const bool requested = m_keyRequested.exchange(false);
    if (EncodeCanvas(requested || m_framesSinceKey >= KeyIntervalOf(m_active))) {
      // The key frame itself counts as 1, so with an interval of 50 the count reaches 50 after 49
      // more frames and the next one is forced.
      m_framesSinceKey = m_lastKey ? 1 : m_framesSinceKey + 1;
      pending = true;
    } else if (requested) {
      // The encoding gave no frame, so the request is put back for the next tick.
      m_keyRequested.store(true);
    }
    lock.lock();
  }
  lock.unlock();
  // Closed on the loop's own thread, so once Uninit has joined, the encoder is gone.
  CloseEncoder();
}

}  // namespace videomix
