/*
 * Holds the state of the profile list, a selected name and a typed name, and turns list and button
 * actions into changes of the stored dictionaries. Actions look the selected profile up by name in
 * the shared data manager and change it in place, so there is no working copy to commit or
 * discard. Row numbers are positions in the list that profileNames builds, and they shift when
 * profiles are added or deleted.
 */
#include "Sonvix/WVncMP/vncviewer/ProfileManager.h"

#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"
#include "Sonvix/WVncMP/vncviewer/ProfileDataManager.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace vncviewer {

namespace {
// Holds on to the data manager it was made with, so resetting that manager alone leaves this
// editor on the old one until resetSharedManager runs.
std::shared_ptr<ProfileManager> g_sharedEditor;
}  // namespace

std::shared_ptr<ProfileManager> ProfileManager::sharedManager() {
  if (!g_sharedEditor) g_sharedEditor = std::make_shared<ProfileManager>(ProfileDataManager::sharedInstance());
  return g_sharedEditor;
}

void ProfileManager::resetSharedManager() { g_sharedEditor.reset(); }

ProfileManager::ProfileManager(std::shared_ptr<ProfileDataManager> data) : m_data(std::move(data)) {
  const auto names = profileNames();
  if (!names.empty()) selectProfileAtIndex(0);
}

std::unique_ptr<Profile> ProfileManager::defaultProfile() const {
  return std::make_unique<Profile>(m_data->defaultProfile(), m_data->defaultProfileName());
}

std::unique_ptr<Profile> ProfileManager::profileNamed(const std::string& name) const {
  auto stored = m_data->profileForKey(name);
  if (!stored) return defaultProfile();
  return std::make_unique<Profile>(stored, name);
}

bool ProfileManager::profileWithNameExists(const std::string& name) const {
  return m_data->profileForKey(name) != nullptr;
}

std::vector<std::string> ProfileManager::profileNames() const {
  auto names = m_data->sortedKeyArray();
  // With sorted names A, B, C and default B the list becomes B, A, C. Without a default the sorted
  // order stays.
  const std::string first = m_data->defaultProfileName();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != first) continue;
    names.erase(names.begin() + long(i));
    names.insert(names.begin(), first);
    break;
  }
  return names;
}

void ProfileManager::selectProfileAtIndex(size_t index) {
  const auto names = profileNames();
  // A row past the end leaves the selection and the name field as they were.
  if (index >= names.size()) return;
  m_selected = names[index];
  m_nameField = m_selected;
}

bool ProfileManager::isNewButtonEnabled() const {
  return !m_nameField.empty() && !profileWithNameExists(m_nameField);
}

bool ProfileManager::isDeleteButtonEnabled() const {
  return profileWithNameExists(m_nameField) && m_nameField != m_data->defaultProfileName();
}

void ProfileManager::addProfile() {
  auto current = m_data->profileForKey(m_selected);
  if (!current || !isNewButtonEnabled()) return;
  // The copy must be deep: a shared "Encodings" array would let a toggle in the new profile change
  // the old one too.
  auto copy = PlistDeepCopier::deepMutableCopyOfDictionary(current);
  // The source may be the default profile, and a second "IsDefault" would break the rule that one
  // profile carries it.
  copy->removeObjectForKey(*NSString::from("IsDefault"));
  const std::string name = m_nameField;
  m_data->setProfile(copy, name);
  m_data->save();
  m_selected = name;
  ProfilesChanged();
}

void ProfileManager::deleteProfile() {
  if (m_selected.empty() || m_selected == m_data->defaultProfileName()) return;
  m_data->removeProfileForKey(m_selected);
  m_data->save();
  ProfilesChanged();
  // The removed name is still selected here; row 0 is the default profile, which this method
  // refuses to delete.
  selectProfileAtIndex(0);
}

std::shared_ptr<NSMutableArray> ProfileManager::SelectedEncodings() const {
  auto profile = m_data->profileForKey(m_selected);
  // This is the stored array itself, not a copy, which is why callers can edit it and then just
  // save.
  return profile ? ns_cast<NSMutableArray>(profile->objectForKey("Encodings")) : nullptr;
}

void ProfileManager::toggleEncodingEnabled(size_t row) {
  auto encodings = SelectedEncodings();
  if (!encodings || row >= encodings->count()) return;
  auto entry = ns_cast<NSMutableDictionary>(encodings->objectAtIndex(row));
  if (!entry) return;
  entry->setObject(NSNumber::numberWithBool(!BoolIn(*entry, "Enabled")), NSString::from("Enabled"));
  m_data->save();
}

bool ProfileManager::acceptsEncodingDrop(size_t row, size_t dropRow) const {
  auto encodings = SelectedEncodings();
  if (!encodings || row >= encodings->count() || dropRow > encodings->count()) return false;
  // Dropping a row above itself or above its successor would leave the order unchanged.
  return dropRow != row && dropRow != row + 1;
}

bool ProfileManager::moveEncoding(size_t row, size_t dropRow) {
  if (!acceptsEncodingDrop(row, dropRow)) return false;
  auto encodings = SelectedEncodings();
  const Id entry = encodings->objectAtIndex(row);
  // Inserting first shifts the old entry when the target lies above it. In A B C D, row 3 to 1
  // gives A D B C D, so index 4 goes; row 0 to 3 gives A B C A D, so index 0 goes.
  encodings->insertObject(entry, dropRow);
  encodings->removeObjectAtIndex(dropRow < row ? row + 1 : row);
  m_data->save();
  return true;
}

std::vector<int> ProfileManager::encodingOrder() const {
  std::vector<int> order;
  if (auto encodings = SelectedEncodings())
    for (const auto& item : encodings->items())
      if (auto entry = ns_cast<NSDictionary>(item)) order.push_back(int(IntegerIn(*entry, "ID")));
  return order;
}

void ProfileManager::ProfilesChanged() {
  NSNotificationCenter::defaultCenter().postNotification("ProfileAddedOrDeleted", weak_from_this().lock());
}

}  // namespace vncviewer
