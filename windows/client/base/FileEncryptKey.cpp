#include "windows/client/base/FileEncryptKey.h"

namespace WBASELIB {

const uint32_t kFileEncryptLengthMask = 0x5A3C96E1u;
const uint8_t kFileEncryptKeyMask = 0xA7;

}  // namespace WBASELIB
