#pragma once
// The client version text that media-session logins and the quality reports carry:
// dotted version numbers, a service-pack tag and a build number. Peers may read the
// "_macos" suffix, so it stays on every platform.
namespace wmultiavmp {

inline constexpr const char* kClientVersionText = "1.0.0.8_SP1_Build52_macos";

}  // namespace wmultiavmp
