#pragma once
// The "RemoteFileConvert" component: uploads a local document through the room file
// manager (StartSendFile3, which asks the server to convert it) and turns the transfer's
// events, posted to its own dispatcher thread, into upload, conversion and save states
// for the user interface. A conversion's record stays until a failure, Cancel or Destroy.
//
// Threads: Initialize, Create, Convert, Cancel and Destroy on the user interface's
// thread; events on the dispatcher thread. m_lock guards the records and the next id;
// neither the room file manager nor the notify is called with it held.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IWBMsgDispatcher.h"

class IComponentFactory;

namespace multiwhiteboard {

class MsgDispatcher;

// Output formats are at most 18 bytes ("jpg").
inline constexpr size_t kWBFormatBytes = 19;

class IRemoteFileConvertImp final : public FRAMEWORKSDK::CFrameUnknown,
                                    public IFileMangerMsgHandler,
                                    public IRemoteFileConvert {
 public:
  IRemoteFileConvertImp(IUnknown* outer, IComponentFactory* factory);
  ~IRemoteFileConvertImp() override;

  // Nothing without a result pointer; E_FAIL without the framework.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Initialize(IFileManager* fileManager) override;
  HRESULT Create(IRemoteFileConvertNotify* notify) override;
  HRESULT Destroy() override;
  uint32_t Convert(const GUID* parent, const char* path, uint8_t saveInServer, const char* outputFormat,
                   uint32_t quality) override;
  HRESULT Cancel(uint32_t convertId) override;

  void OnFileMsg(const WBDispatchMsg& msg) override;

  size_t RecordCount();

 private:
  struct Record {
    GUID fileGuid{};
    GUID parentGuid{};
    uint32_t convertId = 0;
    uint32_t state = 0;  // 1: refused before the upload
    uint32_t transferId = 0;
    std::string path;
    uint8_t saveInServer = 0;
    std::string format;
    uint32_t quality = 0;
    bool uploaded = false;  // its upload reported finished
  };

  IFileManager* Files();
  IRemoteFileConvertNotify* Notify();

  std::mutex m_lock;
  IFileManager* m_files = nullptr;  // under m_lock; a reference held
  IRemoteFileConvertNotify* m_notify = nullptr;  // under m_lock; borrowed
  uint32_t m_nextId = 1;  // under m_lock
  std::vector<Record> m_records;  // under m_lock
  std::unique_ptr<MsgDispatcher> m_dispatcher;
};

}  // namespace multiwhiteboard
