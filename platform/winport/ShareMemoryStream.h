#pragma once
// A named block opened by name and size in one call, as the screen-record audio channel
// uses it: the mutex is the name followed by "Mutex", the mapping as SharedMemory::Map
// makes it. Owns its block; Open and Close from one thread.
#include <cstdint>
#include <string>

#include "platform/winport/SharedMemory.h"

namespace winport {

class ShareMemoryStream {
 public:
  // 1 mapped, 0 failed (error() says why). An open block is closed first.
  int Open(const wchar_t* name, uint32_t size, bool keepNames = false);
  void Close() { m_block.reset(); }

  void* GetView() const { return m_block ? m_block->GetView() : nullptr; }
  uint32_t GetSize() const { return m_block ? m_block->GetSize() : 0; }
  bool IsMapped() const { return m_block && m_block->IsMapped(); }
  const std::string& error() const { return m_error; }

 private:
  SharedMemoryPtr m_block;
  std::string m_error;
};

}  // namespace winport
