/*
 * Stands in for the room's audio and video devices in tests, answering from values the test sets
 * and recording the calls made. Most operations end in Note, which adds the call to the shared
 * trace and returns the code scripted for that operation. Audio travels the other way: sinks are
 * registered in lists, and the deliver and chunk methods call every sink of one list on the test's
 * own thread. Each group of state has its own mutex, and the add and remove methods release theirs
 * before tracing. Scripts, names and result codes have to be set before the call they are meant to
 * affect.
 */
#include "tests/support/FakeRoomDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <utility>

#include "base/wtypes.h"

namespace testsupport {

void ComponentTrace::Add(const std::string& call) {
  // Both vectors grow under one lock, so entry i of Calls() and entry i of Threads() describe the
  // same call as long as no Add or Clear comes between the two reads.
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(call);
  m_threads.push_back(std::this_thread::get_id());
}

std::vector<std::string> ComponentTrace::Calls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

std::vector<std::thread::id> ComponentTrace::Threads() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_threads;
}

std::vector<std::string> ComponentTrace::CallsOf(const std::string& prefix) const {
  std::vector<std::string> out;
  // Works on the copy that Calls() returns. Calls() takes the lock itself, and m_lock is not
  // recursive, so this method must not hold it here.
  for (const std::string& call : Calls())
    if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
  return out;
}

void ComponentTrace::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.clear();
  m_threads.clear();
}

uint32_t FakeComponentBase::NonDelegatingRelease() {
  // The new count is kept in a local because the object may be gone after the next line; no member
  // may be read from there on. An object not marked as owned by its references survives a count of
  // 0.
  const uint32_t left = --m_refs;
  if (left == 0 && m_owned) delete this;
  return left;
}

void FakeComponentBase::SetResult(const std::string& operation, HRESULT code) {
  std::lock_guard<std::mutex> hold(m_resultLock);
  // The key is the bare operation name without the tag, for example "StartCapture". The code stays
  // in force for every later call until it is set again.
  m_results[operation] = code;
}

HRESULT FakeComponentBase::ResultOf(const std::string& operation) {
  std::lock_guard<std::mutex> hold(m_resultLock);
  // Uses find rather than operator[], so asking about an operation nobody scripted adds no entry
  // and gives S_OK.
  const auto found = m_results.find(operation);
  return found == m_results.end() ? S_OK : found->second;
}

HRESULT FakeComponentBase::Note(const std::string& operation, const std::string& arguments) {
  // The pointer is loaded once, so a SetTrace(nullptr) between the test and the use cannot turn it
  // null here. The call is recorded even when the scripted result is a failure. With tag
  // "AudioDevice", operation "StartPlay" and argument "2" the entry reads
  // "AudioDevice.StartPlay(2)".
  if (ComponentTrace* trace = m_trace.load()) trace->Add(m_tag + "." + operation + "(" + arguments + ")");
  return ResultOf(operation);
}

bool FakeAudioDevice::Name(const std::vector<std::wstring>& names, const wchar_t* prefix, int32_t index,
                           int32_t count, wchar_t* out, uint32_t chars) {
  // The device count decides which indexes exist, not the number of names. With names {"A"} and
  // count 3, index 0 gives "A", index 2 gives "<prefix> 2" and index 3 is refused.
  if (!out || chars == 0 || index < 0 || index >= count) return false;
  if (size_t(index) < names.size())
    std::swprintf(out, chars, L"%ls", names[size_t(index)].c_str());
  else
    std::swprintf(out, chars, L"%ls %d", prefix, int(index));
  return true;
}

HRESULT FakeAudioDevice::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered through the IAudioDevice base, so both ids lead to the same pointer, as
  // COM identity requires.
  if (WBASELIB::IsEqualGuid(iid, IID_IAudioDevice) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IAudioDevice*>(this), out);
  return E_NOINTERFACE;
}

namespace {
constexpr int32_t kInUse = 255;  // the index that names the device in use
}  // namespace

HRESULT FakeAudioDevice::GetCapDeviceInfo(int32_t index, void* buffer, uint32_t bytes) {
  // Cleared before any check, so a refused or out-of-range query leaves zeros in the buffer
  // instead of an earlier name.
  if (buffer) std::memset(buffer, 0, bytes);
  std::lock_guard<std::mutex> hold(m_nameLock);
  // Translated before the refusal check, so a refused microphone is also refused when asked for as
  // the one in use. With none in use the index becomes -1, which Name rejects, and the answer is
  // E_INVALIDARG.
  if (index == kInUse) index = m_captureInUse;
  if (m_refusedCapture.count(index)) return E_FAIL;
  // The caller gives the buffer size in bytes while Name counts characters: 256 bytes are 64
  // characters where wchar_t has 4 bytes.
  return Name(m_captureNames, L"Microphone", index, m_captureCount, static_cast<wchar_t*>(buffer),
              bytes / sizeof(wchar_t))
             ? S_OK
             : E_INVALIDARG;
}

HRESULT FakeAudioDevice::GetPlayDeviceInfo(int32_t index, void* buffer, uint32_t bytes) {
  if (buffer) std::memset(buffer, 0, bytes);
  std::lock_guard<std::mutex> hold(m_nameLock);
  if (index == kInUse) index = m_playInUse;
  return Name(m_playNames, L"Speaker", index, m_playCount, static_cast<wchar_t*>(buffer), bytes / sizeof(wchar_t))
             ? S_OK
             : E_INVALIDARG;
}

HRESULT FakeAudioDevice::SetParam(uint32_t id, const void* value, uint32_t size) {
  if (!value) return E_POINTER;
  int32_t read = 0;
  // Only sizes 1 and 4 are read; any other size is traced with the value 0. A byte holding 1 for
  // id 7 is traced as "SetParam(7,1,1)".
  if (size == 1) read = *static_cast<const uint8_t*>(value);
  if (size == 4) std::memcpy(&read, value, 4);
  return Note("SetParam", std::to_string(id) + "," + std::to_string(read) + "," + std::to_string(size));
}

uint32_t FakeAudioDevice::AddSource(int32_t kind, const void* description) {
  Note("AddSource", std::to_string(kind) + "," + (description ? "desc" : "0"));
  const uint32_t id = m_nextSourceId;
  // An id of 0 is not advanced, so every later AddSource fails too until SetNextSourceId gives a
  // new start.
  if (id) ++m_nextSourceId;
  return id;
}

void FakeAudioDevice::SetPlayFormat(uint32_t rate, uint16_t channels) {
  m_playFormat.wFormatTag = 1;
  m_playFormat.nChannels = channels;
  m_playFormat.nSamplesPerSec = rate;
  m_playFormat.wBitsPerSample = 16;
  // Two bytes per 16-bit sample: 48000 Hz stereo gives a block of 4 bytes and 192000 bytes per
  // second. The rate below is computed from this field, so it has to be set first.
  m_playFormat.nBlockAlign = uint16_t(channels * 2);
  m_playFormat.nAvgBytesPerSec = rate * m_playFormat.nBlockAlign;
  m_playFormat.cbSize = 0;
}

HRESULT FakeAudioDevice::GetPlayDataFormat(WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> hold(m_formatCallLock);
    // Taking the call out leaves the slot empty, which makes it run once. It runs after the lock
    // is released, so it may itself call OnNextPlayFormat without deadlock.
    call = std::exchange(m_formatCall, nullptr);
  }
  // Runs before the format is read, so a SetPlayFormat made inside the call already shows in this
  // answer.
  if (call) call();
  if (m_playFormat.nSamplesPerSec == 0) SetPlayFormat(48000, 2);
  *format = m_playFormat;
  return Note("GetPlayDataFormat");
}

HRESULT FakeAudioDevice::AddMixDataSink(IAudioDataSink* sink, uint64_t /*value*/) {
  {
    std::lock_guard<std::mutex> hold(m_mixLock);
    // The list keeps duplicates: a sink added twice gets each frame twice, and one removal drops
    // both entries. The sink is kept even when a failure is scripted for this operation.
    m_mixSinks.push_back(sink);
  }
  return Note("AddMixDataSink");
}

HRESULT FakeAudioDevice::RemoveMixDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_mixLock);
    std::erase(m_mixSinks, sink);
  }
  return Note("RemoveMixDataSink");
}

size_t FakeAudioDevice::DeliverMix(const uint8_t* data, uint32_t length, uint32_t tag) {
  // Held while the sinks run, so once RemoveMixDataSink has returned, no delivery is still inside
  // that sink. For the same reason a sink must not add, remove or count mix sinks from
  // OnAudioData, as the mutex is not recursive.
  std::lock_guard<std::mutex> hold(m_mixLock);
  for (IAudioDataSink* sink : m_mixSinks) sink->OnAudioData(data, length, tag);
  return m_mixSinks.size();
}

namespace {
template <class List, class Match>
void RemoveSinks(List* list, Match match) {
  list->erase(std::remove_if(list->begin(), list->end(), match), list->end());
}
}  // namespace

HRESULT FakeAudioDevice::AddPlayDataSink(IAudioDataSink* sink, uint64_t value) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    m_playSinks.emplace_back(sink, value);
  }
  return Note("AddPlayDataSink", std::to_string(value));
}

HRESULT FakeAudioDevice::RemovePlayDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    // Matches on the sink alone, so a sink registered under several values loses all of its
    // registrations at once.
    RemoveSinks(&m_playSinks, [sink](const auto& e) { return e.first == sink; });
  }
  return Note("RemovePlayDataSink");
}

HRESULT FakeAudioDevice::AddSysPlayDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    m_systemSinks.push_back(sink);
  }
  return Note("AddSysPlayDataSink");
}

HRESULT FakeAudioDevice::RemoveSysPlayDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    RemoveSinks(&m_systemSinks, [sink](IAudioDataSink* e) { return e == sink; });
  }
  return Note("RemoveSysPlayDataSink");
}

// Shares the playback path completely: it is traced as "GetPlayDataFormat", answers the result
// scripted under that name and uses up a pending OnNextPlayFormat call.
HRESULT FakeAudioDevice::GetSysPlayDataFormat(WAVEFORMATEX* format) { return GetPlayDataFormat(format); }

HRESULT FakeAudioDevice::AddProcessedCapDataSink(IAudioDataSink* sink, uint64_t value) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    m_processedSinks.emplace_back(sink, value);
  }
  return Note("AddProcessedCapDataSink", std::to_string(value));
}

HRESULT FakeAudioDevice::RemoveProcessedCapDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_meetingSinkLock);
    RemoveSinks(&m_processedSinks, [sink](const auto& e) { return e.first == sink; });
  }
  return Note("RemoveProcessedCapDataSink");
}

size_t FakeAudioDevice::PlayChunk(const uint8_t* data, uint32_t length) {
  // One lock covers the played, system and processed lists, so a chunk of one kind holds up
  // adding, removing and delivering for the other two as well.
  std::lock_guard<std::mutex> hold(m_meetingSinkLock);
  for (const auto& [sink, value] : m_playSinks) sink->OnAudioData(data, length, value);
  return m_playSinks.size();
}

size_t FakeAudioDevice::SystemChunk(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_meetingSinkLock);
  // The system sound's registration carries no value; the meeting core knows it as 242.
  for (IAudioDataSink* sink : m_systemSinks) sink->OnAudioData(data, length, 242);
  return m_systemSinks.size();
}

size_t FakeAudioDevice::CaptureChunk(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_meetingSinkLock);
  for (const auto& [sink, value] : m_processedSinks) sink->OnAudioData(data, length, value);
  return m_processedSinks.size();
}

size_t FakeAudioDevice::MeetingSinkCount() {
  std::lock_guard<std::mutex> hold(m_meetingSinkLock);
  // Counts registrations, not distinct sinks: one sink present in all three lists adds 3.
  return m_playSinks.size() + m_systemSinks.size() + m_processedSinks.size();
}

size_t FakeAudioDevice::MixSinkCount() {
  std::lock_guard<std::mutex> hold(m_mixLock);
  return m_mixSinks.size();
}

namespace {

void StoreEnergy(int32_t value, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  // Each output is optional. The range reported is fixed at 0 to 100 whatever the script holds,
  // and scripted values are not clipped to it.
  if (energy) *energy = value;
  if (maximum) *maximum = 100;
  if (minimum) *minimum = 0;
}

}  // namespace

HRESULT FakeAudioDevice::GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  // The counter goes on past the end of the script, so it serves both as the read position and as
  // the number CaptureEnergyQueries reports. A script of {10, 20} answers 10, 20, 0, 0 and leaves
  // the count at 4.
  const size_t at = m_captureQueries++;
  StoreEnergy(at < m_captureEnergies.size() ? m_captureEnergies[at] : 0, energy, maximum, minimum);
  return 0;
}

HRESULT FakeAudioDevice::GetCapDataFormat(WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  *format = WAVEFORMATEX{};
  format->wFormatTag = 1;
  format->nChannels = 1;
  format->nSamplesPerSec = 16000;
  format->nBlockAlign = 2;
  format->nAvgBytesPerSec = 32000;
  format->wBitsPerSample = 16;
  // Uses ResultOf instead of Note, so this query leaves no entry in the trace, though its result
  // can still be scripted.
  return ResultOf("GetCapDataFormat");
}

HRESULT FakeAudioDevice::AddRawCapDataSink(IAudioDataSink* sink, uint64_t value) {
  const HRESULT hr = Note("AddRawCapDataSink", sink ? std::to_string(value) : "0");
  // Unlike the other add methods, this one asks for the result first: a scripted refusal keeps
  // nothing, and a null sink is traced but not stored, so delivery never meets a null pointer.
  if (hr != S_OK || !sink) return hr;
  std::lock_guard<std::mutex> hold(m_rawLock);
  // A sink already present is not added again, so it gets each block once however often it was
  // registered.
  if (std::find(m_rawSinks.begin(), m_rawSinks.end(), sink) == m_rawSinks.end()) m_rawSinks.push_back(sink);
  return S_OK;
}

HRESULT FakeAudioDevice::RemoveRawCapDataSink(IAudioDataSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_rawLock);
    m_rawSinks.erase(std::remove(m_rawSinks.begin(), m_rawSinks.end(), sink), m_rawSinks.end());
  }
  return Note("RemoveRawCapDataSink");
}

size_t FakeAudioDevice::DeliverRawCapture(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_rawLock);
  for (IAudioDataSink* sink : m_rawSinks) sink->OnAudioData(data, length, 0);
  return m_rawSinks.size();
}

HRESULT FakeAudioDevice::GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  // operator[] starts an unseen source at 0. Queries are counted per source, so reading one source
  // does not advance the script of another.
  const size_t at = m_sourceQueries[sourceId]++;
  const auto script = m_sourceEnergies.find(sourceId);
  const bool scripted = script != m_sourceEnergies.end() && at < script->second.size();
  StoreEnergy(scripted ? script->second[at] : 0, energy, maximum, minimum);
  return 0;
}

void FakeAudioDevice::SetCaptureEnergies(std::vector<int32_t> energies) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  m_captureEnergies = std::move(energies);
  m_captureQueries = 0;
}

void FakeAudioDevice::SetSourceEnergies(uint32_t sourceId, std::vector<int32_t> energies) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  m_sourceEnergies[sourceId] = std::move(energies);
  // Restarts the position, so a new script is read from its first value even if the source was
  // queried before.
  m_sourceQueries[sourceId] = 0;
}

uint32_t FakeAudioDevice::CaptureEnergyQueries() {
  std::lock_guard<std::mutex> hold(m_energyLock);
  return m_captureQueries;
}

HRESULT FakeVideoDevice::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The class has several bases, each with its own address, so every id needs the cast to its own
  // interface. IUnknown goes through IVideoDevice alone to keep a single identity pointer.
  if (WBASELIB::IsEqualGuid(iid, IID_IVideoDevice) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IVideoDevice*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IVideoRenderManager))
    return FrameGetInterface(static_cast<IVideoRenderManager*>(this), out);
  return E_NOINTERFACE;
}

int32_t FakeVideoDevice::GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t capacity) {
  Note("GetCurCapDeviceInfo", std::to_string(capacity));
  // A null table is still traced, but nothing is written and the answer is 0.
  if (!table) return 0;
  int32_t written = 0;
  for (; written < m_cameraCount && written < capacity; ++written) {
    VideoCapDevInfo& info = table[written];
    // Cameras beyond the id list fall back to their position: ids {7} with three cameras give 7, 1
    // and 2.
    info.nDevIndex = size_t(written) < m_ids.size() ? m_ids[size_t(written)] : written;
    GetCapDeviceInfo(written, info.szName, kVideoDeviceTextChars);
    // Each camera is identified by its name.
    std::wmemcpy(info.szUniqueId, info.szName, kVideoDeviceTextChars);
  }
  return written;
}

HRESULT FakeVideoDevice::StartCapture(const Video_Param* param) {
  if (!param) return E_POINTER;
  // Stored before the result is looked up, so LastParam shows what was asked for even when the
  // start is scripted to fail.
  m_param = *param;
  return Note("StartCapture", std::to_string(param->CapParam.nCapDevIndex));
}

HRESULT FakeVideoDevice::SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den,
                                  int32_t x, int32_t y) {
  // A null text is traced as "0", while an empty text leaves the field empty, so the two can be
  // told apart in the trace.
  std::string narrow = "0";
  if (text) {
    narrow.clear();
    for (const wchar_t* c = text; *c; ++c) narrow += *c < 0x80 ? char(*c) : '?';
  }
  char hex[16];
  // Padded to at least six upper-case hex digits, so a colour of 255 is traced as "0000FF".
  std::snprintf(hex, sizeof hex, "%06X", colour);
  return Note("SetText3", std::to_string(index) + "," + narrow + "," + hex + "," + std::to_string(num) + "," +
                              std::to_string(den) + "," + std::to_string(x) + "," + std::to_string(y));
}

HRESULT FakeVideoDevice::SetParam(const Video_Param* param) {
  if (!param) return E_POINTER;
  m_param = *param;
  return Note("SetParam", std::to_string(param->CapParam.nCapDevIndex) + "," +
                              std::to_string(param->CapParam.nWidth) + "x" + std::to_string(param->CapParam.nHeight));
}

HRESULT FakeVideoDevice::GetParam(Video_Param* param) {
  if (!param) return E_POINTER;
  *param = m_param;
  return Note("GetParam");
}

HRESULT FakeVideoDevice::AddRender2(void* /*window*/, const WBASE_NOTIFY* notify, uint32_t* renderId,
                                    void* /*view*/) {
  const HRESULT result = Note("AddRender2");
  // Only negative codes count as failure, as usual for an HRESULT. A failed or id-less call uses
  // up no render id and keeps no notify.
  if (!renderId || result < 0) return result;
  *renderId = m_nextRender == 0 ? 0 : m_nextRender++;
  // An id of 0 means the render was refused, so its notify is not kept, although the call itself
  // still returns the scripted result.
  if (*renderId != 0) Keep(*renderId, notify);
  return result;
}

void FakeVideoDevice::GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height,
                                 int32_t* spatialLayers, int32_t* temporalLayers, int32_t* codec) {
  Note("GetStatistic2");
  const int32_t values[] = {m_param.CapParam.nFrameRate, int32_t(m_param.EncParam.svc.nBitrate[0][0]),
                            m_param.CapParam.nWidth,     m_param.CapParam.nHeight,
                            1,                           1,
                            m_param.EncParam.nEncoderID};
  // The order must match values above, since the two arrays are paired by index; a null output is
  // skipped. The figures come from the last parameters stored by StartCapture or SetParam, and
  // both layer counts are fixed at 1.
  int32_t* outs[] = {frameRate, bitrate, width, height, spatialLayers, temporalLayers, codec};
  for (size_t i = 0; i < std::size(outs); ++i)
    if (outs[i]) *outs[i] = values[i];
}

}  // namespace testsupport
