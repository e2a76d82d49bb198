#pragma once
// Receives the online-service login's callbacks (on the access connection's threads)
// and hands them to a weakly held delegate on the main thread, in the order they came.
#include <memory>

#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "ui/bridges/adaptors/MainThreadDelivery.h"
#include "ui/bridges/adaptors/PaasOnlineDelegate.h"

class PaasOnlineNotify final : public onlinemanager::IPaasOnlineNotify {
 public:
  explicit PaasOnlineNotify(std::weak_ptr<PaasOnlineDelegate> delegate) : m_delivery(std::move(delegate)) {}

  void OnReadyReconnect(int32_t type) override {
    m_delivery.Deliver([type](PaasOnlineDelegate& d) { d.OnReadyReconnect(type); });
  }
  void OnReconnectStart(int32_t type) override {
    m_delivery.Deliver([type](PaasOnlineDelegate& d) { d.OnReconnectStart(type); });
  }
  void OnReconnectSucess(int32_t type) override {
    m_delivery.Deliver([type](PaasOnlineDelegate& d) { d.OnReconnectSucess(type); });
  }
  void OnReconnectFail(int32_t type, int32_t error) override {
    m_delivery.Deliver([type, error](PaasOnlineDelegate& d) { d.OnReconnectFail(type, error); });
  }
  void OnOnline() override {
    m_delivery.Deliver([](PaasOnlineDelegate& d) { d.OnOnline(); });
  }
  void OnOffline(int32_t reason) override {
    m_delivery.Deliver([reason](PaasOnlineDelegate& d) { d.OnOffline(reason); });
  }

 private:
  MainThreadDelivery<PaasOnlineDelegate> m_delivery;
};
