#pragma once
// What an output needs of the live-push context that owns it: the context's handle for
// log lines and the bookings of its inputs. Called on the link thread.
#include <cstdint>

namespace streammanager {

class IOutputContext {
 public:
  virtual int32_t GetHandle() = 0;
  // 0 when the input now delivers to the context's output.
  virtual uint16_t BookInput(uint32_t inputHandle) = 0;
  virtual void UnBookInput(uint32_t inputHandle) = 0;
  // The input's media type, 0 when the context has no such input.
  virtual uint8_t GetInputMediaType(uint32_t inputHandle) = 0;

 protected:
  ~IOutputContext() = default;
};

}  // namespace streammanager
