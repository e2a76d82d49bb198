#pragma once
// CMeetingMgrDataContainer: the process-wide store of meetingMgrCfg.xml (client id and
// secret, channel coding, interface key to URL table, language table), of the request
// language and of the signed-in account.
//
// Threads: the main thread loads and switches the configuration; the request thread
// reads it for every request; the web request threads store token replies. One lock
// guards every field, so no copy tears.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

class CMeetingMgrDataContainer {
 public:
  static CMeetingMgrDataContainer& GetInstance();

  bool LoadConfig(const std::string& path);
  // Switches the client id and secret to the "public" or "private" ones; true when
  // both are non-empty afterwards.
  bool UpdateCloudType(bool publicCloud);
  std::string GetChannelCoding();
  // Empty when the key has no URL.
  std::string GetUrl(const std::string& key);
  std::pair<std::string, std::string> GetOauthKeyAndSecret();

  void SetAccount(const RespondTokenInfo& account);
  RespondTokenInfo GetAccount();
  // Empties the account and starts a new login generation. `alsoUnderLock` runs inside
  // the same hold, so what it records changes with the account, never apart from it; it
  // may take only locks that take none of their own (the token state's).
  void ClearAccount(const std::function<void()>& alsoUnderLock = {});
  // The login generation: advanced by every ClearAccount. A token reply is stored only
  // for the generation in which its request was sent, so none outlives a logout.
  uint64_t GetAccountGeneration();
  // SetAccount when the generation is still `generation`, with `alsoUnderLock` run in the
  // same hold as for ClearAccount; false (nothing stored or run) when the account was
  // cleared since.
  bool SetAccountOfGeneration(const RespondTokenInfo& account, uint64_t generation,
                              const std::function<void()>& alsoUnderLock = {});

  void SetLanguage(int32_t languageId);
  std::string GetLanguage();
  uint32_t GetRequestTimeout() const { return 30; }

  // Forgets everything (tests that load several files in one process).
  void ResetForTest();

 private:
  CMeetingMgrDataContainer() = default;

  std::mutex m_mutex;
  std::string m_configPath;                  // guarded by m_mutex
  std::string m_channelCoding;               // guarded by m_mutex
  std::map<std::string, std::string> m_urls;  // guarded by m_mutex
  std::string m_oauthKey;                    // guarded by m_mutex
  std::string m_oauthSecret;                 // guarded by m_mutex
  RespondTokenInfo m_account;                // guarded by m_mutex
  uint64_t m_accountGeneration = 0;          // guarded by m_mutex
  std::string m_language;                    // guarded by m_mutex
  std::map<int32_t, std::string> m_languages;  // guarded by m_mutex
};

}  // namespace meetingmanager
