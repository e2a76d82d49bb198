#pragma once
// The user's device priority list, DevPriorlist.xml in the user data folder: preferred
// microphones, speakers and cameras in order, under the section "PriorityItem" as
// "Microphone_0", "Microphone_1", ..., "Speaker_N" and "Camera_N". The user edits the
// file; the client only reads it (a missing file is created empty).
//
// Threads: main thread only, like the container that owns it.
#include <cstdint>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/XmlPersist.h"

// A camera as the video engine describes it: its device id and name.
struct CameraDescription {
  int32_t id = 0;
  std::wstring name;
};

class DevPriorList : public CXmlPersist {
 public:
  static constexpr int32_t kMicrophone = 2;
  static constexpr int32_t kSpeaker = 3;
  static constexpr int32_t kCamera = 4;
  // Camera names are compared in this many wide characters at most.
  static constexpr uint32_t kNameChars = 256;

  // Reads the entries of the file, creating it when missing. False only when the file
  // can be neither opened nor created; the entries are then empty.
  bool Load(const char* path);
  int32_t GetCount() const { return int32_t(m_entries.size()); }
  // 1 for a position outside the list.
  int32_t GetKind(int32_t position) const;
  // Null for a position outside the list.
  const char* GetName(int32_t position) const;
  // Appends in memory only.
  void Add(int32_t kind, const char* name);

  // The first entry of that kind naming a present device: the position in the capture
  // (kind 2) or playback (kind 3) names equal to it byte for byte, or the id of the
  // first camera whose name contains it (kind 4). -1 when none matches or for any other
  // kind.
  int32_t FindPreferred(int32_t kind, const std::vector<std::string>& captureNames,
                        const std::vector<std::string>& playNames,
                        const std::vector<CameraDescription>& cameras) const;

 private:
  struct Entry {
    int32_t kind;
    std::string name;
  };
  std::vector<Entry> m_entries;
};
