#include "clientcommon/meetingcore/TranslateEngine.h"

TranslateEngine::TranslateEngine() {
  m_translateMap.max_load_factor(1.0f);
  m_languageMap.max_load_factor(1.0f);
  m_audioMap.max_load_factor(1.0f);
}

TranslateEngine::~TranslateEngine() { Clear(); }

void TranslateEngine::Clear() {
  m_translateMap.clear();
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_audioMap.clear();
  }
  m_languageMap.clear();
  m_languageList.clear();
  m_completed = 0;
}

bool TranslateEngine::SetTranslateMap(const std::vector<TranslateInfo>& interpreters, bool completed) {
  for (const TranslateInfo& info : interpreters) m_translateMap.emplace(info.user_id, info);
  m_completed = completed ? 1 : 0;
  for (const auto& [userId, info] : m_translateMap) {
    for (const TranslateLanguage* language : {&info.src_lan, &info.dst_lan}) {
      if (m_languageMap.emplace(language->lan_code, language->lan_desc).second) m_languageList.push_back(*language);
    }
  }
  return true;
}

bool TranslateEngine::IsTranslateUser(uint32_t userId) { return m_translateMap.count(userId) != 0; }

const TranslateInfo* TranslateEngine::GetTranslateInfo(uint32_t userId) {
  const auto found = m_translateMap.find(userId);
  return found == m_translateMap.end() ? nullptr : &found->second;
}

TranslateAudioMap TranslateEngine::GetTranslateAudioMap() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_audioMap;
}

void TranslateEngine::UpdateTranslateAudio(const RoomUserInfo& user) {
  switch (user.audioChannel.bState) {
    case 0:
      RemoveTranslateAudio(user.dwUserID);
      break;
    case 2:
      AddTranslateAudio({user.dwUserID, uint8_t(IsTranslateUser(user.dwUserID) ? 1 : 0), user.audioChannel.bID, 1});
      break;
    default:
      break;
  }
}

bool TranslateEngine::IsHaveTranslateUserAudio() {
  WBASELIB::WAutoLock hold(&m_lock);
  for (const auto& [userId, info] : m_audioMap)
    if (info.is_translate_user) return true;
  return false;
}

void TranslateEngine::AddTranslateAudio(const TranslateAudioInfo& info) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_audioMap.emplace(info.user_id, info);
}

void TranslateEngine::RemoveTranslateAudio(uint32_t userId) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_audioMap.erase(userId);
}

void TranslateEngine::SetTranslateAudioPause(uint32_t userId, uint8_t pause) {
  WBASELIB::WAutoLock hold(&m_lock);
  const auto found = m_audioMap.find(userId);
  if (found != m_audioMap.end()) found->second.pause = pause;
}
