/*
 * Plays a screen recorder and an audio mixer for tests, noting control calls and keeping the audio
 * handed in. The recorder writes its samples to a WAV file next to an empty recording file and
 * completes the header when the recording ends. The audio group counts bytes per source and mixes
 * the queued PCM when read. Both guard their state with m_lock, and Note is called outside that
 * lock throughout.
 */
#include "tests/support/FakeRecordComponents.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "base/charset.h"

namespace testsupport {

namespace {

std::string Utf8(const wchar_t* text) {
  if (!text || !*text) return "";
  // Room for four bytes per wide character, the longest UTF-8 form, and the terminator; the resize
  // below cuts it to the real length.
  std::string out(std::char_traits<wchar_t>::length(text) * 4 + 1, '\0');
  if (WBASELIB::WideToUtf8(text, out.data(), uint32_t(out.size())) == 0) return "?";
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// Lowest byte first: 44100 is 0xAC44, so four bytes become 44 AC 00 00.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The canonical 44-byte header of 16-bit PCM with `dataBytes` of samples.
void WavHeader(uint8_t* header, const ScreenRecordParam& param, uint32_t dataBytes) {
  const uint32_t channels = uint32_t(param.channels);
  const uint32_t bits = uint32_t(param.bitsPerSample);
  const uint32_t block = channels * bits / 8;
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the samples.
  PutLe(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);
  PutLe(header + 22, channels, 2);
  PutLe(header + 24, uint32_t(param.sampleRate), 4);
  // Bytes per second: 48000 Hz with two 16-bit channels has a block of 4 and gives 192000.
  PutLe(header + 28, uint32_t(param.sampleRate) * block, 4);
  PutLe(header + 32, block, 2);
  PutLe(header + 34, bits, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, dataBytes, 4);
}

}  // namespace

FakeScreenRecorder::~FakeScreenRecorder() {
  std::lock_guard<std::mutex> hold(m_lock);
  CloseWav();
}

HRESULT FakeScreenRecorder::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IScreenRecorder) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IScreenRecorder*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeScreenRecorder::SetRecordParam(const LegacyScreenRecordParam*, const wchar_t* fileName) {
  return Note("SetRecordParam", Utf8(fileName));
}

HRESULT FakeScreenRecorder::StartRecord(const ScreenRecordParam* param, const wchar_t* fileName) {
  const std::string name = Utf8(fileName);
  // Noted before the arguments are checked, so a rejected call shows up as well. A failing result
  // ends the start before any file or state changes.
  const HRESULT result = Note("StartRecord", name);
  if (!param || !fileName) return E_POINTER;
  if (FAILED(result)) return result;
  // Sleeps before taking the lock, so other calls are not held up by a slow start.
  if (m_startMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_startMs));
  std::lock_guard<std::mutex> hold(m_lock);
  // Must come before m_param and m_audioBytes change, because the header of the previous WAV is
  // completed from them.
  CloseWav();
  m_param = *param;
  m_fileName = name;
  m_audioBytes = 0;
  if (std::FILE* file = std::fopen(name.c_str(), "wb")) std::fclose(file);
  if (param->hasAudio) {
    m_wav = std::fopen((name + ".wav").c_str(), "wb");
    uint8_t header[44];
    // Holds the place of the 44 bytes with a length of zero; CloseWav writes over it once the size
    // is known.
    WavHeader(header, *param, 0);
    if (m_wav) std::fwrite(header, 1, sizeof header, m_wav);
  }
  return S_OK;
}

// The caller holds m_lock. Does nothing without an open WAV, so stopping twice or destroying after
// a stop is harmless. m_param is set whenever m_wav is open.
void FakeScreenRecorder::CloseWav() {
  if (!m_wav) return;
  uint8_t header[44];
  WavHeader(header, *m_param, uint32_t(m_audioBytes));
  std::fseek(m_wav, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, m_wav);
  std::fclose(m_wav);
  m_wav = nullptr;
}

HRESULT FakeScreenRecorder::PauseRecord(int pause) { return Note("PauseRecord", std::to_string(pause)); }

HRESULT FakeScreenRecorder::StopRecord() {
  {
    // The WAV is complete on disk and the lock released before the stop is noted.
    std::lock_guard<std::mutex> hold(m_lock);
    CloseWav();
  }
  return Note("StopRecord");
}

HRESULT FakeScreenRecorder::WriteAudioData(const uint8_t* data, uint32_t size) {
  if (!data) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_lock);
  // Refuses samples before a start, after a stop and for a recording without audio.
  if (!m_wav) return E_FAIL;
  std::fwrite(data, 1, size, m_wav);
  m_audioBytes += size;
  m_longestWrite = std::max(m_longestWrite, size);
  return S_OK;
}

uint64_t FakeScreenRecorder::GetRecordTime() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Keeps the division below from dividing by zero.
  if (!m_param || m_param->sampleRate <= 0 || m_param->channels <= 0) return 0;
  // Whole seconds of 16-bit audio, rounded down: at 48000 Hz stereo, 480000 bytes give 2. The
  // count survives StopRecord.
  return m_audioBytes / (uint64_t(m_param->sampleRate) * uint64_t(m_param->channels) * 2);
}

std::optional<ScreenRecordParam> FakeScreenRecorder::LastParam() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_param;
}

std::string FakeScreenRecorder::FileName() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_fileName;
}

std::string FakeScreenRecorder::WavPath() { return FileName() + ".wav"; }

uint64_t FakeScreenRecorder::AudioBytes() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_audioBytes;
}

uint32_t FakeScreenRecorder::LongestWrite() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_longestWrite;
}

HRESULT FakeAudioGroup::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IAudioGroup) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IAudioGroup*>(this), out);
  return E_NOINTERFACE;
}

HRESULT FakeAudioGroup::Create(const WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  return Note("Create", std::to_string(format->nSamplesPerSec) + "," + std::to_string(format->nChannels));
}

bool FakeAudioGroup::SourceIsExist(uint32_t sourceId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_written.count(sourceId) != 0;
}

uint32_t FakeAudioGroup::AddSource(uint32_t kind, const void*) {
  Note("AddSource", std::to_string(kind));
  std::lock_guard<std::mutex> hold(m_lock);
  const uint32_t id = m_nextId++;
  m_written[id] = 0;
  // Only kind 2 gets a PCM queue and is heard in the mix; other kinds merely have their bytes
  // counted.
  if (kind == 2) m_pcm[id];
  return id;
}

HRESULT FakeAudioGroup::RemoveSource(uint32_t sourceId) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_written.erase(sourceId);
    m_pcm.erase(sourceId);
  }
  return Note("RemoveSource", std::to_string(sourceId));
}

HRESULT FakeAudioGroup::WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Taken out under the lock, so it runs for one write only, and called without it, so it may
    // call back into this group. The lookup comes afterwards and sees, for instance, a source it
    // has removed.
    call = std::exchange(m_writeCall, nullptr);
  }
  if (call) call();
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_written.find(sourceId);
  if (found == m_written.end()) {
    // Bytes for an unknown source are collected under id 0, so a test can see late writes.
    m_written[0] += len;
    return E_FAIL;
  }
  found->second += len;
  auto pcm = m_pcm.find(sourceId);
  if (pcm != m_pcm.end() && data) {
    pcm->second.insert(pcm->second.end(), data, data + len);
    // A source nobody reads keeps only its last second or so.
    if (pcm->second.size() > kPcmKept) pcm->second.erase(pcm->second.begin(), pcm->second.end() - kPcmKept);
  }
  return S_OK;
}

uint32_t FakeAudioGroup::ReadMixData(uint8_t* out, uint32_t len) {
  if (!out || len == 0) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  // Whole samples only: a len of 5 mixes two samples and returns 4.
  const uint32_t samples = len / 2;
  // Kept between calls, so that a warm mix allocates nothing.
  if (m_sum.size() < samples) m_sum.resize(samples);
  std::vector<int32_t>& sum = m_sum;
  std::fill(sum.begin(), sum.begin() + samples, 0);
  for (auto& [id, pcm] : m_pcm) {
    // A source with too little data adds silence for the rest, and an odd last byte stays queued
    // until its other half arrives.
    const uint32_t have = uint32_t(std::min<size_t>(pcm.size() / 2, samples));
    for (uint32_t i = 0; i < have; ++i) sum[i] += int16_t(uint16_t(pcm[2 * i]) | uint16_t(pcm[2 * i + 1]) << 8);
    pcm.erase(pcm.begin(), pcm.begin() + 2 * have);
  }
  for (uint32_t i = 0; i < samples; ++i) {
    // Summed in 32 bits and limited only here: 30000 plus 10000 becomes 32767 instead of wrapping
    // to a negative sample.
    const int16_t v = int16_t(std::clamp(sum[i], -32767, 32767));
    out[2 * i] = uint8_t(uint16_t(v) & 0xFF);
    out[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
  }
  return samples * 2;
}

std::map<uint32_t, uint64_t> FakeAudioGroup::Written() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_written;
}

}  // namespace testsupport
