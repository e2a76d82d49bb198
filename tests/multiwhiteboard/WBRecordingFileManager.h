#pragma once
// A board file manager that writes down every call, answers what the test sets, and
// keeps nothing: boards see registrations succeed (or fail) and transfers never run.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWBFileManager.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace wbtest {

class WBRecordingFileManager final : public multiwhiteboard::IMultiWBFileManager {
 public:
  std::vector<std::string> calls;
  bool answer = true;  // what registrations and sends answer

  bool AddLocalMainFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, uint16_t convertParam,
                        const char* displayName, const char* folder, const char* fileName, const char* extension,
                        uint32_t width, uint32_t height) override {
    return Note("AddLocalMainFile", boardId, G(guid), int(removeFolder), convertParam, displayName, folder, fileName,
                extension, width, height);
  }
  bool AddLocalFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, const char* folder,
                    const char* fileName) override {
    return Note("AddLocalFile", boardId, G(guid), int(removeFolder), folder, fileName);
  }
  bool AddRemoteFile(uint32_t boardId, const GUID& guid, bool mainFile, bool multiPage, const char* link,
                     uint16_t appId, uint32_t checkCode) override {
    return Note("AddRemoteFile", boardId, G(guid), mainFile, multiPage, link, appId, checkCode);
  }
  void SetShownBoard(uint32_t) override {}
  bool TransferSubFile(const GUID& guid, uint32_t firstIndex) override {
    Note("TransferSubFile", G(guid), firstIndex);
    return true;
  }
  bool SendFile(const GUID& guid, bool saveInServer) override { return Note("SendFile", G(guid), saveInServer); }
  void RemoveFile(const GUID& guid) override { Note("RemoveFile", G(guid)); }
  void RemoveWBFiles(uint32_t boardId) override { Note("RemoveWBFiles", boardId); }
  void GetWBFiles(uint32_t boardId, std::vector<multiwhiteboard::WBFileRecord>* out) override {
    Note("GetWBFiles", boardId);
    out->clear();
  }
  std::unique_ptr<uint8_t[]> LoadStream(const GUID& guid, const char* name, uint32_t position, uint32_t length,
                                        uint32_t* size) override {
    Note("LoadStream", G(guid), name, position, length);
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  bool GetFileInfo(const GUID& guid, multiwhiteboard::WBFileRecord*) override {
    Note("GetFileInfo", G(guid));
    return false;
  }
  bool GetFilePath(const GUID& guid, const char* name, char*, uint32_t) override {
    Note("GetFilePath", G(guid), name);
    return false;
  }

 private:
  static std::string G(const GUID& guid) { return multiwhiteboard::WBGuidText(guid); }
  template <class... T>
  bool Note(const char* name, T... v) {
    std::ostringstream os;
    os << name;
    ((os << ' ' << v), ...);
    calls.push_back(os.str());
    return answer;
  }
};

}  // namespace wbtest
