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

bool InstalledFamily(const std::string& name) {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  bool found = false;
  if (pattern && objects) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
      for (int i = 0; i < fonts->nfont && !found; ++i) {
        FcChar8* family = nullptr;
        for (int n = 0; !found && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
          found = name == reinterpret_cast<const char*>(family);
      }
      FcFontSetDestroy(fonts);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

}  // namespace

bool ApplicationFamilyExists(const std::string& name) {
  if (name.empty()) return false;
  const std::string family = ApplicationFontFamily(name);
  static std::mutex mutex;
  static std::map<std::string, bool> known;  // guarded by mutex
  std::lock_guard<std::mutex> lock(mutex);
  if (auto found = known.find(name); found != known.end()) return found->second;
  const bool exists = InstalledFamily(name) || (family != name && InstalledFamily(family));
  known.emplace(name, exists);
  return exists;
}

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
