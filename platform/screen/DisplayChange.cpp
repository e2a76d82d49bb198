#include "platform/screen/DisplayChange.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/main_loop.h"

namespace platform {

namespace {

struct DisplayListeners {
  std::mutex mutex;
  // Guarded by mutex.
  std::map<uint64_t, std::shared_ptr<DisplaySizeListener>> listeners;
  uint64_t nextId = 1;
  bool known = false;
  int width = 0, height = 0;
};

DisplayListeners& Listeners() {
  static DisplayListeners* listeners = new DisplayListeners();
  return *listeners;
}

// On the main loop: every listener still registered, each called without the lock.
void Deliver(int width, int height) {
  DisplayListeners& all = Listeners();
  std::vector<uint64_t> ids;
  {
    std::lock_guard<std::mutex> hold(all.mutex);
    for (const auto& entry : all.listeners) ids.push_back(entry.first);
  }
  for (uint64_t id : ids) {
    std::shared_ptr<DisplaySizeListener> listener;
    {
      std::lock_guard<std::mutex> hold(all.mutex);
      auto found = all.listeners.find(id);
      if (found == all.listeners.end()) continue;
      listener = found->second;
    }
    (*listener)(width, height);
  }
}

}  // namespace

uint64_t AddDisplaySizeListener(DisplaySizeListener listener) {
  DisplayListeners& all = Listeners();
  std::lock_guard<std::mutex> hold(all.mutex);
  const uint64_t id = all.nextId++;
  all.listeners.emplace(id, std::make_shared<DisplaySizeListener>(std::move(listener)));
  return id;
}

void RemoveDisplaySizeListener(uint64_t id) {
  DisplayListeners& all = Listeners();
  std::lock_guard<std::mutex> hold(all.mutex);
  all.listeners.erase(id);
}

void SetDisplaySizeBaseline(int width, int height) {
  DisplayListeners& all = Listeners();
  std::lock_guard<std::mutex> hold(all.mutex);
  all.known = true;
  all.width = width;
  all.height = height;
}

void NoteDisplaySize(int width, int height) {
  DisplayListeners& all = Listeners();
  {
    std::lock_guard<std::mutex> hold(all.mutex);
    if (all.known && all.width == width && all.height == height) return;
    all.known = true;
    all.width = width;
    all.height = height;
  }
  ProcessMainLoop().Post([width, height] { Deliver(width, height); });
}

}  // namespace platform
