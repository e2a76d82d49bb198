#include "clientcommon/meetingcore/TranslateEngine.h"

TranslateEngine::~TranslateEngine() { Clear(); }

void TranslateEngine::Clear() {
  m_tables.Clear();
  m_completed = 0;
}

bool TranslateEngine::SetTranslateMap(const std::vector<TranslateInfo>& interpreters, bool completed) {
  for (const TranslateInfo& info : interpreters) m_tables.AddInterpreter(info.user_id, info);
  m_completed = completed ? 1 : 0;
  m_tables.RegisterLanguages();
  return true;
}

bool TranslateEngine::IsTranslateUser(uint32_t userId) { return m_tables.IsInterpreter(userId); }

const TranslateInfo* TranslateEngine::GetTranslateInfo(uint32_t userId) { return m_tables.FindInterpreter(userId); }

TranslateAudioMap TranslateEngine::GetTranslateAudioMap() { return m_tables.CopyAudioMap(); }

void TranslateEngine::UpdateTranslateAudio(const RoomUserInfo& user) {
  m_tables.UpdateAudio(user.dwUserID, user.audioChannel.bState, user.audioChannel.bID);
}

bool TranslateEngine::IsHaveTranslateUserAudio() { return m_tables.HasInterpreterAudio(); }

void TranslateEngine::AddTranslateAudio(const TranslateAudioInfo& info) { m_tables.AddAudio(info); }

void TranslateEngine::RemoveTranslateAudio(uint32_t userId) { m_tables.RemoveAudio(userId); }

void TranslateEngine::SetTranslateAudioPause(uint32_t userId, uint8_t pause) { m_tables.SetAudioPause(userId, pause); }
