#include "tests/support/FakeMediaEngines.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// The separate declaration carries the format attribute, which lets the compiler check the
// arguments against the format string.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
  // vsnprintf ends the text within this buffer, so anything past 255 characters is cut from the
  // recorded call.
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

bool IsIid(REFIID a, const IID& b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

// Cuts text that does not fit and still ends it with a zero, provided size is the full size of the
// array, not of a pointer to it.
void CopyText(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text);
}

}  // namespace

// ------------------------------------------------------------- FakeEngineRecord

std::vector<std::string> FakeEngineRecord::Calls() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_calls;
}

// Compares the whole text, arguments included: "StopSourceTrace(7)" does not match a recorded
// "StopSourceTrace(70)", and a bare method name matches nothing.
bool FakeEngineRecord::Called(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
}

std::vector<Bytes> FakeEngineRecord::WrittenTo(uint32_t id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // find instead of operator[] keeps a question about an unwritten id from adding an empty entry
  // to the record.
  auto it = m_written.find(id);
  return it == m_written.end() ? std::vector<Bytes>{} : it->second;
}

void FakeEngineRecord::Note(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_calls.push_back(call);
}

void FakeEngineRecord::NoteWrite(const std::string& call, uint32_t id, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_calls.push_back(call);
  // Copies the bytes, so the caller may reuse its buffer at once. Null data is stored as an empty
  // entry whatever the length, which keeps the number of entries equal to the number of writes.
  m_written[id].emplace_back(data, data + (data ? length : 0));
}

// Each pointer in the list must already be cast to the interface its id names, because void*
// carries the address unchanged to the caller. The first entry also answers IID_IUnknown, so its
// place in the list matters.
HRESULT FakeEngineRecord::Answer(REFIID iid, void** out, const std::vector<std::pair<const IID*, void*>>& interfaces) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const auto& [id, pointer] : interfaces) {
    if (!IsIid(iid, *id) && !IsIid(iid, IID_IUnknown)) continue;
    *out = pointer;
    // The reference is counted only on success. All interfaces of one fake share this count.
    AddRefCount();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// -------------------------------------------------------------- FakeAudioDevice

void FakeAudioDevice::AddSource(uint32_t renderId, uint32_t streamId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Adding a known id again changes only its stream id; the clock, callbacks and intervals set
  // before stay.
  m_sources[renderId].streamId = streamId;
}

FakeRenderTarget FakeAudioDevice::Source(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Works on a copy, so the test can read it without the lock. An id not seen before gets a
  // default entry here and counts as known from then on.
  return m_sources[renderId];
}

HRESULT FakeAudioDevice::QueryInterface(REFIID iid, void** out) {
  return Answer(iid, out, {{&IID_IAudioDevice, static_cast<IAudioDevice*>(this)}});
}

uint32_t FakeAudioDevice::GetSourceStreamId(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_sources.find(renderId);
  return it == m_sources.end() ? 0 : it->second.streamId;
}

HRESULT FakeAudioDevice::WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) {
  // The id need not have been added with AddSource: the bytes are kept under it either way.
  NoteWrite(Text("WriteSourceData(%u,%u)", sourceId, length), sourceId, data, length);
  return S_OK;
}

HRESULT FakeAudioDevice::SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) {
  // The text tells only whether a clock was given, since an address would differ from run to run
  // and could not be matched. SetTarget creates the entry when the id is new.
  return SetTarget(Text("SetSyncTime(%u,%s)", sourceId, clock ? "clock" : "null"), m_sources, sourceId,
                   &FakeRenderTarget::clock, clock);
}

HRESULT FakeAudioDevice::SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) {
  return SetTarget(Text("SetReversedDataCallback(%u,%s)", sourceId, callback ? "callback" : "null"), m_sources, sourceId,
                   &FakeRenderTarget::reversed, callback);
}

HRESULT FakeAudioDevice::StopSourceStatistic(uint32_t sourceId) {
  // Note must finish before the lock below is taken; calling it while holding m_mutex would
  // deadlock.
  Note(Text("StopSourceStatistic(%u)", sourceId));
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sources.count(sourceId) ? S_OK : E_FAIL;
}

HRESULT FakeAudioDevice::StopStatistic() {
  Note("StopStatistic()");
  return S_OK;
}

HRESULT FakeAudioDevice::StartSourceTrace(uint32_t sourceId) {
  Note(Text("StartSourceTrace(%u)", sourceId));
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_sources.find(sourceId);
  // Starting needs a known source, while StopSourceTrace accepts an unknown id and still answers
  // S_OK.
  if (it == m_sources.end()) return E_FAIL;
  it->second.cartonStats = true;
  return S_OK;
}

HRESULT FakeAudioDevice::StopSourceTrace(uint32_t sourceId) {
  Note(Text("StopSourceTrace(%u)", sourceId));
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_sources.find(sourceId);
  if (it != m_sources.end()) it->second.cartonStats = false;
  return S_OK;
}

HRESULT FakeAudioDevice::GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* mds) {
  Note(Text("GetSourceTrace(%u,%s)", sourceId, streamName ? streamName : "null"));
  std::lock_guard<std::mutex> hold(m_mutex);
  // The fake records no stalls, so there is nothing to report.
  return streamName == nullptr || mds == nullptr || m_sources.count(sourceId) == 0 ? E_FAIL : S_OK;
}

HRESULT FakeAudioDevice::SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) {
  Note(Text("SetSourceReportInterval(%u,%u,%u)", sourceId, intervalMs, sequence));
  std::lock_guard<std::mutex> hold(m_mutex);
  // Read as signed, so 0 and values from 0x80000000 up leave the stored interval alone: 0xFFFFFFFF
  // becomes -1 and is skipped. Only ClearSourceReportInterval sets it back to 0. The call is
  // recorded in either case.
  if (int32_t(intervalMs) > 0) m_sources[sourceId].rttInterval = intervalMs;
  return S_OK;
}

HRESULT FakeAudioDevice::ClearSourceReportInterval(uint32_t sourceId) {
  Note(Text("ClearSourceReportInterval(%u)", sourceId));
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_sources.find(sourceId);
  if (it != m_sources.end()) it->second.rttInterval = 0;
  return S_OK;
}

// ----------------------------------------------------------- FakeAudioEncSource

Bytes MakeAudioFrame(uint32_t number, uint8_t codec, uint8_t durationCode, const Bytes& payload) {
  static const uint32_t kDurationMs[4] = {10, 20, 40, 60};
  // The timestamp has 27 bits and wraps after 0x7FFFFFF ms. Frame number 3 with duration code 1
  // (20 ms) gets timestamp 60.
  const uint64_t timestamp = (uint64_t(number) * kDurationMs[durationCode & 3]) & 0x7FFFFFF;
  // Bits 0-3 hold the codec, bit 4 is fixed, bits 16-42 hold the timestamp and bits 43-44 the
  // duration code. The masks keep an oversized codec or code from spilling into its neighbours.
  const uint64_t word = uint64_t(codec & 0x0F) | (1u << 4) | (timestamp << 16) | (uint64_t(durationCode & 3) << 43);
  Bytes frame(6 + 4);
  // Lowest byte first. Number 3, codec 2 and duration code 1 give 12 00 3C 00 00 08 in hex, and
  // the loop below adds 03 00 00 00.
  for (int i = 0; i < 6; ++i) frame[i] = uint8_t(word >> (8 * i));
  for (int i = 0; i < 4; ++i) frame[6 + i] = uint8_t(number >> (8 * i));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

HRESULT FakeAudioEncSource::QueryInterface(REFIID iid, void** out) {
  return Answer(iid, out, {{&wmultiavmp::IID_IAudioEncSource, static_cast<wmultiavmp::IAudioEncSource*>(this)}});
}

HRESULT FakeAudioEncSource::AddDataSink(wmultiavmp::IAudioDataSink* sink, uint64_t context) {
  Note(Text("AddDataSink(%llu)", static_cast<unsigned long long>(context)));
  if (sink == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_mutex);
  // The map holds a sink once, so adding it again only replaces its context and it does not
  // receive frames twice.
  m_sinks[sink] = context;
  return S_OK;
}

HRESULT FakeAudioEncSource::RemoveDataSink(wmultiavmp::IAudioDataSink* sink) {
  Note("RemoveDataSink()");
  std::lock_guard<std::mutex> hold(m_mutex);
  m_sinks.erase(sink);
  return S_OK;
}

HRESULT FakeAudioEncSource::SetParam(uint32_t id, const void* value, uint32_t length) {
  // Stays 0 when the value is missing or shorter than four bytes, so a rejected call is still
  // recorded, as "SetParam(id,0)".
  uint32_t number = 0;
  if (value != nullptr && length >= 4) std::memcpy(&number, value, 4);
  Note(Text("SetParam(%u,%u)", id, number));
  if (value == nullptr || length < 4) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(m_mutex);
  if (id == wmultiavmp::kAudioParamTargetBitrate) m_targetBitrate = number;
  return S_OK;
}

void FakeAudioEncSource::Replay(const std::vector<Bytes>& frames) {
  std::map<wmultiavmp::IAudioDataSink*, uint64_t> sinks;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The copy lets a sink add or remove sinks from inside OnAudioData without a deadlock. A sink
    // removed during the replay still gets the remaining frames, so it must stay alive until
    // Replay returns.
    sinks = m_sinks;
  }
  for (const Bytes& frame : frames) {
    // Every sink gets one frame before any sink gets the next. Among sinks the order is that of
    // the map's pointer keys, not the order of adding.
    for (const auto& [sink, context] : sinks) sink->OnAudioData(frame.data(), uint32_t(frame.size()), context);
  }
}

uint32_t FakeAudioEncSource::TargetBitrate() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_targetBitrate;
}

size_t FakeAudioEncSource::SinkCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sinks.size();
}

// -------------------------------------------------------------- FakeVideoDevice

HRESULT FakeVideoDevice::QueryInterface(REFIID iid, void** out) {
  return Answer(iid, out, {{&IID_IVideoDevice, static_cast<IVideoDevice*>(this)}});
}

void FakeVideoDevice::GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height,
                                 int32_t* spatialLayers, int32_t* temporalLayers, int32_t* codec) {
  Note("GetStatistic2()");
  // The order must match encInfo, since both are walked with the same index. Null outputs are
  // skipped.
  int32_t* outs[7] = {frameRate, bitrate, width, height, spatialLayers, temporalLayers, codec};
  for (int i = 0; i < 7; ++i) {
    if (outs[i]) *outs[i] = encInfo[i];
  }
}

HRESULT FakeVideoDevice::StopStatistic() {
  Note("StopStatistic()");
  return S_OK;
}

// ----------------------------------------------------------- FakeVideoEncSource

HRESULT FakeVideoEncSource::QueryInterface(REFIID iid, void** out) {
  // The device is another object with its own count: the reference is taken on it and must be
  // released through it. IID_IUnknown is not redirected and still yields this source. Without a
  // device the request falls through to Answer, which refuses it.
  if (device != nullptr && out != nullptr && IsIid(iid, IID_IVideoDevice)) {
    device->AddRef();
    *out = device;
    return S_OK;
  }
  return Answer(iid, out, {{&wmultiavmp::IID_IVideoEncSource, static_cast<wmultiavmp::IVideoEncSource*>(this)}});
}

HRESULT FakeVideoEncSource::AddEncDataSink(wmultiavmp::IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) {
  Note(Text("AddEncDataSink(%llu,%d)", static_cast<unsigned long long>(context), svcMode));
  if (sink == nullptr) return E_POINTER;
  std::vector<wmultiavmp::IVideoEncDataSink*> sinks;
  VideoEncLayerParam current;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // A sink added twice is kept once, so it gets each frame once. The context is only recorded in
    // the call text, and the last svcMode given replaces the earlier one.
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
    m_svcMode = svcMode;
    sinks = m_sinks;
    current = params;
  }
  // The encoder tells every sink its range and parameters at once.
  for (wmultiavmp::IVideoEncDataSink* each : sinks) {
    // Sinks added earlier are told again whenever another one joins, so a sink must accept these
    // two calls more than once.
    each->OnEncBitrateRange(80000, 10000000, 1000000);
    // Points to a local copy that ends with this call; a sink that needs the parameters later has
    // to copy them.
    each->OnEncParamChanged(&current, 0);
  }
  return S_OK;
}

HRESULT FakeVideoEncSource::RemoveEncDataSink(wmultiavmp::IVideoEncDataSink* sink) {
  Note("RemoveEncDataSink()");
  std::lock_guard<std::mutex> hold(m_mutex);
  m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
  return S_OK;
}

HRESULT FakeVideoEncSource::SetV0NetBitRate(uint32_t bitrate) {
  Note(Text("SetV0NetBitRate(%u)", bitrate));
  return S_OK;
}

HRESULT FakeVideoEncSource::SetV1NetBitrate(uint32_t bitrate, uint32_t second) {
  Note(Text("SetV1NetBitrate(%u,%u)", bitrate, second));
  return S_OK;
}

HRESULT FakeVideoEncSource::ForceEncodeVideoKeyFrame() {
  Note("ForceEncodeVideoKeyFrame()");
  return S_OK;
}

HRESULT FakeVideoEncSource::AdjustSpatialLayer() {
  Note("AdjustSpatialLayer()");
  return S_OK;
}

HRESULT FakeVideoEncSource::AdjustVideoParamByWndSize(const WndSize* sizes, uint32_t count) {
  // An empty list is accepted but leaves no trace in the call record.
  if (sizes == nullptr || count == 0) return S_OK;
  std::string call = "AdjustVideoParamByWndSize(";
  // Sizes 1280x720 with count 1 and 640x360 with count 2 are recorded as
  // "AdjustVideoParamByWndSize(1280x720*1,640x360*2)". Each piece is formatted on its own, so a
  // long list is not cut by the buffer in Text.
  for (uint32_t i = 0; i < count; ++i)
    call += Text("%s%ux%u*%u", i ? "," : "", sizes[i].width, sizes[i].height, sizes[i].count);
  Note(call + ")");
  return S_OK;
}

void FakeVideoEncSource::Deliver(const VideoEncodedFrame& frame) {
  std::vector<wmultiavmp::IVideoEncDataSink*> sinks;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Copied so that the sinks run without the lock and may call back into this source.
    sinks = m_sinks;
  }
  for (wmultiavmp::IVideoEncDataSink* sink : sinks) sink->OnVideoEncFrame(&frame);
}

void FakeVideoEncSource::ReplayAnnexB(const std::vector<Bytes>& frames, uint8_t codec, uint32_t frameMs) {
  std::vector<std::vector<FakeVideoLayer>> layered;
  for (const Bytes& data : frames) {
    // The first unit's type follows the first start code (00 00 01 or 00 00 00 01).
    size_t at = 0;
    while (at + 2 < data.size() && !(data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1)) ++at;
    // The low five bits are the H.264 unit type. For 00 00 00 01 65 the search stops at index 1,
    // and 0x65 & 0x1F is 5; a unit byte 0x41 gives 1. Data without a start code, or ending right
    // after it, gives 0 and so counts as no key frame.
    const uint8_t unit = at + 3 < data.size() ? data[at + 3] & 0x1F : 0;
    FakeVideoLayer layer;
    layer.data = data;
    // Only the first unit decides: a frame that opens with another unit, such as a delimiter (9),
    // is not marked key even if an IDR unit follows.
    layer.key = unit == 5 || unit == 7;
    // Width and height keep the defaults of FakeVideoLayer; they are not read from the stream.
    layered.push_back({layer});
  }
  ReplayLayered(layered, codec, frameMs);
}

void FakeVideoEncSource::ReplayLayered(const std::vector<std::vector<FakeVideoLayer>>& frames, uint8_t codec,
                                       uint32_t frameMs, uint32_t startMs) {
  uint32_t timestamp = startMs;
  for (const auto& layers : frames) {
    // Zeroed, so the layer slots past layerCount hold no leftovers from the previous frame.
    VideoEncodedFrame frame{};
    frame.outputTag = codec;
    frame.captureTime = timestamp;
    // Layers beyond the fixed slots of the frame are dropped; a frame without layers is still
    // delivered, with layerCount 0.
    frame.layerCount = uint32_t(std::min<size_t>(layers.size(), kVideoEncodedLayers));
    for (uint32_t i = 0; i < frame.layerCount; ++i) {
      const FakeVideoLayer& in = layers[i];
      VideoEncodedLayer& out = frame.layers[i];
      // Points into the caller's frames without copying, so a sink must copy what it wants to keep
      // after OnVideoEncFrame returns.
      out.data = in.data.data();
      out.length = uint32_t(in.data.size());
      out.width = in.width;
      out.height = in.height;
      out.spatialId = uint8_t(in.spatialLayer);
      out.temporalId = uint8_t(in.temporalLayer);
      out.keyFrame = in.key ? 1 : 0;
    }
    Deliver(frame);
    // Time passes only in the timestamps, without waiting: with startMs 0 and frameMs 40 the
    // frames carry 0, 40, 80 and go out back to back.
    timestamp += frameMs;
  }
}

size_t FakeVideoEncSource::SinkCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sinks.size();
}

int32_t FakeVideoEncSource::LastSvcMode() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_svcMode;
}

// ------------------------------------------------------------ FakeRenderManager

void FakeRenderManager::AddTarget(uint32_t renderId, uint32_t streamId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_targets[renderId].streamId = streamId;
}

FakeRenderTarget FakeRenderManager::Target(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_targets[renderId];
}

void FakeRenderManager::SetWndRect(uint32_t renderId, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Creates the target when the id is new, with stream id 0. GetRenderWinPos reads these four
  // values back.
  FakeRenderTarget& target = m_targets[renderId];
  target.rect[0] = left;
  target.rect[1] = top;
  target.rect[2] = right;
  target.rect[3] = bottom;
}

int32_t FakeRenderManager::FireRenderEvent(uint32_t renderId, uint32_t event, int32_t flag) {
  // Target returns a copy and has released the lock by now, so the sink may call this manager from
  // its handler. With no sink set the result is -1.
  ICommonDataSink* sink = Target(renderId).commonSink;
  return sink ? sink->OnRenderEvent(event, flag) : -1;
}

int32_t FakeRenderManager::FireCommonData(uint32_t renderId, const Bytes& data) {
  ICommonDataSink* sink = Target(renderId).commonSink;
  return sink ? sink->OnCommonData(0, data.data(), uint32_t(data.size())) : -1;
}

HRESULT FakeRenderManager::QueryInterface(REFIID iid, void** out) {
  // The object has several bases, so the pointer is first narrowed to this one; the interface
  // casts start from here and give the address a caller of that interface expects.
  auto* manager = static_cast<wmultiavmp::IVncRenderManager*>(this);
  // A video manager refuses both screen-sharing ids, whatever m_answersInner says.
  if (m_kind == kVideo)
    return Answer(iid, out, {{&IID_IVideoRenderManager, static_cast<IVideoRenderManager*>(manager)}});
  std::vector<std::pair<const IID*, void*>> interfaces = {{&wmultiavmp::IID_IVncRenderManager, manager}};
  // Added after the main interface, which therefore remains the answer for IID_IUnknown.
  if (m_answersInner)
    interfaces.push_back({&wmultiavmp::IID_IInnerVncViewRM, static_cast<wmultiavmp::IInnerVncViewRM*>(this)});
  return Answer(iid, out, interfaces);
}

// f runs while m_mutex is held, so it must not call Note or another method that locks; callers
// record the call first. Unlike SetTarget, this never creates a target.
template <class F>
HRESULT FakeRenderManager::OnTarget(uint32_t renderId, F f) {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_targets.find(renderId);
  if (it == m_targets.end()) return E_FAIL;
  f(it->second);
  return S_OK;
}

uint32_t FakeRenderManager::GetRenderStreamId(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = m_targets.find(renderId);
  return it == m_targets.end() ? 0 : it->second.streamId;
}

HRESULT FakeRenderManager::WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                                     const BITMAPINFOHEADER*) {
  // The bitmap format is neither recorded nor checked, and an id without a target is accepted.
  NoteWrite(Text("WriteData(%u,%u)", renderId, length), renderId, data, length);
  return S_OK;
}

HRESULT FakeRenderManager::SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) {
  return SetTarget(Text("SetSyncTime(%u,%s)", renderId, clock ? "clock" : "null"), m_targets, renderId,
                   &FakeRenderTarget::clock, clock);
}

HRESULT FakeRenderManager::SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) {
  return SetTarget(Text("SetReversedDataCallback(%u,%s)", renderId, callback ? "callback" : "null"), m_targets, renderId,
                   &FakeRenderTarget::reversed, callback);
}

HRESULT FakeRenderManager::SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) {
  return SetTarget(Text("SetCommonDataSink(%u)", renderId), m_targets, renderId,
                   &FakeRenderTarget::commonSink, sink);
}

HRESULT FakeRenderManager::RemoveCommonDataSink(uint32_t renderId) {
  Note(Text("RemoveCommonDataSink(%u)", renderId));
  std::lock_guard<std::mutex> hold(m_mutex);
  m_targets[renderId].commonSink = nullptr;
  return S_OK;
}

HRESULT FakeRenderManager::GetRenderWinPos(uint32_t renderId, VideoRenderRect* rect) {
  Note(Text("GetRenderWinPos(%u)", renderId));
  return OnTarget(renderId, [&](FakeRenderTarget& t) {
    // With a known target a null rect still ends in S_OK; only an unknown id fails.
    if (rect == nullptr) return;
    rect->left = int32_t(t.rect[0]);
    rect->top = int32_t(t.rect[1]);
    rect->right = int32_t(t.rect[2]);
    rect->bottom = int32_t(t.rect[3]);
  });
}

HRESULT FakeRenderManager::SetTemporalSvc(uint32_t renderId, int32_t flag) {
  Note(Text("SetTemporalSvc(%u,%d)", renderId, flag));
  return OnTarget(renderId, [&](FakeRenderTarget& t) { t.temporalSvc = flag; });
}

HRESULT FakeRenderManager::StopStatistic(uint32_t renderId) {
  Note(Text("StopStatistic(%u)", renderId));
  // The empty function makes this a pure check that the id is known.
  return OnTarget(renderId, [](FakeRenderTarget&) {});
}

HRESULT FakeRenderManager::StartStuckStatistic(uint32_t renderId) {
  Note(Text("StartStuckStatistic(%u)", renderId));
  return OnTarget(renderId, [](FakeRenderTarget& t) { t.cartonStats = true; });
}

HRESULT FakeRenderManager::StopStuckStatistic(uint32_t renderId) {
  Note(Text("StopStuckStatistic(%u)", renderId));
  // The result is dropped on purpose of the S_OK below: stopping an unknown target succeeds, while
  // StartStuckStatistic fails for it.
  OnTarget(renderId, [](FakeRenderTarget& t) { t.cartonStats = false; });
  return S_OK;
}

HRESULT FakeRenderManager::GetStuckStatistic(uint32_t renderId, const char* streamName, IJwpMds* mds) {
  Note(Text("GetStuckStatistic(%u,%s)", renderId, streamName ? streamName : "null"));
  if (streamName == nullptr || mds == nullptr) return E_FAIL;
  return OnTarget(renderId, [](FakeRenderTarget&) {});
}

HRESULT FakeRenderManager::StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t sequence) {
  Note(Text("StartFrameRateReport(%u,%u,%u)", renderId, intervalMs, sequence));
  std::lock_guard<std::mutex> hold(m_mutex);
  // Same signed test as in the audio device: 0 or a value above 0x7FFFFFFF keeps the old interval,
  // and StopFrameRateReport resets it.
  if (int32_t(intervalMs) > 0) m_targets[renderId].rttInterval = intervalMs;
  return S_OK;
}

HRESULT FakeRenderManager::StopFrameRateReport(uint32_t renderId) {
  Note(Text("StopFrameRateReport(%u)", renderId));
  OnTarget(renderId, [](FakeRenderTarget& t) { t.rttInterval = 0; });
  return S_OK;
}

HRESULT FakeRenderManager::NotifySessionEvent(uint32_t renderId, uint32_t eventCode) {
  // The event code is recorded in lowercase hex without padding, so 26 for target 7 reads
  // "NotifySessionEvent(7,0x1a)".
  Note(Text("NotifySessionEvent(%u,0x%x)", renderId, eventCode));
  return S_OK;
}

// -------------------------------------------------------------------- FakeAVEnv

HRESULT FakeAVEnv::QueryInterface(REFIID iid, void** out) {
  return Answer(iid, out, {{&wmultiavmp::IID_IAVEnv, static_cast<wmultiavmp::IAVEnv*>(this)}});
}

HRESULT FakeAVEnv::RegisterListener(IJwpMds* mds) {
  // The recorded name differs from the method's, so a test has to look for "SetMds(mds)" or
  // "SetMds(null)".
  Note(mds ? "SetMds(mds)" : "SetMds(null)");
  std::lock_guard<std::mutex> hold(m_mutex);
  m_mds = mds;
  return S_OK;
}

bool FakeAVEnv::GetHardwareInfo(wmultiavmp::AVHardwareInfo* info) {
  Note("GetHardwareInfo()");
  if (info == nullptr) return false;
  CopyText(info->cpuInfo, sizeof(info->cpuInfo), "Test CPU @ 2.0GHz");
  CopyText(info->memInfo, sizeof(info->memInfo), "8GB");
  {
    // SetGpu can replace this string from another thread, so it is copied out under the lock; the
    // other texts are constants.
    std::lock_guard<std::mutex> hold(m_mutex);
    CopyText(info->gpuInfo, sizeof(info->gpuInfo), m_gpu.c_str());
  }
  CopyText(info->vendor, sizeof(info->vendor), "Test Vendor");
  CopyText(info->osType, sizeof(info->osType), "mac");
  CopyText(info->osVer, sizeof(info->osVer), "10.15.7");
  CopyText(info->model, sizeof(info->model), "TestBook1,1");
  return true;
}

bool FakeAVEnv::CreateObject(REFIID, void** out) {
  Note("CreateObject()");
  // Every request fails; a valid out pointer is cleared first, so the caller is not left with a
  // stale object.
  if (out == nullptr) return false;
  *out = nullptr;
  return false;
}

void FakeAVEnv::SetGpu(const std::string& gpu) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_gpu = gpu;
}

IJwpMds* FakeAVEnv::Mds() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_mds;
}

// ---------------------------------------------------------------- FakeVncSource

HRESULT FakeVncSource::QueryInterface(REFIID iid, void** out) {
  return Answer(iid, out, {{&wmultiavmp::IID_IAvmpVncSource, static_cast<wmultiavmp::IAvmpVncSource*>(this)}});
}

HRESULT FakeVncSource::AddSender(wmultiavmp::IAvmpVncSender* sender) {
  Note("AddSender()");
  if (sender == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_mutex);
  // Keeps the order of adding, which Share relies on for its results, and ignores a sender that is
  // already there.
  if (std::find(m_senders.begin(), m_senders.end(), sender) == m_senders.end()) m_senders.push_back(sender);
  return S_OK;
}

HRESULT FakeVncSource::RemoveSender(wmultiavmp::IAvmpVncSender* sender) {
  Note("RemoveSender()");
  std::lock_guard<std::mutex> hold(m_mutex);
  m_senders.erase(std::remove(m_senders.begin(), m_senders.end(), sender), m_senders.end());
  return S_OK;
}

HRESULT FakeVncSource::Notify(uint32_t code, const uint8_t* data, uint32_t length) {
  // The bytes are filed under the event code, so WrittenTo(code) returns them. Null data counts as
  // length 0 in the text too: code 0x10 with null and length 5 is recorded as "Notify(0x10,0)".
  NoteWrite(Text("Notify(0x%x,%u)", code, data ? length : 0), code, data, length);
  return S_OK;
}

std::vector<HRESULT> FakeVncSource::Share(const Bytes& data) {
  std::vector<wmultiavmp::IAvmpVncSender*> senders;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    senders = m_senders;
  }
  std::vector<HRESULT> results;
  // Result i belongs to the i-th sender in the copied list. A failing sender does not keep the
  // later ones from being written to.
  for (wmultiavmp::IAvmpVncSender* sender : senders) results.push_back(sender->WriteVncData(data.data(), uint32_t(data.size())));
  return results;
}

size_t FakeVncSource::SenderCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_senders.size();
}

}  // namespace testsupport
