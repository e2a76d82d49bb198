#pragma once
// The container's "OnlineManager" component as far as the user interface's presence
// manager reaches into it: its presence login hands out the user presence given and
// does nothing else; the manager has no tunnels. Not reference counted: the test owns
// it and outlives every user. Header only. Main thread only.
#include <cstdint>

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "clientcommon/onlinemanager/IUserOnline.h"

namespace testsupport {

class FakePaasOnline final : public onlinemanager::IPaasOnline {
 public:
  explicit FakePaasOnline(onlinemanager::IUserOnline* userOnline) : m_userOnline(userOnline) {}

  void AddNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void RemoveNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void ClearNotify() override {}
  bool InitModel(void*) override { return true; }
  bool UninitModel() override { return true; }
  bool Login(const onlinemanager::PaasLoginParam&, bool) override { return false; }
  bool Relogin(bool) override { return false; }
  bool Logout() override { return false; }
  bool GetConnectProperty(int32_t, char*, int32_t, int32_t* needed) override {
    if (needed) *needed = 0;
    return false;
  }
  bool TriggerNotify() override { return false; }
  int32_t GetUserOnline(onlinemanager::IUserOnline** out) override {
    *out = m_userOnline;
    return m_userOnline ? 0 : -1;
  }
  int32_t GetMeetingTunnel(onlinemanager::IMeetingTunnel** out) override {
    *out = nullptr;
    return -1;
  }
  int32_t SetReconnectionStrategy(onlinemanager::IReconnectionStrategy*) override { return 0; }

 private:
  onlinemanager::IUserOnline* const m_userOnline;
};

class FakeOnlineManager final : public onlinemanager::IOnlineManager {
 public:
  explicit FakeOnlineManager(onlinemanager::IUserOnline* userOnline) : m_paasOnline(userOnline) {}

  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Initialize(IUnknown*) override { return 0; }
  int32_t GetJwpConnectionForAVMP(IUnknown** out) override {
    *out = nullptr;
    return -1;
  }
  int32_t GetPaasOnline(onlinemanager::IPaasOnline** out) override {
    *out = &m_paasOnline;
    return 0;
  }
  int32_t GetMeetingTunnel(int32_t, onlinemanager::IMeetingTunnel** out) override {
    *out = nullptr;
    return -1;
  }
  int32_t Destroy() override { return 0; }

 private:
  FakePaasOnline m_paasOnline;
};

}  // namespace testsupport
