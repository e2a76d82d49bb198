#pragma once
// What the shell calls of the outside UI framework component and of the UI modules it
// makes. Only these call sites fix them; slot order is part of the contract. Modules are
// created, driven and released on the main thread (their Create and Init included).
#include <cstdint>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/shell/KQNotificationCenter.h"
#include "windows/client/shell/KQParam.h"

namespace meetingcore {
class IKQApplication;
class IMeetingApplication;
}  // namespace meetingcore

typedef struct HICON__* HICON;

namespace uiframework {

// {345B95A4-4E68-4968-9CFE-81D2FCE6FAF4}
inline constexpr CLSID CLSID_UIFrameWork = {0x345B95A4, 0x4E68, 0x4968, {0x9C, 0xFE, 0x81, 0xD2, 0xFC, 0xE6, 0xFA, 0xF4}};
// {175FF345-B678-4BBB-9704-570BE74DAF64}
inline constexpr IID IID_IUIFrameWork = {0x175FF345, 0xB678, 0x4BBB, {0x97, 0x04, 0x57, 0x0B, 0xE7, 0x4D, 0xAF, 0x64}};
// {345B95A4-4E68-4777-9CFE-81D2FCE6FAF4}
inline constexpr CLSID CLSID_MeetingFrontFrame = {0x345B95A4, 0x4E68, 0x4777, {0x9C, 0xFE, 0x81, 0xD2, 0xFC, 0xE6, 0xFA, 0xF4}};
// {175FF345-B678-4BBB-3599-570BE74DAF64}
inline constexpr IID IID_IMeetingFrontFrame = {0x175FF345, 0xB678, 0x4BBB, {0x35, 0x99, 0x57, 0x0B, 0xE7, 0x4D, 0xAF, 0x64}};
// {CDEDFF15-3314-4748-8694-F5125EE42961}
inline constexpr CLSID CLSID_MeetingDiagnosis = {0xCDEDFF15, 0x3314, 0x4748, {0x86, 0x94, 0xF5, 0x12, 0x5E, 0xE4, 0x29, 0x61}};
// {844028D8-8524-417F-9BC2-12CD289C737D}
inline constexpr IID IID_IMeetingDiagnosis = {0x844028D8, 0x8524, 0x417F, {0x9B, 0xC2, 0x12, 0xCD, 0x28, 0x9C, 0x73, 0x7D}};
// {345B9555-4E66-4977-9C88-81D2FCE6FAF4}
inline constexpr CLSID CLSID_MeetingInsideFrame = {0x345B9555, 0x4E66, 0x4977, {0x9C, 0x88, 0x81, 0xD2, 0xFC, 0xE6, 0xFA, 0xF4}};
// {175FF333-B678-44BB-9744-550BE74DAF64}
inline constexpr IID IID_IMeetingInsideFrame = {0x175FF333, 0xB678, 0x44BB, {0x97, 0x44, 0x55, 0x0B, 0xE7, 0x4D, 0xAF, 0x64}};

// Triggers of the other modules.
enum ModuleTrigger : int { kTriggerAppStarted = 0, kTriggerUserLogin = 1, kTriggerMeetingStarted = 2 };

class IModule {
 public:
  virtual ~IModule() = default;
  virtual bool Create(HWND parent, KQNotificationCenter* notify, meetingcore::IKQApplication* app) = 0;
  virtual bool Init(void* param) = 0;
  // Four slots the shell never calls.
  virtual void ModuleSlot3() = 0;
  virtual void ModuleSlot4() = 0;
  virtual void ModuleSlot5() = 0;
  virtual void ModuleSlot6() = 0;
};

class IMeetingFrontFrame : public IModule {
 public:
  virtual void SetLaunchMode(bool commandLine) = 0;
  virtual void Start(const wchar_t* commandLine) = 0;
  virtual void Show() = 0;
  virtual void Uninit() = 0;
  virtual void ReconnectMeeting() = 0;
};

class IMeetingDiagnosis : public IModule {
 public:
  virtual void OnAVDeviceCompleted(intptr_t value) = 0;
  virtual void Show(HWND parent, bool show, int fromProcess, DiagnosisType type, long value) = 0;
  virtual void Uninit() = 0;
};

class IMeetingInsideFrame : public IModule {
 public:
  virtual bool Prepare(bool mainMeeting) = 0;
  virtual bool Start(bool mainMeeting) = 0;
  virtual void Restore() = 0;
  virtual void Uninit() = 0;
};

class IUIFrameWork : public IUnknown {
 public:
  virtual HRESULT Init(const wchar_t* programFolder, const wchar_t* resourceFolder) = 0;
  virtual void SetIcon(int kind, HICON* icon) = 0;
  // The module of that class, seen through the interface id; null when none.
  virtual IModule* CreateModule(REFCLSID clsid, REFIID iid) = 0;
  // The next module configured for the trigger and not handed out yet; null at the end.
  virtual IModule* CreateNextModule(int trigger, int kind) = 0;
  virtual void ReleaseModule(IModule* module) = 0;

 protected:
  ~IUIFrameWork() = default;
};

}  // namespace uiframework
