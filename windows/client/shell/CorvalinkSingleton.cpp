#include "windows/client/shell/CorvalinkSingleton.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/winport/SingleInstance.h"
#include "windows/client/base/LogStatement.h"

namespace {

std::u16string ToUtf16(const std::wstring& text) {
  std::u16string out;
  for (wchar_t w : text) {
    uint32_t c = static_cast<uint32_t>(w);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring FromUtf16(const char16_t* units, size_t count) {
  std::wstring out;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += L'\xFFFD';
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

}  // namespace

CorvalinkSingleton::CorvalinkSingleton() : m_exit([](int status) { std::exit(status); }) {}

CorvalinkSingleton::~CorvalinkSingleton() {
  if (m_worker.joinable()) {
    m_stopping = true;
    m_event.Post();
    m_worker.join();
  }
  m_shared.reset();
  m_message.clear();
  m_secondInstance = nullptr;
  m_onMessage = nullptr;
}

bool CorvalinkSingleton::WriteMessage(void* view, uint32_t size, const std::wstring& text) {
  if (view == nullptr || size < 4) return false;
  const std::u16string units = ToUtf16(text);
  const uint64_t bytes = uint64_t(units.size()) * 2 + 2;
  auto* base = static_cast<unsigned char*>(view);
  if (4 + bytes > size) {
    const uint32_t none = 0;
    std::memcpy(base, &none, 4);
    return false;
  }
  const uint32_t length = static_cast<uint32_t>(bytes);
  std::memcpy(base, &length, 4);
  std::memcpy(base + 4, units.c_str(), length);  // the terminator included
  return true;
}

std::wstring CorvalinkSingleton::ReadMessage(const void* view, uint32_t size) {
  if (view == nullptr || size < 4) return {};
  const auto* base = static_cast<const unsigned char*>(view);
  uint32_t length = 0;
  std::memcpy(&length, base, 4);
  if (length > size - 4) length = size - 4;
  const size_t count = length / 2;
  if (count == 0) return {};
  std::vector<char16_t> units(count, 0);
  std::memcpy(units.data(), base + 4, count * 2);
  units[count - 1] = 0;
  size_t end = 0;
  while (end < count && units[end] != 0) ++end;
  return FromUtf16(units.data(), end);
}

void CorvalinkSingleton::Init(const std::wstring& name, const wchar_t* message) {
  KQ_LOGW(L"CorvalinkSingleton::Init name:%ls.\n", name.c_str());
  if (message != nullptr) m_message = message;
  std::string error;
  const winport::SingleInstance::Claim claim = winport::SingleInstance::Take(name, &error);
  if (claim == winport::SingleInstance::Claim::kFailed) {
    KQ_LOG("CorvalinkSingleton::Init cannot claim the instance (%s); running as the first instance.\n",
           error.c_str());
  }
  if (!m_event.Open(L"Singleton_" + name)) {
    KQ_LOG("CorvalinkSingleton::Init cannot open the instance event: %s.\n", m_event.error().c_str());
  }
  if (m_sharedSize != 0) {
    m_shared.reset(new winport::SharedMemory);
    const std::wstring blockName = L"SharedMemory_" + name;
    if (!m_shared->Create(blockName.c_str(), m_sharedSize)) {
      KQ_LOG("CorvalinkSingleton::Init cannot map the shared block: %s.\n", m_shared->error().c_str());
    }
  }
  if (claim == winport::SingleInstance::Claim::kOtherRuns) {
    SecondInstance();
    return;
  }
  // Signals left from an earlier life of the event would be taken for a second instance.
  // A new event has none, and draining it could swallow a second instance started just now.
  if (!m_event.Created()) m_event.Drain();
  if (m_onMessage && m_event.IsOpen()) m_worker = std::thread([this] { WaitLoop(); });
}

void CorvalinkSingleton::SecondInstance() {
  winport::SharedMemory* block = m_shared.get();
  if (block != nullptr && block->IsMapped() && block->Lock() != winport::NamedMutex::LockResult::kFailed) {
    if (!WriteMessage(block->GetView(), block->GetSize(), m_message)) {
      KQ_LOG("CorvalinkSingleton::Init message of %zu characters does not fit the block of %u bytes; not handed over.\n",
             m_message.size(), block->GetSize());
    }
    block->Unlock();
  }
  if (m_secondInstance) m_secondInstance();
  m_event.Post();
  // The exit skips this object's destructor; names this process made (the first's guard
  // was already gone) would stay behind.
  m_event.Close();
  m_shared.reset();
  KQ_LOG("CorvalinkSingleton::Init another instance runs: exit code 1314 (status %d).\n", kSecondInstanceStatus);
  m_exit(kSecondInstanceStatus);
}

void CorvalinkSingleton::WaitLoop() {
  while (m_event.Wait(-1)) {
    if (m_stopping) return;
    Receive();
  }
}

void CorvalinkSingleton::Receive() {
  std::wstring text;
  winport::SharedMemory* block = m_shared.get();
  if (block != nullptr && block->IsMapped() && block->Lock() != winport::NamedMutex::LockResult::kFailed) {
    text = ReadMessage(block->GetView(), block->GetSize());
    block->Unlock();
  }
  if (m_onMessage) m_onMessage(text);
}
