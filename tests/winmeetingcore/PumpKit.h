#pragma once
// The stand-in pump factory made without the framework, recording handlers, and the
// process main loop on the virtual backend.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace wincoretest {

struct Delivery {
  uint32_t type;
  uint64_t value1;
  std::thread::id thread;
};

// Records each delivery and gives the record back.
class RecordingHandler : public commonutil::IMsgHandler {
 public:
  bool HandleProcess(commonutil::Message* message) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_seen.push_back({message->type, message->value1, std::this_thread::get_id()});
    }
    commonutil::ReleaseMessage(message);
    return true;
  }
  std::vector<Delivery> Seen() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_seen;
  }
  std::vector<uint64_t> Values() {
    std::vector<uint64_t> values;
    for (const Delivery& d : Seen()) values.push_back(d.value1);
    return values;
  }

 private:
  std::mutex m_mutex;
  std::vector<Delivery> m_seen;
};

class PumpKit {
 public:
  PumpKit() {
    HRESULT hr = E_FAIL;
    m_object = standins::MsgPumpFactory::CreateInstance(nullptr, nullptr, &hr);
    if (m_object) m_object->NonDelegatingQueryInterface(IID_IMsgPumpFactory, reinterpret_cast<void**>(&factory));
  }
  ~PumpKit() {
    if (factory) factory->Release();
  }
  commonutil::IMsgPump* Pump(int kind) {
    void* made = nullptr;
    return factory && factory->Create(kind, &made) ? static_cast<commonutil::IMsgPump*>(made) : nullptr;
  }
  void* Host() {
    void* made = nullptr;
    return factory && factory->Create(kMsgPumpHost, &made) ? made : nullptr;
  }
  void Destroy(void* object) { factory->Destroy(&object); }

  IMsgPumpFactory* factory = nullptr;

 private:
  FRAMEWORKSDK::INonDelegatingUnknown* m_object = nullptr;
};

// The process main loop on the virtual backend (chosen before its first use).
inline platform::MainLoop& VirtualProcessLoop() {
  EXPECT_TRUE(platform::SelectProcessMainLoop(platform::MainLoopKind::kVirtual));
  return platform::ProcessMainLoop();
}

}  // namespace wincoretest
