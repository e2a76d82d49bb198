#pragma once
// The bookkeeping of a room's simultaneous interpretation that every client keeps alike:
// the interpreters by user id (a user already held keeps the first record), the
// languages they use in order of first appearance (one entry per code, the first
// description kept), and the audio table of participants whose audio is open, each with
// a pause flag. The clients' engines wrap it with their own records, which Traits
// names: Info (an interpreter), Language, Text, and Source, Destination, Code and
// Description to reach their fields.
//
// Threads: the interpreter and language tables are read and written on the one thread
// that receives the room's messages. The audio table is guarded by m_audioLock, since
// the audio path reads it on its own threads; it is handed out only as a copy.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/WLock.h"

struct TranslateAudioInfo {
  uint32_t user_id = 0;
  uint8_t is_translate_user = 0;
  uint8_t audio_channel = 0;  // the audio media id
  uint8_t pause = 0;
};

using TranslateAudioMap = std::unordered_map<uint32_t, TranslateAudioInfo>;

template <typename Traits>
class TranslateTables {
 public:
  using Info = typename Traits::Info;
  using Language = typename Traits::Language;
  using Text = typename Traits::Text;
  using InfoMap = std::unordered_map<uint32_t, Info>;

  TranslateTables() {
    m_infoMap.max_load_factor(1.0f);
    m_languageIndex.max_load_factor(1.0f);
    m_audioMap.max_load_factor(1.0f);
  }
  TranslateTables(const TranslateTables&) = delete;
  TranslateTables& operator=(const TranslateTables&) = delete;

  void Clear() {
    m_infoMap.clear();
    {
      WBASELIB::WAutoLock hold(&m_audioLock);
      m_audioMap.clear();
    }
    m_languageIndex.clear();
    m_languageList.clear();
  }

  // A user already held keeps the record it has.
  void AddInterpreter(uint32_t userId, const Info& info) { m_infoMap.emplace(userId, info); }
  // Registers the source and then the destination language of every interpreter held.
  void RegisterLanguages() {
    for (const auto& entry : m_infoMap) {
      RegisterLanguage(Traits::Source(entry.second));
      RegisterLanguage(Traits::Destination(entry.second));
    }
  }

  const InfoMap& Interpreters() const { return m_infoMap; }
  const std::vector<Language>& Languages() const { return m_languageList; }
  bool IsInterpreter(uint32_t userId) const { return m_infoMap.count(userId) != 0; }
  const Info* FindInterpreter(uint32_t userId) const {
    const auto found = m_infoMap.find(userId);
    return found == m_infoMap.end() ? nullptr : &found->second;
  }

  // From a participant's audio state: 0 removes the entry, 2 adds one that starts paused
  // (an entry already there stays as it is), others change nothing. Answers whether the
  // participant interprets.
  bool UpdateAudio(uint32_t userId, uint8_t audioState, uint8_t audioId) {
    const bool interpreter = IsInterpreter(userId);
    if (audioState == 0)
      RemoveAudio(userId);
    else if (audioState == 2)
      AddAudio({userId, uint8_t(interpreter ? 1 : 0), audioId, 1});
    return interpreter;
  }
  TranslateAudioMap CopyAudioMap() {
    WBASELIB::WAutoLock hold(&m_audioLock);
    return m_audioMap;
  }
  bool HasInterpreterAudio() {
    WBASELIB::WAutoLock hold(&m_audioLock);
    for (const auto& entry : m_audioMap)
      if (entry.second.is_translate_user) return true;
    return false;
  }
  // A user who has an entry keeps it.
  void AddAudio(const TranslateAudioInfo& info) {
    WBASELIB::WAutoLock hold(&m_audioLock);
    m_audioMap.emplace(info.user_id, info);
  }
  void RemoveAudio(uint32_t userId) {
    WBASELIB::WAutoLock hold(&m_audioLock);
    m_audioMap.erase(userId);
  }
  void SetAudioPause(uint32_t userId, uint8_t pause) {
    WBASELIB::WAutoLock hold(&m_audioLock);
    const auto found = m_audioMap.find(userId);
    if (found != m_audioMap.end()) found->second.pause = pause;
  }

 private:
  void RegisterLanguage(const Language& language) {
    if (m_languageIndex.emplace(Traits::Code(language), Traits::Description(language)).second)
      m_languageList.push_back(language);
  }

  InfoMap m_infoMap;
  std::vector<Language> m_languageList;
  std::unordered_map<Text, Text> m_languageIndex;  // code -> description
  WBASELIB::WLock m_audioLock;
  TranslateAudioMap m_audioMap;  // guarded by m_audioLock
};
