/*
 * Answers questions about font families through fontconfig. Each public lookup first makes sure
 * the program's configuration is current, because the fontconfig calls below pass a null config,
 * meaning the current one. Two maps remember answers, each under its own mutex, and the two
 * mutexes are never held together.
 */
#include "platform/appkit/ApplicationFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/NSBundle.h"

namespace appkit {
namespace {

// Runs once per process, and a failure counts as that run: the file is not tried again. Concurrent
// first callers wait until it is finished.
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

// FcFontList matches names without regard to case, so its results are compared again byte by byte:
// "arial" finds the font "Arial" but is not accepted. A font may carry several family names, so
// each is tried.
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

// Names come from peers too (a board's text objects): past this many the answers are
// looked up again rather than kept, so a peer sending new names grows no cache.
constexpr size_t kCachedNames = 512;

std::mutex& KnownFamiliesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, bool>& KnownFamilies() {  // guarded by KnownFamiliesMutex
  static std::map<std::string, bool> known;
  return known;
}
std::mutex& FamiliesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, std::string>& Families() {  // guarded by FamiliesMutex
  static std::map<std::string, std::string> families;
  return families;
}

}  // namespace

bool ApplicationFamilyExists(const std::string& name) {
  if (name.empty()) return false;
  // Called before the lock is taken, as it locks the other mutex itself. It also loads the
  // configuration that InstalledFamily needs.
  const std::string family = ApplicationFontFamily(name);
  std::lock_guard<std::mutex> lock(KnownFamiliesMutex());
  auto& known = KnownFamilies();
  if (auto found = known.find(name); found != known.end()) return found->second;
  // The replacement is looked up only when it differs from the name; a configured replacement that
  // is not installed does not count.
  const bool exists = InstalledFamily(name) || (family != name && InstalledFamily(family));
  // Negative answers are kept too. When the map is full, the answer is still right but is worked
  // out on every call.
  if (known.size() < kCachedNames) known.emplace(name, exists);
  return exists;
}

std::string ApplicationFontFamily(const std::string& name) {
  UseApplicationFonts();
  std::lock_guard<std::mutex> lock(FamiliesMutex());
  auto& families = Families();
  if (auto found = families.find(name); found != families.end()) return found->second;
  std::string family = name;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcChar8* first = nullptr;
    // Only the substitution rules run here, no font matching, so the family returned need not be
    // installed. The string belongs to the pattern and is copied before the pattern is destroyed.
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern) && FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch)
      family = reinterpret_cast<const char*>(first);
    FcPatternDestroy(pattern);
  }
  if (families.size() < kCachedNames) families.emplace(name, family);
  return family;
}

// Takes the first family name of each font, while InstalledFamily accepts the others as well. The
// set sorts by bytes and drops repeats. Empty when fontconfig gives no list.
std::vector<std::string> ApplicationFontFamilies() {
  UseApplicationFonts();
  std::set<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern && objects) {
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
      for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
          names.insert(reinterpret_cast<const char*>(family));
      }
      FcFontSetDestroy(fonts);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return {names.begin(), names.end()};
}

// Adds the entries of both maps, so a new name asked through ApplicationFamilyExists counts twice,
// and the sum can reach 1024. The locks are taken in turn, so the two sizes may be from slightly
// different moments.
size_t ApplicationFontNamesKept() {
  size_t kept = 0;
  {
    std::lock_guard<std::mutex> lock(KnownFamiliesMutex());
    kept += KnownFamilies().size();
  }
  std::lock_guard<std::mutex> lock(FamiliesMutex());
  return kept + Families().size();
}

}  // namespace appkit
