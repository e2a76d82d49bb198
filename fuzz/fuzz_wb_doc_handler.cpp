// A session packet from the whiteboard-document server, handed to a client's receiving
// half with its boards (a blank board and a document of the room's file list): a packet
// that fails its checks changes no board and asks nothing of the notify or the board
// file manager, and whatever a packet holds, the names of files kept on the boards
// stay names inside their folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "filetransfer/WFileListItem.h"
#include "multiwhiteboard/WBFilePath.h"
#include "tests/multiwhiteboard/WBTestClient.h"

namespace {

using namespace multiwhiteboard;

// A bare name: no folder, and not "." or "..".
void CheckName(const std::string& name) {
  if (!name.empty() && WBFileLeafName(name) != name) std::abort();
}

void CheckNames(const wbtest::WBTestClient& client) {
  for (const auto& [id, board] : client.boards) {
    const WB_DATA& d = board->Data();
    CheckName(d.m_file_name);
    CheckName(d.m_filext_name);
    for (const auto& page : d.m_page_vector) {
      if (page == nullptr) continue;
      if (page->m_bg != nullptr) CheckName(page->m_bg->m_file_name);
      for (const auto& obj : page->m_graphicsobj_list) {
        if (const auto* picture = dynamic_cast<const WBPictureGraphics*>(obj.get())) CheckName(picture->m_file_name);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wbtest::WBTestClient client;
  client.folder = "/w";
  // Fixed ids, so that a seed's paths find the boards on every run.
  WBContainer* blank = client.AllocWBContainer(7);
  blank->OnLocalOpenWithName("blank");
  blank->OnLocalOpen();
  WFILELISTITEM item;
  item.guidFile = GUID{0x1234ABCD, 0x0102, 0x0304, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::wcscpy(item.szFileName, L"report");
  std::wcscpy(item.szFileExName, L"PDF");
  item.wSubFileCount = 3;
  item.wFileWidth = 1024;
  item.wFileHeight = 768;
  item.dwCheckCode = 77;
  WBContainer* doc = client.AllocWBContainer(8);
  if (!doc->OnLocalOpenWithRemoteFile(item)) std::abort();
  doc->OnLocalOpen();
  client.sessions.frames.clear();

  const std::string before = client.Text();
  const size_t notified = client.notify.calls.size();
  const size_t asked = client.files.calls.size();
  if (!client.handler.OnData(data, static_cast<uint32_t>(size))) {
    if (client.Text() != before || client.notify.calls.size() != notified || client.files.calls.size() != asked ||
        !client.sessions.frames.empty()) {
      std::abort();
    }
    return 0;
  }
  CheckNames(client);
  return 0;
}
