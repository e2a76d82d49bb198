/*
 * Keeps a table of inputs, records booking calls and passes fed frames to the sink while an input
 * is booked. Each method takes m_lock briefly for the table or call list and releases it before
 * taking an input's own lock, so the two are never held together.
 */
#include "tests/support/OutputTestContext.h"

namespace testsupport {

void OutputTestContext::SetInput(uint32_t inputHandle, uint8_t mediaType, uint16_t bookResult) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto& input = m_inputs[inputHandle];
  // An existing entry is reused, so its clock's address and its booked state survive a second
  // SetInput.
  if (!input) input = std::make_shared<TableInput>();
  input->mediaType = mediaType;
  input->bookResult = bookResult;
}

std::shared_ptr<OutputTestContext::TableInput> OutputTestContext::Find(uint32_t inputHandle) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = m_inputs.find(inputHandle);
  return found == m_inputs.end() ? nullptr : found->second;
}

uint16_t OutputTestContext::BookInput(uint32_t inputHandle) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back("book " + std::to_string(inputHandle));
  }
  // An unknown input is refused with 1. Refused bookings are in the call list too, as it is
  // written first.
  if (!input) return 1;
  if (input->bookResult != 0) return input->bookResult;
  std::lock_guard<std::mutex> deliver(input->deliver);
  input->booked = true;
  // Runs with the input's lock held: a sink calling Feed or Booked for the same input from here
  // would deadlock.
  if (m_sink != nullptr) m_sink->SetSyncTime(inputHandle, &input->clock);
  return 0;
}

void OutputTestContext::UnBookInput(uint32_t inputHandle) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back("unbook " + std::to_string(inputHandle));
  }
  if (!input) return;
  // Waits for a Feed in progress, so once this method returns no further frame of the input
  // reaches the sink.
  std::lock_guard<std::mutex> deliver(input->deliver);
  input->booked = false;
}

uint8_t OutputTestContext::GetInputMediaType(uint32_t inputHandle) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  return input ? input->mediaType : 0;
}

bool OutputTestContext::Feed(uint32_t inputHandle, const streammanager::MediaDataDesc& desc, const uint8_t* data,
                             uint32_t length) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  if (!input) return false;
  std::lock_guard<std::mutex> deliver(input->deliver);
  if (!input->booked || m_sink == nullptr) return false;
  m_sink->OnMediaData(inputHandle, desc, data, length);
  return true;
}

std::vector<std::string> OutputTestContext::Calls() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_calls;
}

bool OutputTestContext::Booked(uint32_t inputHandle) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  if (!input) return false;
  std::lock_guard<std::mutex> deliver(input->deliver);
  return input->booked;
}

CAVPlaySyncTime* OutputTestContext::Clock(uint32_t inputHandle) {
  const std::shared_ptr<TableInput> input = Find(inputHandle);
  // Stays valid as long as the context, since entries are never removed or replaced.
  return input ? &input->clock : nullptr;
}

}  // namespace testsupport
