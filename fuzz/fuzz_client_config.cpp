// Client configuration files (CorvalinkMac --config): any bytes. A file taken names the
// meeting server with a port in range, holds only known keys with values, and its
// front keys come together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mac/CorvalinkMac/ClientConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  corvalinkmac::ClientConfig config;
  std::string error;
  if (!corvalinkmac::ParseClientConfig(text, "fuzz.conf", &config, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const long port = std::strtol(config.values["DefaultMeetingPort"].c_str(), nullptr, 10);
  if (port < 1 || port > 65535 || config.values["DefaultMeetingHost"].empty()) std::abort();
  for (const auto& [key, value] : config.values)
    if (corvalinkmac::PlaceOfConfigKey(key) == corvalinkmac::ConfigKeyPlace::kUnknown || value.empty()) std::abort();
  if (config.values.count("FrontURL") != config.values.count("OauthKey")) std::abort();
  return 0;
}
