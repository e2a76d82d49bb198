#pragma once
// The VNC media messages: type codes, exact sizes and the data fragment layout. Every
// field is little-endian; the RFB bytes inside VncData keep their own order.
#include <cstdint>

namespace vncmp {

inline constexpr uint16_t kMsgHostLogin = 0x1300;
inline constexpr uint16_t kMsgHostBye = 0x1301;
inline constexpr uint16_t kMsgViewLogin = 0x1302;
inline constexpr uint16_t kMsgViewBye = 0x1303;
inline constexpr uint16_t kMsgVncData = 0x1304;
inline constexpr uint16_t kMsgFeedBack = 0x1305;
inline constexpr uint16_t kMsgHostLoginRep = 0x1310;
inline constexpr uint16_t kMsgViewLoginRep = 0x1312;

inline constexpr uint32_t kHostLoginSize = 28;
inline constexpr uint32_t kHostByeSize = 24;
inline constexpr uint32_t kViewLoginSize = 32;
inline constexpr uint32_t kViewByeSize = 28;
inline constexpr uint32_t kFeedBackSize = 12;
inline constexpr uint32_t kHostLoginRepSize = 26;
inline constexpr uint32_t kViewLoginRepSize = 30;

inline constexpr uint32_t kIdentifierSize = 16;
inline constexpr uint32_t kVncDataHeaderSize = 6;
inline constexpr uint32_t kMaxFragmentPayload = 64512;
inline constexpr uint32_t kMaxFragments = 255;
// A message this long or longer cannot be cut into 255 fragments.
inline constexpr uint32_t kMaxMessageLength = kMaxFragments * kMaxFragmentPayload;

}  // namespace vncmp
