#include "platform/winport/ShareMemoryStream.h"

namespace winport {

int ShareMemoryStream::Open(const wchar_t* name, uint32_t size, bool keepNames) {
  Close();
  SharedMemoryPtr block(new SharedMemory);
  block->KeepNames(keepNames);
  if (!block->SetName(name) || block->Map(size) == 0) {
    m_error = block->error();
    return 0;
  }
  m_block = std::move(block);
  return 1;
}

}  // namespace winport
