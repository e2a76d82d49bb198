#pragma once
// Bundles as folders: the main bundle is the UI resource folder (ui/resources of the
// source tree, or the folder named by CORVA_UI_RESOURCES), holding ".lproj" folders of
// ".strings" tables and the information dictionary "Info.strings". A program installed
// in a bundle-shaped folder ("<bundle>/Contents/MacOS/<program>", with
// "<bundle>/Contents/Info.plist") has that bundle as its main bundle unless
// CORVA_UI_RESOURCES names another: its resources are in "Contents/Resources" and its
// information dictionary is "Contents/Info.plist". A language folder
// opened as a bundle answers localised strings from its tables; a key a table lacks
// comes back as itself (or as the default value when one is given and not empty).
// Preferred languages come from LANGUAGE, then LANG, as tags with a script for Chinese
// ("zh_CN.UTF-8" gives "zh-Hans-CN").
// Leaves out: region fallbacks, pictures other than PNG files.
// Threads: a bundle is read-only after it opened; tables load on first use under a lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSString.h"

class NSDictionary;

class NSBundle final : public NSObject {
 public:
  static std::shared_ptr<NSBundle> mainBundle();
  // nil when the folder does not exist.
  static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
  // The bundle-shaped folder that holds the program, "" when it lies in none.
  static std::string bundlePathOfExecutable(const std::string& executable);
  static std::vector<std::string> preferredLanguages();
  // "zh_CN.UTF-8" -> "zh-Hans-CN"; "" for C, POSIX and empty.
  static std::string languageTagFromLocale(const std::string& locale);

  const std::string& bundlePath() const { return m_path; }
  // The folder of resources and tables.
  const std::string& resourcePath() const { return m_resources; }
  // The path of name.type in the bundle's folder, "" when there is none.
  std::string pathForResource(const std::string& name, const std::string& type) const;
  // The path of a bitmap picture of that name among the resources' images (PNG, the
  // format the media devices read), "" when there is none or the name is not a plain
  // file name.
  std::string pathForImageResource(const std::string& name) const;
  // A dictionary resource, kept as a JSON object; nil when missing or not an object.
  std::shared_ptr<NSDictionary> dictionaryForResource(const std::string& name, const std::string& type) const;
  std::shared_ptr<NSString> localizedString(const std::string& key, const std::string& defaultValue,
                                            const std::string& table) const;
  // "CFBundleShortVersionString" and the like; "" when absent or not text.
  std::string infoValue(const std::string& key) const;

  explicit NSBundle(std::string path);

 private:
  const std::map<std::string, std::string>& Table(const std::string& name) const;
  std::string m_path;
  std::string m_resources;  // the folder of resources and tables
  bool m_shaped = false;    // Contents/Info.plist holds the information dictionary
  mutable std::mutex m_mutex;
  mutable std::map<std::string, std::map<std::string, std::string>> m_tables;  // guarded by m_mutex
};
