#pragma once
// Starts and stops sharing the local desktop through the container and applies or reads
// the running host's configuration. Two states: idle (no host) and hosting.
// Threads: main thread only.
#include <cstdint>
#include <functional>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "ui/bridges/adaptors/VncHostConfigObj.h"

class VncHostAdaptor {
 public:
  // How the adaptor starts and stops a host; by default through the container.
  struct Hosts {
    std::function<IVncHostMP*(vnchost::VncHostConfig& config)> start;
    std::function<void()> stop;
    static Hosts container();
  };

  explicit VncHostAdaptor(Hosts hosts = Hosts::container()) : m_hosts(std::move(hosts)) {}

  // Every field, the share rectangle by the rectangle rule; NO for nil.
  static bool CPPTOOC(const vnchost::VncHostConfig& record, VncHostConfigObj* object);
  static bool OCTOCPP(const VncHostConfigObj* object, vnchost::VncHostConfig* record);

  // Non-zero when a host component runs.
  int64_t startVncHost(const VncHostConfigObj* config);
  void stopVncHost();
  int64_t setConfig(const VncHostConfigObj* config);
  bool getConfig(VncHostConfigObj* config);

  IVncHostMP* vncHostMP() const { return m_host; }
  void setVncHostMP(IVncHostMP* host) { m_host = host; }

 private:
  Hosts m_hosts;
  IVncHostMP* m_host = nullptr;  // not owned
};
