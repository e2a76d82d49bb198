/*
 * Turns requests for overlay text into calls on one drawer per index, made under m_lock so that a
 * writer's text, format and draw calls reach its drawers one at a time. A drawer comes from the
 * factory installed when its item is added, so a later change of factory leaves existing items as
 * they are. An item without a drawer still counts and can be removed.
 */
#include "Sonvix/WVideo/VideoTextWriter.h"

#include <atomic>

namespace WVideo {

namespace {
std::atomic<VideoTextDrawerFactory> g_drawerFactory{nullptr};
}  // namespace

void SetVideoTextDrawerFactory(VideoTextDrawerFactory factory) { g_drawerFactory.store(factory); }

std::unique_ptr<IVideoTextDrawer> CreateVideoTextDrawer() {
  VideoTextDrawerFactory factory = g_drawerFactory.load();
  return factory ? factory() : nullptr;
}

CVideoTextWriter::~CVideoTextWriter() { Clear(); }

void CVideoTextWriter::SetText(int32_t index, const wchar_t* text, uint32_t colour, int32_t x, int32_t y,
                               float scale) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto found = m_items.find(index);
  if (found != m_items.end()) {
    if (!text) {
      m_items.erase(found);
      return;
    }
    if (found->second.drawer) found->second.drawer->SetText(text, colour, x, y);
    found->second.scale = scale;
    return;
  }
  if (!text) return;
  Item item;
  item.drawer = CreateVideoTextDrawer();
  if (item.drawer) {
    // A new drawer has missed earlier SetFormat calls, so it gets the stored format before its
    // first text.
    item.drawer->SetFormat(m_format);
    item.drawer->SetText(text, colour, x, y);
  }
  item.scale = scale;
  m_items.emplace(index, std::move(item));
}

void CVideoTextWriter::Clear() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_items.clear();
}

void CVideoTextWriter::SetFormat(const BITMAPINFOHEADER& format) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_format = format;
  for (auto& [index, item] : m_items) {
    if (item.drawer) item.drawer->SetFormat(format);
  }
}

void CVideoTextWriter::Draw(uint8_t* picture, int width) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto& [index, item] : m_items) {
    if (item.drawer) item.drawer->Draw(picture, width);
  }
}

void CVideoTextWriter::DrawScaled(uint8_t* picture, int stride, int32_t placeA, int32_t placeB, int32_t size) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto& [index, item] : m_items) {
    if (!item.drawer) continue;
    // The drawer gets the size twice: scale 0.25 with size 90 gives 22 as the integer and 22.5 as
    // the float.
    const float scaled = item.scale * float(size);
    item.drawer->DrawScaled(picture, stride, placeA, placeB, int32_t(scaled), scaled);
  }
}

int CVideoTextWriter::GetCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return int(m_items.size());
}

}  // namespace WVideo
