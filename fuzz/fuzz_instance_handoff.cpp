// The single-instance guard's shared block as another process may leave it (the input
// is the whole block), and stored version texts: no read outside the block, a text read
// back is shorter than the block, and a text written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/client/shell/CorvalinkSingleton.h"
#include "windows/client/shell/KQAppDefaultData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> block(data, data + size);  // exactly the input: reads past it are caught
  const std::wstring text = CorvalinkSingleton::ReadMessage(block.data(), static_cast<uint32_t>(block.size()));
  if (size >= 4 && text.size() * 2 > size - 4) std::abort();
  std::vector<uint8_t> copy(size + 8, 0);
  if (CorvalinkSingleton::WriteMessage(copy.data(), static_cast<uint32_t>(copy.size()), text) &&
      CorvalinkSingleton::ReadMessage(copy.data(), static_cast<uint32_t>(copy.size())) != text)
    std::abort();
  std::wstring version;
  for (uint8_t byte : block) version += static_cast<wchar_t>(byte);
  for (long long field : ParseVersion(version)) {
    if (field < 0) std::abort();
  }
  return 0;
}
