// Feeds arbitrary bodies to the file-list reply reader: nothing it hands the reader may
// run past a field (every text ends within its capacity), and no input crashes it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "filetransfer/manager/CFileMgrMsgProcessor.h"
#include "tests/filemanager/ScriptedSessions.h"

namespace {

// Taking the array by reference keeps its capacity N, so the search covers the whole field and
// stops at its end. A zero in the last slot passes; N nonzero characters trap.
template <size_t N>
void CheckText(const char (&text)[N]) {
  if (std::memchr(text, 0, N) == nullptr) __builtin_trap();
}
// Wide fields need their own search: wmemchr counts N in characters, while a byte search would
// already match the zero byte inside an ordinary wide letter.
template <size_t N>
void CheckText(const wchar_t (&text)[N]) {
  if (std::wmemchr(text, 0, N) == nullptr) __builtin_trap();
}

class CheckingReader final : public IFileMgrMsgReader {
 public:
  bool OnLoginRep(uint32_t, uint16_t, uint8_t, uint8_t) override { return true; }
  bool OnSendFileRep(const GUID&, uint16_t, uint32_t, uint16_t, const char* link) override { return Link(link); }
  bool OnAddFileRep(const GUID&, uint16_t) override { return true; }
  bool OnAddFile(const WFILELISTITEM& item) override { return Item(item); }
  bool OnDelFileRep(const GUID&, uint16_t) override { return true; }
  bool OnDelFile(const GUID&) override { return true; }
  bool OnAddDir(const WFILELISTITEM& item) override { return Item(item); }
  bool OnDelDir(const GUID&) override { return true; }
  bool OnAddDirRep(const GUID&, uint16_t) override { return true; }
  bool OnDelDirRep(const GUID&, uint16_t) override { return true; }
  bool OnRenameRep(const GUID&, const wchar_t* name, uint16_t) override {
    // The name comes as a bare pointer, so its field size has to be named here. The longest name
    // accepted is kNameChars - 1, which leaves room for the terminator.
    if (std::wcslen(name) >= WFILELISTITEM::kNameChars) __builtin_trap();
    return true;
  }
  bool OnMoveFileRep(const GUID&, const GUID&, uint16_t) override { return true; }
  bool OnConvertFile(const FileConvertInfo& info) override {
    CheckText(info.szFileExName);
    CheckText(info.szFileUrl);
    CheckText(info.szServerAddrLink);
    return true;
  }
  bool OnRecvFileRep(const GUID&, uint16_t, uint32_t, uint16_t, const char* link) override { return Link(link); }

 private:
  static bool Link(const char* link) {
    // A null link is accepted. Unlike the name check, a length equal to the limit passes, as
    // kMaxText is compared without the terminator.
    if (link && std::strlen(link) > XmlMsgPacker::kMaxText) __builtin_trap();
    return true;
  }
  static bool Item(const WFILELISTITEM& item) {
    CheckText(item.szFileDisplayName);
    CheckText(item.szFileName);
    CheckText(item.szFileExName);
    CheckText(item.szFileUrl);
    CheckText(item.szFileServerAddrLink);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for later ones. Nothing deletes these objects, so the
  // pointers given to Init stay valid for every call.
  static filemgrtest::ScriptedSessions* sessions = new filemgrtest::ScriptedSessions(1, nullptr);
  static CheckingReader* reader = new CheckingReader;
  static CFileMgrMsgProcessor* processor = [] {
    auto* p = new CFileMgrMsgProcessor;
    p->Init(sessions, reader);
    return p;
  }();
  // No result is checked: an input fails only by a trap in a callback or a crash.
  processor->ProcessMsg(data, uint32_t(size));
  return 0;
}
