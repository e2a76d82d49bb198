/*
 * Loads the preferred device names from the XML file into one list and matches them against the
 * devices present. Load replaces the list, and FindPreferred walks it in stored order, so file
 * order within a kind decides which device wins.
 */
#include "clientcommon/meetingcore/DevPriorList.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "base/charset.h"
#include "clientcommon/meetingcore/CoreLog.h"

namespace {

struct KindKey {
  int32_t kind;
  const char* prefix;
};
// Read in this order: all microphones, then speakers, then cameras.
constexpr KindKey kKindKeys[] = {{DevPriorList::kMicrophone, "Microphone_"},
                                 {DevPriorList::kSpeaker, "Speaker_"},
                                 {DevPriorList::kCamera, "Camera_"}};

int32_t PositionOf(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : int32_t(std::distance(names.begin(), found));
}

}  // namespace

bool DevPriorList::Load(const char* path) {
  // Cleared before anything can fail, so a failed load leaves no entries of an earlier file.
  m_entries.clear();
  if (!Open(path)) return false;
  std::error_code error;
  // The overload with an error code returns false on a file system error instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) {
    // Open keeps a fresh document in memory even when it could not be saved.
    meetingcore::CoreLog("DevPriorList: %s cannot be created.\n", path);
    Close();
    return false;
  }
  // A file without the section is a valid empty list, so the load still succeeds.
  if (!FindSection("PriorityItem")) return true;
  for (const KindKey& key : kKindKeys) {
    // An element that is missing or empty ends its kind.
    for (int index = 0;; ++index) {
      std::string name;
      // Numbering must start at 0 without gaps: with Microphone_0 and Microphone_2 only the first
      // is read, and reading goes on with Speaker_0.
      if (!ReadString((key.prefix + std::to_string(index)).c_str(), &name) || name.empty()) break;
      m_entries.push_back({key.kind, std::move(name)});
    }
  }
  CloseSection();
  return true;
}

int32_t DevPriorList::GetKind(int32_t position) const {
  // The 1 matches none of the three device kinds, which are 2, 3 and 4.
  if (position < 0 || position >= GetCount()) return 1;
  return m_entries[size_t(position)].kind;
}

const char* DevPriorList::GetName(int32_t position) const {
  if (position < 0 || position >= GetCount()) return nullptr;
  return m_entries[size_t(position)].name.c_str();
}

void DevPriorList::Add(int32_t kind, const char* name) { m_entries.push_back({kind, name ? name : ""}); }

int32_t DevPriorList::FindPreferred(int32_t kind, const std::vector<std::string>& captureNames,
                                    const std::vector<std::string>& playNames,
                                    const std::vector<CameraDescription>& cameras) const {
  if (kind != kMicrophone && kind != kSpeaker && kind != kCamera) return -1;
  for (const Entry& entry : m_entries) {
    if (entry.kind != kind) continue;
    if (kind == kMicrophone || kind == kSpeaker) {
      const int32_t position = PositionOf(kind == kMicrophone ? captureNames : playNames, entry.name);
      // The result indexes the device names, not this list: entries "B", "A" against devices "A",
      // "B" give 1, because "B" is preferred and sits at position 1.
      if (position >= 0) return position;
      continue;
    }
    wchar_t wide[kNameChars] = {};
    if (WBASELIB::Utf8ToWide(entry.name.c_str(), wide, kNameChars) == 0) {
      meetingcore::CoreLog("DevPriorList: camera entry is not UTF-8 or too long: skipped.\n");
      continue;
    }
    // The entry may be just part of the camera's name, and the result is the camera's id, not its
    // place in the vector.
    for (const CameraDescription& camera : cameras)
      if (camera.name.find(wide) != std::wstring::npos) return camera.id;
  }
  return -1;
}
