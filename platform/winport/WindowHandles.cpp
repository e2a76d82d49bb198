#include "platform/winport/WindowHandles.h"

#include <map>
#include <mutex>

#include "platform/winport/MessageWindow.h"

namespace winport {

namespace {

struct HandleTable {
  std::mutex lock;
  std::map<void*, MessageWindow*> windows;  // guarded by lock
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every static that posts
  return *table;
}

}  // namespace

bool RegisterWindowHandle(void* handle, MessageWindow* window) {
  if (!handle || !window) return false;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.windows.emplace(handle, window).second;
}

void UnregisterWindowHandle(void* handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  table.windows.erase(handle);
}

bool PostMessageW(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.windows.find(handle);
  if (found == table.windows.end()) return false;
  return found->second->Post(message, wParam, lParam);
}

}  // namespace winport
