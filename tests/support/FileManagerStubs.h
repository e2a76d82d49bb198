/*
 * Gives every operation overridden here a fixed answer without touching state or arguments, so a
 * deriving fake writes only what its tests use. Initialize, Login and Release are among the
 * methods left to that fake.
 */
#pragma once
// The list and transfer operations of IFileManager answered as failed, for the
// container's fakes of the file manager, whose tests reach only Initialize, Login and
// Logout.
#include "filetransfer/IFileManager.h"

namespace testsupport {

class FileManagerStubs : public IFileManager {
 public:
  HRESULT AddDir(const GUID*, const GUID*, const wchar_t*) override { return E_FAIL; }
  HRESULT DeleteDir(const GUID*) override { return E_FAIL; }
  HRESULT DeleteFile(const GUID*) override { return E_FAIL; }
  HRESULT Rename(const GUID*, const wchar_t*) override { return E_FAIL; }
  HRESULT MoveFile(const GUID*, const GUID*) override { return E_FAIL; }
  // The start calls return a number, not an HRESULT, so they report failure as 0; E_FAIL would
  // read as a non-zero value.
  uint32_t StartSendFile(const GUID*, const wchar_t*, const wchar_t*, const WBASE_NOTIFY*) override { return 0; }
  uint32_t StartSendFile2(const WFILELISTITEM*, const wchar_t*, const wchar_t*, const WBASE_NOTIFY*) override {
    return 0;
  }
  uint32_t StartSendFile3(const GUID*, const GUID*, const wchar_t*, const wchar_t*, uint8_t, const char*, uint16_t,
                          const WBASE_NOTIFY*) override {
    return 0;
  }
  // Output parameters stay unwritten here and in the other getters, so a caller must check the
  // result before reading them.
  HRESULT GetFileSrvInfo(uint32_t, uint32_t*, uint16_t*, char*, uint32_t) override { return E_FAIL; }
  HRESULT GetConvertInfo(uint32_t, FileConvertInfo*) override { return E_FAIL; }
  uint32_t StartRecvFile(const GUID*, uint32_t, uint16_t, const char*, const wchar_t*, const wchar_t*, uint8_t,
                         const WBASE_NOTIFY*) override {
    return 0;
  }
  // With a count of 0, a loop over the sub-files never gets to GetSubFileInfo.
  uint32_t GetSubFileCount(uint32_t) override { return 0; }
  HRESULT GetSubFileInfo(uint32_t, uint32_t, SubFileInfo*) override { return E_FAIL; }
  HRESULT TransferSubFile(uint32_t, uint32_t, uint32_t, uint8_t) override { return E_FAIL; }
  HRESULT ReTransferFile(uint32_t) override { return E_FAIL; }
  HRESULT PauseFile(uint32_t) override { return E_FAIL; }
  HRESULT StopFile(uint32_t) override { return E_FAIL; }
  HRESULT CancelSendFile(const GUID*) override { return E_FAIL; }
  HRESULT GetProgress(uint32_t, uint32_t*, uint32_t*) override { return E_FAIL; }
  HRESULT GetFileUrl(uint32_t, wchar_t*, uint32_t) override { return E_FAIL; }
  uint32_t GetErrorCode(uint32_t) override { return 0; }
  uint8_t EnableSaveFileInServer() override { return 0; }
  HRESULT Refresh() override { return E_FAIL; }

 protected:
  // Protected, so a stub is destroyed only as part of a deriving class, not through a
  // FileManagerStubs pointer.
  ~FileManagerStubs() = default;
};

}  // namespace testsupport
