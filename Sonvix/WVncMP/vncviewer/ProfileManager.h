#pragma once
// The profile editor without its window: decoded profiles by name, and the editor's
// model steps (the list with the default profile first, the selection, add, delete,
// toggling and reordering encodings, and which buttons are enabled). Every edit is saved
// at once. Posts "ProfileAddedOrDeleted" (object: the editor) after an add or delete.
// Threads: main thread.
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/vncviewer/Profile.h"

namespace vncviewer {

class ProfileDataManager;

class ProfileManager : public NSObject {
 public:
  // The process's editor over the shared data manager, made on first use.
  static std::shared_ptr<ProfileManager> sharedManager();
  static void resetSharedManager();

  explicit ProfileManager(std::shared_ptr<ProfileDataManager> data);

  std::unique_ptr<Profile> defaultProfile() const;
  // The default profile when the name is not stored.
  std::unique_ptr<Profile> profileNamed(const std::string& name) const;
  bool profileWithNameExists(const std::string& name) const;

  // The editor's list: sorted names with the default profile on top.
  std::vector<std::string> profileNames() const;
  // Selects a listed profile and puts its name into the name field.
  void selectProfileAtIndex(size_t index);
  const std::string& selectedProfileName() const { return m_selected; }
  // The name field's text (as typed).
  void setNameFieldText(const std::string& text) { m_nameField = text; }
  const std::string& nameFieldText() const { return m_nameField; }
  bool isNewButtonEnabled() const;
  bool isDeleteButtonEnabled() const;

  // A copy of the selected profile, without "IsDefault", under the name field's text.
  void addProfile();
  // Removes the selected profile (never the default one).
  void deleteProfile();
  void toggleEncodingEnabled(size_t row);
  // A drop of the row's encoding above dropRow; false when it would not move it.
  bool acceptsEncodingDrop(size_t row, size_t dropRow) const;
  bool moveEncoding(size_t row, size_t dropRow);
  // The selected profile's encoding numbers in order (the encoding table's rows).
  std::vector<int> encodingOrder() const;

 private:
  std::shared_ptr<NSMutableArray> SelectedEncodings() const;
  void ProfilesChanged();

  std::shared_ptr<ProfileDataManager> m_data;
  std::string m_selected;
  std::string m_nameField;
};

}  // namespace vncviewer
