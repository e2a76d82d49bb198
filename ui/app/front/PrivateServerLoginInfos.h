#pragma once
// The login window's last private servers and accounts, most recent last, at most five
// of each, kept in the user defaults as lists of archives ("ServerLoginInfos",
// "AccountLoginInfos"). An account's archive holds its user name only; a password the
// user asked to remember goes to the secret store under the service
// kAccountSecretService, and reading an account fills it from there.
// Threads: main thread only; it takes no lock.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"
#include "ui/app/front/LoginRecords.h"

class PrivateServerLoginInfos final {
 public:
  static constexpr const char* kAccountSecretService = "Corvalink account";
  static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

  static PrivateServerLoginInfos& sharedInstance();
  // Drops the process's store; the next sharedInstance reads the defaults again (tests).
  static void resetSharedInstance();

  void savePrivateServerWithAddress(const std::string& address, const std::string& port);
  void addNewPrivateServerInfoWithAddress(const std::string& address, const std::string& port);
  bool isContainerObjWithAddress(const std::string& address) const;
  // Takes the entry out of the list.
  std::shared_ptr<PrivateServerObj> objectAtAddress(const std::string& address);
  int64_t indexAtAddress(const std::string& address) const;
  // An index outside the list changes nothing.
  void deletePrivateServerAtIndex(uint64_t index);

  void saveAccountInfoWithName(const std::string& userName, const std::string& password);
  void addNewAccountInfoWithName(const std::string& userName, const std::string& password);
  bool isContainerObjWithKey(const std::string& userName) const;
  std::shared_ptr<AccountInfoObj> objectAtKey(const std::string& userName);
  int64_t indexAtObjectKey(const std::string& userName) const;
  std::shared_ptr<AccountInfoObj> accountWithKey(const std::string& userName) const;
  void deleteAccountWithUserName(const std::string& userName);
  void deleteAllAccount();

  const std::shared_ptr<NSMutableArray>& serverInfos() const { return m_serverInfos; }
  const std::shared_ptr<NSMutableArray>& accountInfos() const { return m_accountInfos; }
  // An element of accountInfos unarchived, its password read from the secret store.
  static std::shared_ptr<AccountInfoObj> unarchiveAccount(const Id& element);
  // An element of serverInfos unarchived; nil when it is not a server's archive.
  static std::shared_ptr<PrivateServerObj> unarchiveServer(const Id& element);

 private:
  PrivateServerLoginInfos();
  void writeServers();
  void writeAccounts();

  std::shared_ptr<NSMutableArray> m_serverInfos;   // archives of PrivateServerObj
  std::shared_ptr<NSMutableArray> m_accountInfos;  // archives of AccountInfoObj
};
