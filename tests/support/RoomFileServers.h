#pragma once
// The room's file servers for a test: the transfer fixture keeping uploads in a folder,
// and the file list whose script sends its clients to that transfer server.
#include <cstdint>
#include <memory>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/TestFramework.h"

namespace testsupport {

// Both listening on loopback, on `framework`'s sessions; false when either does not.
// `script`, when given, is the list's script with the transfer server's application and
// address filled in.
inline bool StartRoomFileServers(IUnknown* framework, uint16_t transferApp, uint16_t listApp, const std::string& uploadFolder,
                                 std::unique_ptr<FakeTransferServer>* transfer,
                                 std::unique_ptr<FakeFileListServer>* list, FileListScript* script = nullptr) {
  *transfer = std::make_unique<FakeTransferServer>(framework, transferApp, SESSION_SECURITY_NONE);
  if ((*transfer)->Listen() == 0) return false;
  (*transfer)->SetUploadFolder(uploadFolder);
  *list = std::make_unique<FakeFileListServer>(framework, listApp);
  if ((*list)->Listen() == 0) return false;
  FileListScript own;
  FileListScript& used = script != nullptr ? *script : own;
  used.transferAppId = transferApp;
  used.transferLink = (*transfer)->AddrLink();
  (*list)->SetScript(used);
  return true;
}

// The same on the tests' framework.
inline bool StartRoomFileServers(uint16_t transferApp, uint16_t listApp, const std::string& uploadFolder,
                                 std::unique_ptr<FakeTransferServer>* transfer,
                                 std::unique_ptr<FakeFileListServer>* list, FileListScript* script = nullptr) {
  return StartRoomFileServers(Framework(), transferApp, listApp, uploadFolder, transfer, list, script);
}

}  // namespace testsupport
