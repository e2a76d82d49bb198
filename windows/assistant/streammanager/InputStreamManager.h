#pragma once
// The channel readers a live-push context reads through. The five readers (media types
// 1, 2, 3, 5 and 6) of a link port are one set per process, shared by every context of
// that port: each channel has exactly one reader, since its frames are counted off one
// semaphore and one cursor, and that reader hands every frame to each context that
// joined (ChannelReaders). A context's InputStreamManager joins the set at Init (making
// it when it is the first) and leaves it at Stop; the last to leave ends the readers.
// Made, started and ended by the stream manager's worker.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "windows/assistant/streammanager/InputStream.h"

namespace streammanager {

class ChannelReaders final : public IChannelFrameSink {
 public:
  // The set of that port, made and started when there is none.
  static std::shared_ptr<ChannelReaders> ForPort(uint32_t port);
  ~ChannelReaders();

  // From the next frame on (until Leave returns) the owner's protocol gets every frame.
  void Join(IInputStreamOwner* owner);
  void Leave(IInputStreamOwner* owner);

  InputStream* Reader(size_t index) const { return m_readers[index].get(); }
  void OnChannelFrame(size_t reader, const mediachannel::Descriptor& d, const uint8_t* data) override;

 private:
  explicit ChannelReaders(uint32_t port);

  std::array<std::unique_ptr<InputStream>, 5> m_readers;
  std::mutex m_ownersLock;
  std::vector<IInputStreamOwner*> m_owners;  // guarded by m_ownersLock
  // Each reader's own copy of the protocols of one frame, so that a frame is handed
  // over outside m_ownersLock and without allocating once warm.
  std::array<std::vector<std::shared_ptr<KQProtocol>>, 5> m_scratch;
};

class InputStreamManager {
 public:
  // Joins the readers of the port; a channel that cannot be opened has no thread. Always 0.
  int32_t Init(IInputStreamOwner* owner, uint32_t port);
  // Leaves them: once it returns, no frame reaches the owner.
  void Stop();
  ~InputStreamManager() { Stop(); }

  InputStream* Reader(size_t index) const { return m_readers ? m_readers->Reader(index) : nullptr; }

 private:
  IInputStreamOwner* m_owner = nullptr;
  std::shared_ptr<ChannelReaders> m_readers;
};

}  // namespace streammanager
