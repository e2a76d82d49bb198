#include "mac/CorvalinkMac/PlayedSoundTap.h"

#include "mac/CorvalinkMac/ReceivedDump.h"

namespace corvalinkmac {

namespace {

using namespace platform::audio;

class TappedBackend final : public AudioBackend {
 public:
  TappedBackend(std::shared_ptr<AudioBackend> inner, ReceivedDump* dump) : m_inner(std::move(inner)), m_dump(dump) {}

  bool DeviceIds(std::vector<uint32_t>* out) override { return m_inner->DeviceIds(out); }
  bool DefaultDevice(Direction direction, uint32_t* out) override { return m_inner->DefaultDevice(direction, out); }
  bool Name(uint32_t id, Direction direction, std::string* out) override { return m_inner->Name(id, direction, out); }
  bool UniqueId(uint32_t id, std::string* out) override { return m_inner->UniqueId(id, out); }
  bool TransportOf(uint32_t id, Transport* out) override { return m_inner->TransportOf(id, out); }
  bool Channels(uint32_t id, Direction direction, int* out) override { return m_inner->Channels(id, direction, out); }
  bool HasControl(uint32_t id, Direction direction, Control control, int element) override {
    return m_inner->HasControl(id, direction, control, element);
  }
  bool IsSettable(uint32_t id, Direction direction, Control control, int element) override {
    return m_inner->IsSettable(id, direction, control, element);
  }
  bool GetControl(uint32_t id, Direction direction, Control control, int element, float* out) override {
    return m_inner->GetControl(id, direction, control, element, out);
  }
  bool SetControl(uint32_t id, Direction direction, Control control, int element, float value) override {
    return m_inner->SetControl(id, direction, control, element, value);
  }
  bool HogOwner(uint32_t id, Direction direction, int* pid) override { return m_inner->HogOwner(id, direction, pid); }
  bool CurrentTime(uint32_t id, Direction direction, DeviceTime* out) override {
    return m_inner->CurrentTime(id, direction, out);
  }
  int AddListener(ChangeListener listener) override { return m_inner->AddListener(std::move(listener)); }
  void RemoveListener(int token) override { m_inner->RemoveListener(token); }
  OpenStatus OpenOutput(uint32_t id, int framesPerPeriod, RenderCallback render,
                        std::unique_ptr<AudioStream>* out) override {
    ReceivedDump* dump = m_dump;
    return m_inner->OpenOutput(
        id, framesPerPeriod,
        [render = std::move(render), dump](int16_t* buffer, int frames) {
          render(buffer, frames);
          dump->Played(buffer, frames);
        },
        out);
  }
  OpenStatus OpenInput(uint32_t id, int framesPerPeriod, CaptureCallback capture,
                       std::unique_ptr<AudioStream>* out) override {
    return m_inner->OpenInput(id, framesPerPeriod, Timed(std::move(capture), 48000), out);
  }
  int NativeInputRate(uint32_t id) override { return m_inner->NativeInputRate(id); }
  OpenStatus OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                             std::unique_ptr<AudioStream>* out) override {
    return m_inner->OpenInputAtRate(id, rate, framesPerPeriod, Timed(std::move(capture), rate), out);
  }

 private:
  // The microphone's buffers, with the moment the first was taken told to the dump.
  CaptureCallback Timed(CaptureCallback capture, int rate) {
    ReceivedDump* dump = m_dump;
    return [capture = std::move(capture), dump, rate](const int16_t* buffer, int frames) {
      dump->Captured(frames, rate);
      capture(buffer, frames);
    };
  }

  std::shared_ptr<AudioBackend> m_inner;
  ReceivedDump* m_dump;
};

}  // namespace

std::shared_ptr<AudioBackend> TapPlayedSound(std::shared_ptr<AudioBackend> inner, ReceivedDump* dump) {
  if (!dump) return inner;
  return std::make_shared<TappedBackend>(std::move(inner), dump);
}

}  // namespace corvalinkmac
