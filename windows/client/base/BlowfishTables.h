#pragma once
// The Blowfish initial P-array and S-boxes (hexadecimal digits of pi), written by
// design_blowfish_tables.py into BlowfishTables.cpp.
#include <cstdint>

namespace WBASELIB {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS0[256];
extern const uint32_t kBlowfishInitialS1[256];
extern const uint32_t kBlowfishInitialS2[256];
extern const uint32_t kBlowfishInitialS3[256];

}  // namespace WBASELIB
