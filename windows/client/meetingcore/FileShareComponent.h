#pragma once
// One meeting's room file manager ("FileManager2"), document converter and whiteboard
// ("MultiWhiteBoard" with "MultiWBGraphicsHelper"): logs them in with the room's server
// entries, mirrors every file-list event into the data container's room file table and
// passes it on to its observers. A switched meeting borrows its source meeting's file
// manager instead of logging in again, and never logs it out; it holds a reference of
// its own, as the source meeting may be destroyed first.
//
// Threads: the operations on the meeting pump's thread; the file-list events on the
// thread the file manager calls back on (the main thread). The observer list has its
// own lock.
#include <cstdint>
#include <string>

#include "base/NotifyList.h"
#include "filetransfer/IFileManager.h"

class IComponentFactory;
class IFileManager;
class IRemoteFileConvert;
class IWMultiWhiteBoard;
class IMultiWBGraphicsHelper;

namespace multiwhiteboard {
class IMultiWhiteBoardNotify;
}

namespace commonutil {
class AppMsgPump;
}

namespace meetingcore {

class MeetingDataContainer;

// The records and ids are the file manager's: observers must not keep pointers to them.
class IFileShareComponentNotify {
 public:
  virtual ~IFileShareComponentNotify() = default;
  virtual void OnLoginResult(uint32_t result) = 0;
  virtual void OnAddFile(const WFILELISTITEM* file) = 0;
  virtual void OnDelFile(const GUID& guid) = 0;
  virtual void OnAddDir(const WFILELISTITEM* dir) = 0;
  virtual void OnDelDir(const GUID& guid) = 0;
  virtual void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) = 0;
  virtual void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) = 0;
};

class IFileShareComponent {
 public:
  virtual ~IFileShareComponent() = default;
  virtual IWMultiWhiteBoard* GetWhiteBoard() = 0;
  virtual IMultiWBGraphicsHelper* GetWBGraphicsHelper() = 0;
  virtual void AddFileShareComponentNotify(IFileShareComponentNotify* observer) = 0;
  virtual void RemoveFileShareComponentNotify(IFileShareComponentNotify* observer) = 0;
  virtual void ClearFileShareComponentNotify() = 0;
  virtual bool LoginFileServer(const std::wstring& dataFolder) = 0;
  virtual void LogoutFileServer() = 0;
  virtual bool LoginWBServer(const std::wstring& workFolder, multiwhiteboard::IMultiWhiteBoardNotify* notify) = 0;
  virtual void LogoutWBServer() = 0;
  virtual HRESULT InitRemoteFileConvertComponent() = 0;
  virtual HRESULT ReName(const GUID* guid, const wchar_t* name) = 0;
  virtual HRESULT DelFile(const GUID* guid) = 0;
  virtual HRESULT DelDir(const GUID* guid) = 0;
  virtual HRESULT AddDir(const GUID* guid, const GUID* parent, const wchar_t* name) = 0;
};

class FileShareComponent final : public IFileShareComponent, public IFileListNotify {
 public:
  FileShareComponent() = default;
  ~FileShareComponent() override;
  FileShareComponent(const FileShareComponent&) = delete;
  FileShareComponent& operator=(const FileShareComponent&) = delete;

  int Init(IComponentFactory* factory, MeetingDataContainer* container, commonutil::AppMsgPump* pump);

  IWMultiWhiteBoard* GetWhiteBoard() override;
  IMultiWBGraphicsHelper* GetWBGraphicsHelper() override;
  void AddFileShareComponentNotify(IFileShareComponentNotify* observer) override;
  void RemoveFileShareComponentNotify(IFileShareComponentNotify* observer) override;
  void ClearFileShareComponentNotify() override;
  bool LoginFileServer(const std::wstring& dataFolder) override;
  void LogoutFileServer() override;
  bool LoginWBServer(const std::wstring& workFolder, multiwhiteboard::IMultiWhiteBoardNotify* notify) override;
  void LogoutWBServer() override;
  HRESULT InitRemoteFileConvertComponent() override;
  HRESULT ReName(const GUID* guid, const wchar_t* name) override;
  HRESULT DelFile(const GUID* guid) override;
  HRESULT DelDir(const GUID* guid) override;
  HRESULT AddDir(const GUID* guid, const GUID* parent, const wchar_t* name) override;

  void OnAddFile(const WFILELISTITEM* file) override;
  void OnDelFile(const GUID& guid) override;
  void OnAddDir(const WFILELISTITEM* dir) override;
  void OnDelDir(const GUID& guid) override;
  void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) override;
  void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) override;
  void OnLoginResult(uint32_t userId, uint8_t right, uint8_t saveInServer, uint32_t error) override;

  HRESULT InitFileComponent(const std::wstring& dataFolder);
  HRESULT InitWBComponent();
  IFileManager* GetFileManager() { return m_fileManager; }
  IRemoteFileConvert* GetRemoteFileConvert() { return m_converter; }

 private:
  void AddEntry(const WFILELISTITEM* item);
  void RemoveEntry(const GUID& guid);

  WBASELIB::NotifyList<IFileShareComponentNotify> m_observers;
  IComponentFactory* m_factory = nullptr;        // not owned
  MeetingDataContainer* m_container = nullptr;   // not owned
  commonutil::AppMsgPump* m_pump = nullptr;      // not owned
  IFileManager* m_fileManager = nullptr;         // one reference, borrowed or not
  IRemoteFileConvert* m_converter = nullptr;     // one reference
  IWMultiWhiteBoard* m_whiteBoard = nullptr;     // one reference
  IMultiWBGraphicsHelper* m_graphics = nullptr;  // one reference
  bool m_borrowed = false;  // the file manager is the switch source's
  int32_t m_loginResult = -1;  // -1 until the first login result after a login
};

}  // namespace meetingcore
