#pragma once
// CAddrConfig ("IPConfig"): the framework's address configuration, aggregated into the
// framework object. The local list is read from the interfaces at start-up and again on
// every text request; the configured list changes only through the setters.
//
// Threads: any thread. m_lock (recursive) guards both lists; the text operations hold it
// while they re-read the interfaces.
#include <cstdint>
#include <string>
#include <vector>

#include "gantrel/framework/iaddrconfig.h"

class CAddrConfig final : public IIPConfig, public IAddrConfig, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CAddrConfig(IUnknown* outer, IComponentFactory* factory);

  FRAME_DECLARE_IUNKNOWN()

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT SetIPList(const char* text, uint32_t mode) override;
  HRESULT GetIPListWithoutPort(char* buffer, uint32_t capacity) override;
  HRESULT SetAddr(const char* address, uint32_t port, uint32_t mode) override;
  HRESULT GetIPList(char* buffer, uint32_t capacity) override;

  // Rebuilds the local list; false when the interfaces could not be read (list empty).
  bool InitIPList();

 private:
  struct ConfiguredAddr {
    std::string address;
    uint32_t port = 0;
  };

  HRESULT RenderList(char* buffer, uint32_t capacity, bool withPorts);
  std::vector<ConfiguredAddr>::iterator FindConfigured(const std::string& address);

  std::vector<ConfiguredAddr> m_configured;  // guarded by m_lock; insertion order
  std::vector<std::string> m_local;          // guarded by m_lock; order found
};
