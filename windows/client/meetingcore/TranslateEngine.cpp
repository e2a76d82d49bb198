/*
 * Keeps the interpretation state in one set of shared tables and a completed flag, which Release
 * resets together.
 */
#include "windows/client/meetingcore/TranslateEngine.h"

#include "windows/client/base/LogStatement.h"

namespace meetingcore {

TranslateEngine::~TranslateEngine() { Release(); }

void TranslateEngine::Release() {
  KQ_LOG("%s()", "meetingcore::TranslateEngine::Release");
  m_tables.Clear();
  m_completed = 0;
}

bool TranslateEngine::SetTranslateMap(const std::map<uint32_t, TranslateInfo>& interpreters, bool completed) {
  for (const auto& [userId, info] : interpreters) m_tables.AddInterpreter(userId, info);
  m_completed = completed ? 1 : 0;
  // Runs after the loop so that the languages of the interpreters just added are listed too.
  // Nothing is cleared first, so repeated calls accumulate.
  m_tables.RegisterLanguages();
  return true;
}

int TranslateEngine::UpdateAudioWithRoomUserInfo(const RoomUserInfo& user) {
  return m_tables.UpdateAudio(user.dwUserID, user.audioChannel.bState, user.audioChannel.bID) ? 1 : 0;
}

}  // namespace meetingcore
