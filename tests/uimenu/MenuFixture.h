/*
 * Builds a working menu environment out of process-wide singletons and takes it down again, so
 * that tests sharing one process don't see each other's state. SetUp runs in dependency order: the
 * language store comes before the texts, the adaptor's wrappers are made over the container's own
 * objects, and the role engine is in place before a test gives it roles. After that the small
 * helpers replace one aspect at a time, and a derived fixture calls this SetUp first and this
 * TearDown last.
 */
#pragma once
// What the menu and its windows read, set up per test: the defaults in a home of the
// test's own, the interface language, and the process's data container with its client
// configuration, room configuration, participants and a role-permission engine whose
// roles the test gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"

namespace menutest {

constexpr uint32_t kLocal = 7001;

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The TempHome member is constructed before SetUp runs, so the defaults opened after this
    // reset belong to the test's own home.
    NSUserDefaults::resetStandardUserDefaults();
    UiServices::setLanguageStore(&language);
    Language("en");
    adaptor = ConfDataContainerAdaptor::getInstance();
    container = CConfDataContainer::GetInstance();
    adaptor->config = std::make_shared<ConfConfigAdaptor>(container->GetConfConfig());
    adaptor->userMgr = UserMgrAdaptor::initWithUserMgr(container->GetUserManager());
    RolePermissionEngine::InitRolePermissionStringTable();
    // The container outlives the test, so a later test finds the engine of an earlier one and
    // keeps it. The pointer is stored after Init has succeeded.
    if (!container->m_pRolePermissionEngine) {
      auto* engine = new RolePermissionEngine;  // the container frees it
      ASSERT_TRUE(engine->Init(container));
      container->m_pRolePermissionEngine = engine;
    }
    container->m_userMgr.Clear();
    container->m_userMgr.SetLocalUserID(kLocal);
    LocalUser(0);
    Client(1, "3.16.2");
    Room(0);
  }
  void TearDown() override {
    // Work still queued runs here, while the adaptor's wrappers and the language store exist.
    NSRunLoop::runUntilIdle();
    container->m_userMgr.Clear();
    RolePermissionManager::shared().resetAdaptor();
    adaptor->config.reset();
    adaptor->userMgr.reset();
    // The store is a member of this fixture, so its address must not stay registered once the
    // fixture is destroyed.
    UiServices::setLanguageStore(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  void Language(const std::string& code) {
    // Sets both the store's code and the string tables, but posts nothing: windows already open
    // are not told.
    language.code = code;
    KQCommonString::instance().onLanguage(code);
  }
  // Switches the language as the settings do: the tables, then the notification.
  void SwitchLanguage(const std::string& code) {
    Language(code);
    NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
    NSRunLoop::runUntilIdle();
  }
  static std::string Text(const std::string& key) {
    auto text = KQCommonString::getCommonStringByKey(key);
    return text ? text->utf8() : key;
  }
  // privateNetworkLogin: 0 or 2 public, 1 private.
  static void LoginKind(long kind) { NSUserDefaults::standardUserDefaults().setInteger(kind, "privateNetworkLogin"); }
  void LocalUser(uint8_t right, const std::string& role = "me") {
    RoomUserInfo user;
    user.dwUserID = kLocal;
    user.bUserRight = right;
    user.strRole = role;
    // Right after SetUp's Clear there is no entry to modify, so the user is added; later calls
    // replace that entry.
    if (!container->m_userMgr.ModifyUser(kLocal, user)) container->m_userMgr.AddUser(user);
  }
  void Client(int32_t edition, const std::string& version) {
    ClientConfig client;
    // Read first and written back whole, so the other client settings survive.
    container->GetConfConfig()->GetClientConfig(&client);
    client.nEdition = edition;
    client.strClientVersion = version;
    container->GetConfConfig()->SetClientConfig(client);
  }
  void Room(uint32_t videoBroadcastCount) {
    RoomConfig room;
    room.dwVideoBrdCount = videoBroadcastCount;
    container->SetRoomConfig(room);
  }
  // The local role holds exactly these permissions.
  void Roles(const std::vector<std::string>& held) {
    // The name matches LocalUser's default role; a user given another role does not get this list.
    RoleInfo me{"me", {}};
    for (const auto& name : held) me.permissions.insert(name);
    container->m_pRolePermissionEngine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{me}),
                                                            std::make_shared<RolePermissionMap>());
    RolePermissionManager::shared().resetAdaptor();
  }

  testsupport::TempHome home;
  testsupport::FakeLanguageStore language;
  ConfDataContainerAdaptor* adaptor = nullptr;
  CConfDataContainer* container = nullptr;
};

}  // namespace menutest
