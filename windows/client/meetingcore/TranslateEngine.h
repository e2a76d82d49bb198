#pragma once
// One meeting's simultaneous interpretation: which participants interpret between which
// languages, the languages that occur, and whose audio the local user receives from
// interpreters. The data container fills it from the room's translation settings (6641)
// and hands it to the user interface modules. It sends nothing to a server.
//
// Threads: the interpreter map and the language list are written and read on the
// meeting pump's thread, where the references the getters answer are used. The audio
// map is guarded by a lock, since the audio path reads it on its own threads, and is
// handed out only as a copy.
#include <cstdint>
#include <map>
#include <vector>

#include "clientcommon/meetingcore/TranslateTables.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

// The field names of the room records for the shared tables.
struct TranslateRecordTraits {
  using Info = TranslateInfo;
  using Language = LanguageInfo;
  using Text = std::wstring;
  static const Language& Source(const Info& info) { return info.srcLanguage; }
  static const Language& Destination(const Info& info) { return info.dstLanguage; }
  static const Text& Code(const Language& language) { return language.strCode; }
  static const Text& Description(const Language& language) { return language.strDescription; }
};

using TranslateInfoMap = TranslateTables<TranslateRecordTraits>::InfoMap;

class ITranslateEngine {
 public:
  virtual ~ITranslateEngine() = default;
  // Empties every table; not completed.
  virtual void Release() = 0;
  virtual bool IsTranslateEngineCompleted() = 0;
  // Adds the interpreters not yet held (a user held keeps the first record), then lists
  // the languages of all of them. True.
  virtual bool SetTranslateMap(const std::map<uint32_t, TranslateInfo>& interpreters, bool completed) = 0;
  virtual const TranslateInfoMap& GetTranslateMap() = 0;
  // One entry per language code, in order of first appearance.
  virtual const std::vector<LanguageInfo>& GetTranslateLanguageList() = 0;
  virtual bool IsTranslateUser(uint32_t userId) = 0;
  // Null when the user does not interpret.
  virtual const TranslateInfo* GetTranslateInfo(uint32_t userId) = 0;
  virtual TranslateAudioMap GetTranslateAudioMap() = 0;
  // From the participant's first audio channel: state 0 removes the audio entry, 2 adds
  // one that starts paused (an entry already there stays). Answers whether the
  // participant interprets.
  virtual int UpdateAudioWithRoomUserInfo(const RoomUserInfo& user) = 0;
  virtual bool IsHaveTranslateUserAudio() = 0;
  // A user who has an entry keeps it.
  virtual void AddAudio(const TranslateAudioInfo& entry) = 0;
  virtual void RemoveAudio(uint32_t userId) = 0;
  virtual void ModifyAudioPauseState(uint32_t userId, uint8_t paused) = 0;
};

class TranslateEngine final : public ITranslateEngine {
 public:
  TranslateEngine() = default;
  ~TranslateEngine() override;
  TranslateEngine(const TranslateEngine&) = delete;
  TranslateEngine& operator=(const TranslateEngine&) = delete;

  void Release() override;
  bool IsTranslateEngineCompleted() override { return m_completed != 0; }
  bool SetTranslateMap(const std::map<uint32_t, TranslateInfo>& interpreters, bool completed) override;
  const TranslateInfoMap& GetTranslateMap() override { return m_tables.Interpreters(); }
  const std::vector<LanguageInfo>& GetTranslateLanguageList() override { return m_tables.Languages(); }
  bool IsTranslateUser(uint32_t userId) override { return m_tables.IsInterpreter(userId); }
  const TranslateInfo* GetTranslateInfo(uint32_t userId) override { return m_tables.FindInterpreter(userId); }
  TranslateAudioMap GetTranslateAudioMap() override { return m_tables.CopyAudioMap(); }
  int UpdateAudioWithRoomUserInfo(const RoomUserInfo& user) override;
  bool IsHaveTranslateUserAudio() override { return m_tables.HasInterpreterAudio(); }
  void AddAudio(const TranslateAudioInfo& entry) override { m_tables.AddAudio(entry); }
  void RemoveAudio(uint32_t userId) override { m_tables.RemoveAudio(userId); }
  void ModifyAudioPauseState(uint32_t userId, uint8_t paused) override { m_tables.SetAudioPause(userId, paused); }

 private:
  TranslateTables<TranslateRecordTraits> m_tables;
  uint8_t m_completed = 0;
};

}  // namespace meetingcore
