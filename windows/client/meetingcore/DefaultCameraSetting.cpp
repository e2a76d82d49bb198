#include "windows/client/meetingcore/DefaultCameraSetting.h"

#include <algorithm>

#include "windows/client/meetingcore/LocalSettings.h"

namespace meetingcore {

bool ReadDefaultCamera(ISettingsStore* store, std::wstring* id) {
  if (!store || !id) return false;
  wchar_t text[kSettingTextChars + 1] = {};
  int32_t length = kSettingTextChars;
  if (!store->GetString(kSettingDefaultCamera, text, &length) || length < 0) return false;
  id->assign(text, size_t(std::min(length, kSettingTextChars)));
  return true;
}

bool WriteDefaultCamera(ISettingsStore* store, const std::wstring& id) {
  return store && store->SetString(kSettingDefaultCamera, id.c_str());
}

}  // namespace meetingcore
