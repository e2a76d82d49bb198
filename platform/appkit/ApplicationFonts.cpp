#include "platform/appkit/ApplicationFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/foundation/NSBundle.h"

namespace appkit {
namespace {

void UseApplicationFonts() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto bundle = NSBundle::mainBundle();
    const std::string path = (bundle ? bundle->resourcePath() : std::string()) + "/fonts/fonts.conf";
    FcConfig* config = FcConfigCreate();
    if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
      std::fprintf(stderr, "fonts: cannot use %s; the system's font configuration stays\n", path.c_str());
      if (config) FcConfigDestroy(config);
      return;
    }
    FcConfigDestroy(config);  // fontconfig holds the current configuration itself
  });
}

}  // namespace

std::string ApplicationFontFamily(const std::string& name) {
  UseApplicationFonts();
  static std::mutex mutex;
  static std::map<std::string, std::string> families;  // guarded by mutex
  std::lock_guard<std::mutex> lock(mutex);
  if (auto found = families.find(name); found != families.end()) return found->second;
  std::string family = name;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcChar8* first = nullptr;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern) && FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch)
      family = reinterpret_cast<const char*>(first);
    FcPatternDestroy(pattern);
  }
  families.emplace(name, family);
  return family;
}

}  // namespace appkit
