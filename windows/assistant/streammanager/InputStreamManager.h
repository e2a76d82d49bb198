#pragma once
// The five channel readers of one live-push context, for media types 1, 2, 3, 5 and 6.
// Made, started and ended by the context's thread.
#include <array>
#include <cstdint>
#include <memory>

#include "windows/assistant/streammanager/InputStream.h"

namespace streammanager {

class InputStreamManager {
 public:
  // Starts a reader for each type that has none yet; a channel that cannot be opened gets
  // no thread. Always 0.
  int32_t Init(IInputStreamOwner* owner, uint32_t port);
  // Stops and ends every reader.
  void Stop();
  ~InputStreamManager() { Stop(); }

  InputStream* Reader(size_t index) const { return m_readers[index].get(); }

 private:
  std::array<std::unique_ptr<InputStream>, 5> m_readers;
};

}  // namespace streammanager
