#pragma once
// Answers the configuration centre's questions about this device from the device
// properties. Installed once by the configuration channel and kept for the process.
// Threads: the centre's caller's, under the centre's lock; keeps no state of its own.
#include <cstdint>
#include <memory>

#include "gantrel/framework/iconfigcenter.h"
#include "ui/bridges/adaptors/DeviceParams.h"

class IGetClientPropertyAdaptor final : public IGetClientProperty {
 public:
  // Null: this machine's properties.
  explicit IGetClientPropertyAdaptor(std::unique_ptr<IDeviceParams> params = nullptr);
  virtual ~IGetClientPropertyAdaptor() = default;

  // Copies at most capacity - 1 bytes, cut where a UTF-8 character starts, and a zero;
  // *length becomes the bytes copied. Capacity 0 copies nothing. An unknown name
  // answers false with length 0.
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override;

 private:
  const std::unique_ptr<IDeviceParams> m_params;
};
