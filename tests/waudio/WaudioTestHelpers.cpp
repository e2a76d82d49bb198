/*
 * Starts the waudio module for one test with its own configuration and home folder, and gathers
 * delay reports under a lock so that another thread can wait for them.
 */
#include "tests/waudio/WaudioTestHelpers.h"

#include <cstdlib>

#include "Sonvix/waudio/WAudioModule.h"
#include "gantrel/framework/configcenter.h"

namespace waudiotest {

ModuleScope::ModuleScope() : m_centre(new CConfigCenter(nullptr, nullptr, "")) {
  m_centre->NonDelegatingAddRef();
  // The home variable is set before the module starts, so that start-up already sees the temporary
  // folder.
  setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
  WAudio_Initialize(nullptr, nullptr, static_cast<IConfigCenter*>(m_centre));
  WAudio_SetInitialized();
}

ModuleScope::~ModuleScope() {
  // The module is released first, while this scope's reference still keeps the centre alive.
  WAudio_Release();
  unsetenv("CORVALINK_HOME");
  m_centre->NonDelegatingRelease();
}

void ModuleScope::SetNet(const char* key, const char* value) { m_centre->Set(key, value); }

void ModuleScope::SetLocal(const char* key, const char* value) { m_centre->LocalSet(key, nullptr, 0, value); }

int DelayReports::Callback(void* user, int result, int delayMs) {
  DelayReports* reports = static_cast<DelayReports*>(user);
  std::lock_guard<std::mutex> guard(reports->lock);
  ++reports->count;
  reports->result = result;
  reports->delay = delayMs;
  reports->changed.notify_all();
  return 7;
}

bool DelayReports::WaitFor(int n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(lock);
  // The condition also covers reports that came in before the wait began.
  return changed.wait_for(guard, limit, [this, n] { return count >= n; });
}

int DelayReports::Count() {
  std::lock_guard<std::mutex> guard(lock);
  return count;
}

}  // namespace waudiotest
