#include "ui/foundation/windows/TitleBarWindows.h"

#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

// Puts the bar over the title bar container, under the standard buttons.
template <class Bar>
void InstallTitlebar(NSWindow& window, std::shared_ptr<Bar>& bar, bool opaque) {
  auto container = titleBarContainerView(window);
  const NSRect frame = container ? container->bounds() : NSRect{};
  if (bar) bar->setFrame(frame);
  else bar = Bar::make(frame);
  bar->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  window.setTitlebarAppearsTransparent(true);
  if (auto content = window.contentView(); content && content->superview()) {
    for (const auto& sub : content->superview()->subviews()) {
      if (sub == content) continue;
      sub->addSubview(bar, NSWindowOrderingMode::kBelow, nullptr);
      break;
    }
  }
  window.setOpaque(opaque);
  window.setBackgroundColor(NSColor::whiteColor());
  window.setMovableByWindowBackground(true);
}

}  // namespace

std::shared_ptr<KQWndColorTitlebarBase> KQWndColorTitlebarBase::make(NSRect contentRect, unsigned styleMask) {
  auto window = std::make_shared<KQWndColorTitlebarBase>(contentRect);
  window->initWithContentRect(contentRect, styleMask);
  return window;
}

void KQWndColorTitlebarBase::initWithContentRect(NSRect contentRect, unsigned styleMask) {
  NSWindow::initWithContentRect(contentRect, styleMask);
  InstallTitlebar(*this, m_bar, false);
}

void KQWndColorTitlebarBase::setTitlebarColor(NSColorRef color) {
  if (!m_bar) m_bar = KQColorTitlebar::make();
  m_bar->setBackgroundColor(std::move(color));
}

void KQWndColorTitlebarBase::setTitlebarText(const std::string& text) {
  if (!m_bar) m_bar = KQColorTitlebar::make();
  m_bar->setTitleText(text);
}

std::shared_ptr<KQWndDefualWindow> KQWndDefualWindow::make(NSRect contentRect, unsigned styleMask) {
  auto window = std::make_shared<KQWndDefualWindow>(contentRect);
  window->initWithContentRect(contentRect, styleMask);
  return window;
}

void KQWndDefualWindow::initWithContentRect(NSRect contentRect, unsigned styleMask) {
  KQWndColorTitlebarBase::initWithContentRect(contentRect, styleMask);
  setTitlebarColor(kq_rgbByHexString("32374A"));
}

std::shared_ptr<KQWndImageTitlebarBase> KQWndImageTitlebarBase::make(NSRect contentRect, unsigned styleMask) {
  auto window = std::make_shared<KQWndImageTitlebarBase>(contentRect);
  window->initWithContentRect(contentRect, styleMask);
  return window;
}

void KQWndImageTitlebarBase::initWithContentRect(NSRect contentRect, unsigned styleMask) {
  NSWindow::initWithContentRect(contentRect, styleMask);
  InstallTitlebar(*this, m_bar, true);
}

void KQWndImageTitlebarBase::setTitlebarImage(NSImageRef image) {
  if (!m_bar) m_bar = KQImageTitlebar::make();
  m_bar->setBackgroundImag(std::move(image));
}

void KQWndImageTitlebarBase::setTitlebarText(const std::string& text) {
  if (!m_bar) m_bar = KQImageTitlebar::make();
  m_bar->setTitleText(text);
}

void KQWndImageTitlebarBase::setHiddenTitleBar(bool hidden) {
  m_hiddenTitleBar = hidden;
  if (m_bar) m_bar->setHidden(hidden);
}
