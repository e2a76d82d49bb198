#pragma once
// The "MultiWhiteBoard" component: IWMultiWhiteBoard over the core. Checks the user
// interface's arguments, opens boards on the caller's thread and posts every other
// change to the core's dispatcher thread.
//
// Threads: the user interface's thread (one at a time).
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <string>

#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"

class IComponentFactory;
class IMemoryAllocator;

namespace multiwhiteboard {

class MultiWBContainer;

class IMultiWhiteBoardImp final : public FRAMEWORKSDK::CFrameUnknown, public IWMultiWhiteBoard {
 public:
  IMultiWhiteBoardImp(IUnknown* outer, IComponentFactory* factory);
  ~IMultiWhiteBoardImp() override;

  // Nothing without a result pointer; E_FAIL without the framework.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Initialize(ISessionManager2* sessionManager, IFileManager* fileManager) override;
  HRESULT Create(int32_t mode, const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                 const char* addrLink, const wchar_t* userDataPath, IMultiWhiteBoardNotify* notify) override;
  HRESULT Destroy() override;
  HRESULT SetAccessMode(uint32_t mask, uint32_t how = 0) override;
  HRESULT SetParentGuid(const GUID* guid) override;
  const char* GetFileFilter(uint32_t flags) override;
  HRESULT SetWBFolder(const wchar_t* folder) override;
  HRESULT SetDefaultConvertDocOutType(int32_t type) override;
  HRESULT SetDefaultDownloadPageCount(uint32_t count) override;
  uint32_t GetCount() override;
  HRESULT Clear() override;
  HRESULT Close(uint32_t boardId) override;
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* filePath, const uint32_t* size,
                uint32_t length) override;
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM* item) override;
  HRESULT UploadDocument(uint32_t boardId, bool saveInServer) override;
  HRESULT SetBkColorIndex(uint32_t boardId, int32_t index) override;
  HRESULT SetCurPage(uint32_t boardId, int32_t page) override;
  HRESULT SetCurZoom(uint32_t boardId, int32_t zoom) override;
  HRESULT SetRotateAngle(uint32_t boardId, int32_t direction) override;
  HRESULT SetScroll(uint32_t boardId, const WBPoint* point) override;
  HRESULT SetActive(uint32_t boardId, bool active) override;
  HRESULT SetIndicator(uint32_t boardId, WBPoint point) override;
  HRESULT AddObject(uint32_t boardId, int32_t page, WBGraphicsObj* object) override;
  HRESULT ModifyObject(uint32_t boardId, int32_t page, WBGraphicsObj* object) override;
  HRESULT DelObject(uint32_t boardId, int32_t page, uint32_t objectId) override;

  // The core, for tests; null before Initialize.
  MultiWBContainer* Core() { return m_core.get(); }

 private:
  HRESULT PostBoard(const char* what, uint32_t code, uint32_t boardId, uint64_t value);

  IComponentFactory* m_factory;  // the framework; outlives its components
  ISessionManager2* m_sessions = nullptr;  // a reference held
  IFileManager* m_files = nullptr;  // a reference held
  IMemoryAllocator* m_allocator = nullptr;  // a reference held
  std::unique_ptr<MultiWBContainer> m_core;
  // Filter texts handed out, kept as long as the component.
  // Any user-interface thread may ask for a filter text.
  std::mutex m_filtersLock;
  std::map<uint32_t, std::string> m_filters;
};

}  // namespace multiwhiteboard
