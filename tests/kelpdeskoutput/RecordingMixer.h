/*
 * Lets a test check which mixer calls an output makes while the mixing still really happens. The
 * factory is passed in place of the framework's; when asked for a video mixer it creates the real
 * one, wraps it and keeps a pointer through which the test reads the notes. Notes are taken under
 * a lock before the call goes on, so they can be read while other threads call the mixer. Frame
 * writes are only counted.
 */
#pragma once
// The video mixer seen from the output's side: every call is noted as a line
// ("AddInput 101 under -1 kind 0 crop 2 rect 0 0 640 360", "ResetAllInputs 103 101 102",
// ...) and handed on to the real mixer. RecordingFactory is the framework's factory
// except that the mixers it makes are wrapped so.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "windows/assistant/videomix/IVideoMixPro.h"

namespace outputtest {

class RecordingMixer final : public IVideoMixPro {
 public:
  // Takes over the caller's reference without adding one; the destructor releases it. The
  // wrapper's own count starts at 1, for whoever made it.
  explicit RecordingMixer(IVideoMixPro* inner) : m_inner(inner) {}
  virtual ~RecordingMixer() {
    if (m_inner) m_inner->Release();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IVideoMixPro) return E_NOINTERFACE;
    // Hands out the wrapper, not the inner mixer; otherwise later calls would bypass the notes.
    AddRef();
    *out = static_cast<IVideoMixPro*>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override {
    // The count is kept in a local because the object may be gone by the return.
    const uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Init(void* user, VideoMixerOutputCallback callback, const MixerSettings* settings,
               IConfigCenter* config) override {
    Note("Init " + Size(*settings));
    return m_inner->Init(user, callback, settings, config);
  }
  HRESULT Enable(int32_t enable) override {
    Note("Enable " + std::to_string(enable));
    return m_inner->Enable(enable);
  }
  HRESULT SetOutputParam(const MixerSettings* settings) override {
    Note("SetOutputParam " + Size(*settings));
    return m_inner->SetOutputParam(settings);
  }
  HRESULT Uninit() override { return m_inner->Uninit(); }
  HRESULT AddInput(uint32_t input, int32_t layer, const MixerInputParam* param) override {
    Note("AddInput " + std::to_string(input) + " under " + std::to_string(layer) + Look(*param));
    // Keeps the address only, not a copy, and becomes null when the input has no picture.
    m_lastPicture.store(param->picture);
    std::function<void()> before;
    // Swapping empties the member before the action runs, so it runs once and may set another for
    // the following add. The AddInput line is already noted, so calls made by the action are
    // listed after it.
    before.swap(m_beforeAdd);
    if (before) before();
    return m_inner->AddInput(input, layer, param);
  }
  HRESULT RemoveInput(uint32_t input) override {
    Note("RemoveInput " + std::to_string(input));
    return m_inner->RemoveInput(input);
  }
  HRESULT SetSyncTime(uint32_t input, IPlaySyncTime* clock) override {
    Note("SetSyncTime " + std::to_string(input));
    return m_inner->SetSyncTime(input, clock);
  }
  HRESULT ResetInput(uint32_t input, int32_t layer, const MixerInputParam* param) override {
    Note("ResetInput " + std::to_string(input) + " under " + std::to_string(layer) + Look(*param));
    return m_inner->ResetInput(input, layer, param);
  }
  HRESULT ResetAllInputs(uint32_t count, const uint32_t* inputs, const MixerInputParam* params) override {
    std::string line = "ResetAllInputs";
    for (uint32_t i = 0; i < count; ++i) line += " " + std::to_string(inputs[i]);
    Note(line);
    // One line per input follows, indented by two spaces so that a search for "ResetAllInputs"
    // finds only the heading line. The lock is taken for each line, so another thread's call can
    // fall in between.
    for (uint32_t i = 0; i < count; ++i) Note("  " + std::to_string(inputs[i]) + Look(params[i]));
    return m_inner->ResetAllInputs(count, inputs, params);
  }
  HRESULT WriteData(uint32_t input, const uint8_t* data, uint32_t length, const MixerFrameInfo* info) override {
    ++m_writes;
    return m_inner->WriteData(input, data, length, info);
  }
  HRESULT RequestKeyFrame() override { return m_inner->RequestKeyFrame(); }

  // Returns a copy, so the caller can walk it while new calls arrive.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  // Lines that start with the text.
  std::vector<std::string> CallsStarting(const std::string& text) {
    // This is a plain prefix match: "AddInput 10" also finds "AddInput 101", so end a full number
    // with a space.
    std::vector<std::string> found;
    for (const std::string& line : Calls())
      if (line.rfind(text, 0) == 0) found.push_back(line);
    return found;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
  }
  uint32_t Writes() const { return m_writes.load(); }
  // Adds no reference; the pointer holds only as long as the wrapper does.
  IVideoMixPro* Inner() { return m_inner; }
  // Runs once, at the next AddInput, before the mixer gets it (set and run on the
  // calling thread).
  void BeforeNextAdd(std::function<void()> action) { m_beforeAdd = std::move(action); }
  // The picture the last AddInput gave.
  const PicInfo* LastPicture() const { return m_lastPicture.load(); }

  // Starts with a space so it can be appended to a call's line. Public, so a test can build the
  // expected text from the same parameters.
  static std::string Look(const MixerInputParam& p) {
    return " kind " + std::to_string(p.kind) + " crop " + std::to_string(p.cropMode) + " rect " +
           std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.width) + " " +
           std::to_string(p.height) + (p.picture ? " picture" : "");
  }

 private:
  static std::string Size(const MixerSettings& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + "@" + std::to_string(s.frameRate);
  }
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(line);
  }

  IVideoMixPro* m_inner;
  std::atomic<uint32_t> m_refs{1};
  std::atomic<uint32_t> m_writes{0};
  std::atomic<const PicInfo*> m_lastPicture{nullptr};
  std::function<void()> m_beforeAdd;
  std::mutex m_lock;
  std::vector<std::string> m_calls;  // guarded by m_lock
};

// Its counts are fixed at 1, so releasing never deletes it; whoever creates it must keep it alive
// while it is in use.
class RecordingFactory final : public IComponentFactory {
 public:
  explicit RecordingFactory(IComponentFactory* inner) : m_inner(inner) {}
  virtual ~RecordingFactory() = default;

  HRESULT QueryInterface(REFIID iid, void** out) override { return m_inner->QueryInterface(iid, out); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (clsid != CLSID_VideoMixPro) return m_inner->CreateComponent(clsid, iid, outer, out);
    // Refuses before the real mixer is made, so there is nothing to release.
    if (m_refuseMixer) return E_FAIL;
    void* made = nullptr;
    const HRESULT hr = m_inner->CreateComponent(clsid, iid, outer, &made);
    if (FAILED(hr)) return hr;
    // The reference from CreateComponent passes to the wrapper, and the wrapper's first reference
    // to the caller. The factory keeps a bare pointer, replaced by the next mixer made.
    m_mixer = new RecordingMixer(static_cast<IVideoMixPro*>(made));
    *out = static_cast<IVideoMixPro*>(m_mixer);
    return S_OK;
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_inner->EnumComponents(category, callback, user);
  }

  // The last mixer made; it lives as long as the output that holds it.
  RecordingMixer* Mixer() const { return m_mixer; }
  // Holds until it is switched back; mixers already made are unaffected.
  void RefuseMixer(bool refuse) { m_refuseMixer = refuse; }

 private:
  // Not counted here, so it must outlive this factory.
  IComponentFactory* m_inner;
  RecordingMixer* m_mixer = nullptr;
  bool m_refuseMixer = false;
};

}  // namespace outputtest
