// Feeds arbitrary bytes to the REST client's two readers of outside input, chosen by
// the first byte: meetingMgrCfg.xml (load, cloud-type switch, language choice), where a
// load that succeeds always holds a client id and secret of at most 255 characters;
// and the OAuth token reply, which sets all four fields or empties only the refresh
// token (so nothing else changes without a "refresh_token" member).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"

namespace {

const std::string& ConfigPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz_meetingmgr_config.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/meetingMgrCfg.xml";
  }();
  return path;
}

void LoadConfig(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(ConfigPath().c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  auto& container = meetingmanager::CMeetingMgrDataContainer::GetInstance();
  container.ResetForTest();
  if (container.LoadConfig(ConfigPath())) {
    const auto [id, secret] = container.GetOauthKeyAndSecret();
    if (id.empty() || secret.empty() || id.size() > 255 || secret.size() > 255) __builtin_trap();
    container.SetLanguage(int32_t(size));
    if (container.GetLanguage().empty() && size % 3 == 0) container.SetLanguage(1033);
  }
  container.UpdateCloudType(size % 2 == 0);
}

void ParseToken(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  meetingmanager::RespondTokenInfo token{"a", "b", 5, "r"};
  meetingmanager::CMeetingMgrRespondProcess::Instance().ParseTokenInfo(body, &token);
  // A reply that was not taken leaves everything but the refresh token as it was.
  const bool untouched = token.access_token == "a" && token.token_type == "b" && token.expires_in == 5;
  if (!untouched && body.find("refresh_token") == std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0)
    LoadConfig(data + 1, size - 1);
  else
    ParseToken(data + 1, size - 1);
  return 0;
}
