#pragma once
// The room's simultaneous interpretation: the interpreters the room announced (6641),
// the languages they use, and the audio table of participants whose audio is open
// with a pause flag each. The data container creates it on the first announcement and
// owns it.
//
// Threads: the interpreter table, the language table and the list are read and written
// on the main thread only. The audio table is guarded by the tables' lock, since the
// audio path reads it while the main thread changes it; GetTranslateAudioMap hands out
// a copy taken under the lock.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/TranslateTables.h"

struct TranslateLanguage {
  std::string lan_code;
  std::string lan_desc;
};

struct TranslateInfo {
  uint32_t user_id = 0;
  TranslateLanguage src_lan;  // what the interpreter listens to
  TranslateLanguage dst_lan;  // what the interpreter speaks
};

// The field names of these records for the shared tables.
struct TranslateRecordTraits {
  using Info = TranslateInfo;
  using Language = TranslateLanguage;
  using Text = std::string;
  static const Language& Source(const Info& info) { return info.src_lan; }
  static const Language& Destination(const Info& info) { return info.dst_lan; }
  static const Text& Code(const Language& language) { return language.lan_code; }
  static const Text& Description(const Language& language) { return language.lan_desc; }
};

using TranslateInfoMap = TranslateTables<TranslateRecordTraits>::InfoMap;

class ITranslateEngine {
 public:
  virtual ~ITranslateEngine() = default;
  virtual void Clear() = 0;
  virtual bool IsCompleted() = 0;
  // Merges an announcement: a user already held keeps its first record.
  virtual bool SetTranslateMap(const std::vector<TranslateInfo>& interpreters, bool completed) = 0;
  virtual const TranslateInfoMap& GetTranslateMap() = 0;
  // One entry per language code, in order of first appearance.
  virtual const std::vector<TranslateLanguage>& GetLanguageList() = 0;
  virtual bool IsTranslateUser(uint32_t userId) = 0;
  // Null when the user is no interpreter.
  virtual const TranslateInfo* GetTranslateInfo(uint32_t userId) = 0;
  virtual TranslateAudioMap GetTranslateAudioMap() = 0;
  // From the participant's audio channel: state 0 removes its entry, 2 adds a paused one.
  virtual void UpdateTranslateAudio(const RoomUserInfo& user) = 0;
  virtual bool IsHaveTranslateUserAudio() = 0;
  // A user who has an entry keeps it.
  virtual void AddTranslateAudio(const TranslateAudioInfo& info) = 0;
  virtual void RemoveTranslateAudio(uint32_t userId) = 0;
  virtual void SetTranslateAudioPause(uint32_t userId, uint8_t pause) = 0;
};

class TranslateEngine final : public ITranslateEngine {
 public:
  TranslateEngine() = default;
  ~TranslateEngine() override;
  TranslateEngine(const TranslateEngine&) = delete;
  TranslateEngine& operator=(const TranslateEngine&) = delete;

  void Clear() override;
  bool IsCompleted() override { return m_completed != 0; }
  bool SetTranslateMap(const std::vector<TranslateInfo>& interpreters, bool completed) override;
  const TranslateInfoMap& GetTranslateMap() override { return m_tables.Interpreters(); }
  const std::vector<TranslateLanguage>& GetLanguageList() override { return m_tables.Languages(); }
  bool IsTranslateUser(uint32_t userId) override;
  const TranslateInfo* GetTranslateInfo(uint32_t userId) override;
  TranslateAudioMap GetTranslateAudioMap() override;
  void UpdateTranslateAudio(const RoomUserInfo& user) override;
  bool IsHaveTranslateUserAudio() override;
  void AddTranslateAudio(const TranslateAudioInfo& info) override;
  void RemoveTranslateAudio(uint32_t userId) override;
  void SetTranslateAudioPause(uint32_t userId, uint8_t pause) override;

 private:
  TranslateTables<TranslateRecordTraits> m_tables;
  uint8_t m_completed = 0;
};
