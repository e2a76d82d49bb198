#pragma once
// What the online-service login reports to the user interface, always on the main
// thread, in the order reported. Types: 1 online tunnel, 2 gateway tunnel.
#include <cstdint>

class PaasOnlineDelegate {
 public:
  virtual void OnOnline() = 0;
  virtual void OnOffline(int32_t reason) = 0;
  virtual void OnReadyReconnect(int32_t type) = 0;
  virtual void OnReconnectStart(int32_t type) = 0;
  virtual void OnReconnectSucess(int32_t type) = 0;
  virtual void OnReconnectFail(int32_t type, int32_t error) = 0;

 protected:
  ~PaasOnlineDelegate() = default;
};
