#pragma once
// Fixed-size integers of the RFB byte streams.
#include <cstdint>

namespace rdr {

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int8_t S8;
typedef int16_t S16;
typedef int32_t S32;

}  // namespace rdr
