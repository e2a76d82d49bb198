#pragma once
// The real "FileManager2" logged in to the room's file servers of a test, for the tests
// of what stands in front of it: the file-list fixture and the transfer fixture on
// loopback, the manager and its "FileMP2" made from their modules (the test framework
// starts the meeting modules, not these). A fixture derives from it beside its test base.
//
// Threads: the test's main thread, the login's result arriving through the main loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filetransfer/FileMPModule.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "platform/main_loop.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TestFramework.h"

namespace testsupport {

// The test framework's factory, with "FileManager2" and "FileMP2" made from their modules.
class FileModulesFactory final : public IComponentFactory {
 public:
  FileModulesFactory() {
    m_fileMP.size = kComponentModuleTableSize;
    m_manager.size = kComponentModuleTableSize;
    filetransfer::FileMPFillModuleTable(&m_fileMP);
    filemanager::FileManagerFillModuleTable(&m_manager);
  }
  HRESULT QueryInterface(REFIID iid, void** out) override { return Framework()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (clsid == CLSID_FileManager2) return m_manager.CreateInstance(clsid, iid, outer, this, out);
    if (clsid == CLSID_FileMP2) return m_fileMP.CreateInstance(clsid, iid, outer, Framework(), out);
    return Framework()->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return Framework()->EnumComponents(category, callback, user);
  }

 private:
  ModuleFunctionTable m_fileMP{};
  ModuleFunctionTable m_manager{};
};

// The file list's login results, in turn; its other events are not kept.
class FileListLoginResults final : public IFileListNotify {
 public:
  void OnAddFile(const WFILELISTITEM*) override {}
  void OnDelFile(const GUID&) override {}
  void OnAddDir(const WFILELISTITEM*) override {}
  void OnDelDir(const GUID&) override {}
  void OnRenameRep(const GUID&, const wchar_t*, int32_t) override {}
  void OnMoveFileRep(const GUID&, const GUID&, int32_t) override {}
  void OnLoginResult(uint32_t, uint8_t, uint8_t, uint32_t error) override { errors.push_back(error); }
  std::vector<uint32_t> errors;
};

class FileManagerLogin {
 protected:
  // Starts both servers (uploads kept in folder/server), makes the manager with its
  // temporary folder folder/tmp/ and logs it in to the list as alice, until the list
  // accepted the login.
  void LogIn(uint16_t transferApp, uint16_t listApp, const std::string& folder) {
    std::filesystem::create_directories(folder + "/server");
    ASSERT_TRUE(StartRoomFileServers(transferApp, listApp, folder + "/server", &transfer, &list));
    ASSERT_EQ(factory.CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr, reinterpret_cast<void**>(&files)),
              S_OK);
    const std::string tmp = folder + "/tmp/";
    const std::wstring temp(tmp.begin(), tmp.end());
    ASSERT_EQ(files->Initialize(ClientManager(), temp.c_str(), temp.c_str()), S_OK);
    ASSERT_EQ(files->Login(listApp, list->AddrLink().c_str(), "room-node", 31, 500, 3, "user-node", L"alice", "u", "r",
                           "t", &loginResults),
              S_OK);
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return !loginResults.errors.empty(); }, 30000));
    ASSERT_EQ(loginResults.errors.back(), 0u);
  }
  // The manager released, what it posted run, then the servers stopped.
  void TearDownFileManager() {
    if (files) files->Release();
    platform::ProcessMainLoop().RunUntilIdle();
    list.reset();
    transfer.reset();
  }

  FileModulesFactory factory;
  std::unique_ptr<FakeTransferServer> transfer;
  std::unique_ptr<FakeFileListServer> list;
  IFileManager* files = nullptr;
  FileListLoginResults loginResults;
};

}  // namespace testsupport
