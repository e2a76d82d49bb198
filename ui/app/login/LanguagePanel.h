#pragma once
// The sheet panel in which a participant entering a room with simultaneous
// interpretation picks the language to listen to: 360 x 200, its content the
// preferences' language view (LanguageViewController), which fills the whole panel (a
// sheet shows no title bar). The caller sets parent to its
// window and begins the panel as that window's sheet; the content ends the sheet on
// parent when the user confirms. Main thread only.
#include <memory>

#include "platform/appkit/NSWindow.h"

class LanguagePanel final : public NSPanel {
 public:
  static constexpr double kWidth = 360;
  static constexpr double kHeight = 200;
  static std::shared_ptr<LanguagePanel> make();
  using NSPanel::NSPanel;
  std::shared_ptr<NSWindow> parent() const { return m_parent.lock(); }
  void setParent(const std::shared_ptr<NSWindow>& parent) { m_parent = parent; }

 private:
  void setupUI();
  std::weak_ptr<NSWindow> m_parent;
};
