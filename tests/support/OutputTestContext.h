#pragma once
// A live-push context as an output sees it, answered from a table: each input's media
// type and booking result. A booked input gets its play clock handed to the output's
// sink, as a context's input does, and frames fed for it reach the sink with that
// input's own lock held, as a channel reader delivers them.
//
// Threads: the table is set and booked on the link thread (the test's), frames come from
// any thread; m_lock guards the table, each input's lock its deliveries.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "windows/assistant/streammanager/IInputMediaSink.h"
#include "windows/assistant/streammanager/OutputContext.h"

namespace testsupport {

class OutputTestContext final : public streammanager::IOutputContext {
 public:
  explicit OutputTestContext(int32_t handle = 7) : m_handle(handle) {}

  // Where booked inputs deliver.
  void SetSink(streammanager::IInputMediaSink* sink) { m_sink = sink; }
  // An input of that media type; a non-zero bookResult refuses its booking.
  void SetInput(uint32_t inputHandle, uint8_t mediaType, uint16_t bookResult = 0);
  // Feeds a frame as the input's reader would; false when the input is not booked.
  bool Feed(uint32_t inputHandle, const streammanager::MediaDataDesc& desc, const uint8_t* data, uint32_t length);
  // "book 101", "unbook 101", in call order.
  std::vector<std::string> Calls();
  bool Booked(uint32_t inputHandle);
  CAVPlaySyncTime* Clock(uint32_t inputHandle);

  int32_t GetHandle() override { return m_handle; }
  uint16_t BookInput(uint32_t inputHandle) override;
  void UnBookInput(uint32_t inputHandle) override;
  uint8_t GetInputMediaType(uint32_t inputHandle) override;

 private:
  struct TableInput {
    uint8_t mediaType = 0;
    uint16_t bookResult = 0;
    bool booked = false;
    std::mutex deliver;  // the input's own lock
    CAVPlaySyncTime clock;
  };
  std::shared_ptr<TableInput> Find(uint32_t inputHandle);

  const int32_t m_handle;
  streammanager::IInputMediaSink* m_sink = nullptr;
  std::mutex m_lock;
  std::map<uint32_t, std::shared_ptr<TableInput>> m_inputs;  // guarded by m_lock
  std::vector<std::string> m_calls;                          // guarded by m_lock
};

}  // namespace testsupport
