/*
 * Forwards audio calls from the interface to the engine's device, converting wide names, formats
 * and integer widths on the way. The device is borrowed from the conference container, and a
 * notification clears the pointer when the room is left. After that the object stays usable: calls
 * no longer reach the engine, return 0 and leave the caller's out values untouched. A 0 therefore
 * means either a zero engine result or no device.
 */
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/conversions/EngineText.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

constexpr uint32_t kHowlDetectParam = 4130;

// The target string is optional; without one the converted name is dropped.
void SetDeviceName(const wchar_t* wide, NSMutableString* name) {
  if (name) name->setString(EngineNameToUtf8(wide));
}

}  // namespace

// Yields null when there is no container or it has no audio device, so callers must check the
// result before use.
std::unique_ptr<AudioDeviceAdaptor> AudioDeviceAdaptor::init() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  IAudioDevice* device = container ? container->GetAudioDevice() : nullptr;
  if (!device) return nullptr;
  return std::make_unique<AudioDeviceAdaptor>(device);
}

AudioDeviceAdaptor::AudioDeviceAdaptor(IAudioDevice* device) : m_device(device) {
  // The device is dropped as soon as the exit notice arrives, so that no later call uses the
  // borrowed pointer. It is not fetched again; a new room needs a new adaptor.
  m_exitObserver = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationExitRoom, nullptr, nullptr, [this](const NSNotification&) { m_device = nullptr; });
}

AudioDeviceAdaptor::~AudioDeviceAdaptor() {
  // The observer's block captures this, so it must be unregistered before the object goes.
  NSNotificationCenter::defaultCenter().removeObserver(m_exitObserver.get());
  m_device = nullptr;
}

// Once the room has been left this does nothing and m_notify keeps its earlier value. Otherwise a
// new notifier, holding the delegate weakly, is registered with the device.
void AudioDeviceAdaptor::configAudioDeviceNotify(std::weak_ptr<AudioDeviceDelegate> delegate) {
  if (!m_device) return;
  m_notify = AudioDeviceNotify::keep(std::make_unique<AudioDeviceNotify>(std::move(delegate)));
  m_device->SetAuidoDeviceCallback(m_notify);
}

int32_t AudioDeviceAdaptor::howldetectEnbale(int64_t enable) {
  // Any non-zero input becomes 1. Testing the full 64 bits matters: a plain narrowing of
  // 0x100000000 would give 0. The parameter is passed as a 4-byte integer.
  const int32_t value = enable ? 1 : 0;
  return setParam(kHowlDetectParam, &value, sizeof value);
}

int32_t AudioDeviceAdaptor::getCapDevicesCount() { return m_device ? m_device->GetCapDevicesCount() : 0; }
int32_t AudioDeviceAdaptor::getPlayDevicesCount() { return m_device ? m_device->GetPlayDevicesCount() : 0; }

// The unnamed last argument is ignored; the name length is bounded by the local buffer in
// DeviceInfo.
int32_t AudioDeviceAdaptor::getCapDeviceInfo(int32_t index, NSMutableString* name, int32_t) {
  return DeviceInfo(&IAudioDevice::GetCapDeviceInfo, index, name);
}

int32_t AudioDeviceAdaptor::getPlayDeviceInfo(int32_t index, NSMutableString* name, int32_t) {
  return DeviceInfo(&IAudioDevice::GetPlayDeviceInfo, index, name);
}

// Shared by the capture and playout queries, which have the same signature; the member pointer
// selects which one runs.
int32_t AudioDeviceAdaptor::DeviceInfo(HRESULT (IAudioDevice::*query)(int32_t, void*, uint32_t), int32_t index,
                                       NSMutableString* name) {
  if (!m_device) return 0;
  // Zero-filled, so a query that writes nothing yields an empty name. The name is set whatever the
  // result, so callers should look at the return value first.
  wchar_t buffer[kEngineTextChars] = {};
  // The size is given in bytes here, while getEncoderInfo below passes a count of characters.
  const HRESULT result = (m_device->*query)(index, buffer, sizeof buffer);
  SetDeviceName(buffer, name);
  return result;
}

int32_t AudioDeviceAdaptor::getEncoderCount() { return m_device ? int32_t(m_device->GetEncoderCount()) : 0; }

// The id and bitrate pointers go straight to the engine; only the name passes through a local
// buffer for conversion. The last argument is unused.
int32_t AudioDeviceAdaptor::getEncoderInfo(int32_t index, uint32_t* encoderId, uint32_t* bitrate,
                                           NSMutableString* name, int32_t) {
  if (!m_device) return 0;
  wchar_t buffer[kEngineTextChars] = {};
  const HRESULT result = m_device->GetEncoderInfo(index, encoderId, bitrate, buffer, kEngineTextChars);
  SetDeviceName(buffer, name);
  return result;
}

int32_t AudioDeviceAdaptor::startCapture(int32_t index) {
  if (!m_device) return 0;
  // A running capture is stopped first so that the new index starts afresh. The result of the stop
  // is dropped and only that of the start is returned. startPlay has no such step.
  m_device->StopCapture();
  return m_device->StartCapture(index);
}

int32_t AudioDeviceAdaptor::stopCapture() { return m_device ? m_device->StopCapture() : 0; }
int32_t AudioDeviceAdaptor::startPlay(int32_t index) { return m_device ? m_device->StartPlay(index) : 0; }
int32_t AudioDeviceAdaptor::stopPlay() { return m_device ? m_device->StopPlay() : 0; }

// The engine receives the raw sink owned by the adaptor, not the adaptor itself. The adaptor must
// therefore outlive the registration, and removal must be given the same adaptor so that the
// pointers match.
int32_t AudioDeviceAdaptor::addCapDataSink(const AudioDataSinkAdaptor* sink, uint64_t userData) {
  return m_device && sink ? m_device->AddCapDataSink(sink->getAudioDataSinkPtr(), userData) : 0;
}
int32_t AudioDeviceAdaptor::removeCapDataSink(const AudioDataSinkAdaptor* sink) {
  return m_device && sink ? m_device->RemoveCapDataSink(sink->getAudioDataSinkPtr()) : 0;
}
int32_t AudioDeviceAdaptor::addPlayDataSink(const AudioDataSinkAdaptor* sink, uint64_t userData) {
  return m_device && sink ? m_device->AddPlayDataSink(sink->getAudioDataSinkPtr(), userData) : 0;
}
int32_t AudioDeviceAdaptor::removePlayDataSink(const AudioDataSinkAdaptor* sink) {
  return m_device && sink ? m_device->RemovePlayDataSink(sink->getAudioDataSinkPtr()) : 0;
}

int32_t AudioDeviceAdaptor::getPlayDataFormat(WaveFormatExObj* format) {
  if (!m_device) return 0;
  // Starts zeroed and is copied field by field even when the query fails, so the caller's object
  // then holds whatever the engine wrote, or zeros. A null format still runs the query and returns
  // its result.
  WAVEFORMATEX wave{};
  const HRESULT result = m_device->GetPlayDataFormat(&wave);
  if (format) {
    format->wFormatTag = wave.wFormatTag;
    format->nChannels = wave.nChannels;
    format->nSamplesPerSec = wave.nSamplesPerSec;
    format->nAvgBytesPerSec = wave.nAvgBytesPerSec;
    format->nBlockAlign = wave.nBlockAlign;
    format->wBitsPerSample = wave.wBitsPerSample;
    format->cbSize = wave.cbSize;
  }
  return result;
}

// The value is untyped, so the caller must pass the size that belongs to the given id, as
// howldetectEnbale does.
int32_t AudioDeviceAdaptor::setParam(uint32_t id, const void* value, uint32_t size) {
  return m_device ? m_device->SetParam(id, value, size) : 0;
}
int32_t AudioDeviceAdaptor::getParam(uint32_t id, void* value, uint32_t size) {
  return m_device ? m_device->GetParam(id, value, size) : 0;
}

// Returns the source id that the other source calls take; 0 is returned when there is no device.
uint32_t AudioDeviceAdaptor::addSource() { return m_device ? m_device->AddSource(1, nullptr) : 0; }
int32_t AudioDeviceAdaptor::removeSource(uint32_t sourceId) { return m_device ? m_device->RemoveSource(sourceId) : 0; }
int32_t AudioDeviceAdaptor::sourceIsExist(uint32_t sourceId) { return m_device ? m_device->SourceIsExist(sourceId) : 0; }
int32_t AudioDeviceAdaptor::writeSource(uint32_t sourceId, const uint8_t* data, uint32_t length) {
  return m_device ? m_device->WriteSourceData(sourceId, data, length) : 0;
}
int32_t AudioDeviceAdaptor::setSourceVolume(uint32_t sourceId, int32_t volume) {
  return m_device ? m_device->SetSourceVolume(sourceId, volume) : 0;
}
int32_t AudioDeviceAdaptor::getSourceVolume(uint32_t sourceId, int32_t* volume, int32_t* maxVolume,
                                            int32_t* minVolume) {
  return m_device ? m_device->GetSourceVolume(sourceId, volume, maxVolume, minVolume) : 0;
}
int32_t AudioDeviceAdaptor::getSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maxEnergy,
                                            int32_t* minEnergy) {
  return m_device ? m_device->GetSourceEnergy(sourceId, energy, maxEnergy, minEnergy) : 0;
}
int32_t AudioDeviceAdaptor::getCapEnergy(int32_t* energy, int32_t* maxEnergy, int32_t* minEnergy) {
  // Capture energy is read through GetEngineStatistic2, whereas playout has a call of its own.
  return m_device ? m_device->GetEngineStatistic2(energy, maxEnergy, minEnergy) : 0;
}
int32_t AudioDeviceAdaptor::getPlayEnergy(int32_t* energy, int32_t* maxEnergy, int32_t* minEnergy) {
  return m_device ? m_device->GetPlayEnergy(energy, maxEnergy, minEnergy) : 0;
}
int32_t AudioDeviceAdaptor::setCapVolume(int32_t volume) { return m_device ? m_device->SetCapVolume(volume) : 0; }
int32_t AudioDeviceAdaptor::setPlayVolume(int32_t volume) { return m_device ? m_device->SetPlayVolume(volume) : 0; }
int32_t AudioDeviceAdaptor::getCapVolume(uint32_t* volume, uint32_t* maxVolume, uint32_t* minVolume) {
  return m_device ? m_device->GetCapVolume(volume, maxVolume, minVolume) : 0;
}
int32_t AudioDeviceAdaptor::getPlayVolume(uint32_t* volume, uint32_t* maxVolume, uint32_t* minVolume) {
  return m_device ? m_device->GetPlayVolume(volume, maxVolume, minVolume) : 0;
}
int32_t AudioDeviceAdaptor::setCapMute(bool mute) { return m_device ? m_device->SetCapMute(mute) : 0; }
int32_t AudioDeviceAdaptor::setPlayMute(bool mute) { return m_device ? m_device->SetPlayMute(mute) : 0; }
int32_t AudioDeviceAdaptor::getCapMute(bool* mute) { return m_device ? m_device->GetCapMute(mute) : 0; }
int32_t AudioDeviceAdaptor::getPlayMute(bool* mute) { return m_device ? m_device->GetPlayMute(mute) : 0; }
int32_t AudioDeviceAdaptor::setCapInputType(uint32_t type) {
  return m_device ? m_device->SetCapInputType(int32_t(type)) : 0;
}

int32_t AudioDeviceAdaptor::getCapInputType(uint64_t* type) {
  if (!m_device || !type) return 0;
  // The engine reads and writes 32 bits but the caller's variable has 64, so a local stands
  // between them. It starts with the caller's value, whose low 32 bits come back if the engine
  // writes nothing. The way back goes through uint32_t to avoid sign extension: -1 is stored as
  // 4294967295, not as 64 set bits.
  int32_t narrow = int32_t(*type);
  const HRESULT result = m_device->GetCapInputType(&narrow);
  *type = uint32_t(narrow);
  return result;
}

int32_t AudioDeviceAdaptor::setPlayLocal(bool play) { return m_device ? m_device->SetPlayLocal(play) : 0; }
int32_t AudioDeviceAdaptor::getPlayLocal(bool* play) { return m_device ? m_device->GetPlayLocal(play) : 0; }
int32_t AudioDeviceAdaptor::setPlaySoftMute(bool mute) { return m_device ? m_device->SetPlaySoftMute(mute) : 0; }
int32_t AudioDeviceAdaptor::getPlaySoftMute(bool* mute) { return m_device ? m_device->GetPlaySoftMute(mute) : 0; }
int32_t AudioDeviceAdaptor::setAudioEngine(int32_t engine) { return m_device ? m_device->SetAudioEngine(engine) : 0; }
int32_t AudioDeviceAdaptor::startAudioDevice(int32_t captureIndex, int32_t playIndex) {
  return m_device ? m_device->StartAudioDevice(captureIndex, playIndex) : 0;
}
int32_t AudioDeviceAdaptor::stopAudioDevice() { return m_device ? m_device->StopAudioDevice() : 0; }
int32_t AudioDeviceAdaptor::audioDeviceChanged() { return m_device ? m_device->NotifyAudioDeviceChange() : 0; }
// The raw pointer is handed on and no reference is kept here, so its lifetime is the caller's
// concern.
int32_t AudioDeviceAdaptor::setSyncTime(uint32_t sourceId, IPlaySyncTime* syncTime) {
  return m_device ? m_device->SetSyncTime(sourceId, syncTime) : 0;
}
