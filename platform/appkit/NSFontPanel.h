#pragma once
// The shared font panel and the font manager behind it. The manager holds the selected
// font, a target and an action; a pick in the panel (a family or a size, or one a test
// makes through chooseFamily/chooseSize) is remembered and the action goes to the target
// with the manager as sender, which then asks convertFont: to apply the pick to a font
// of its own. Shown, the panel asks the target which modes it offers (a target that is
// an NSFontPanelValidation answers; the standard modes otherwise). Live, the panel is a
// small window of buttons: the first fontconfig families, then four sizes.
// Leaves out: faces and traits, collections, previews, effects.
// Threads: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSWindow.h"

enum : unsigned long {
  NSFontPanelModeMaskFace = 1 << 0,
  NSFontPanelModeMaskSize = 1 << 1,
  NSFontPanelModeMaskCollection = 1 << 2,
  NSFontPanelModeMaskTextColorEffect = 1 << 10,
  NSFontPanelModesMaskStandardModes = 0xFFFF,
};

class NSFontPanel;

// What a font manager's target may answer when its panel shows.
class NSFontPanelValidation {
 public:
  virtual ~NSFontPanelValidation() = default;
  virtual unsigned long validModesForFontPanel(NSFontPanel& panel) = 0;
};

class NSFontPanel final : public NSPanel {
 public:
  static constexpr int kFamilyButtons = 8;
  static constexpr double kSizes[] = {12, 18, 24, 36};

  static std::shared_ptr<NSFontPanel> sharedFontPanel();
  static bool sharedFontPanelExists();
  using NSPanel::NSPanel;
  using NSWindow::orderFront;
  const char* className() const override { return "NSFontPanel"; }
  // Shows the panel (without taking the key window), asking the modes first.
  void orderFront(const Id& sender);
  unsigned long validModes() const { return m_validModes; }
  // What a pick in the panel does.
  void chooseFamily(const std::string& family);
  void chooseSize(double size);
  // pickFamily: and pickSize: of the panel's buttons (the index in the tag).
  bool performAction(const std::string& action, const Id& sender) override;
  const std::vector<std::string>& families() const { return m_families; }

 private:
  void BuildButtons();
  unsigned long m_validModes = NSFontPanelModesMaskStandardModes;
  std::vector<std::string> m_families;
};

class NSFontManager final : public NSObject {
 public:
  static std::shared_ptr<NSFontManager> sharedFontManager();

  void setSelectedFont(const NSFontRef& font, bool isMultiple);
  NSFontRef selectedFont() const { return m_selected; }
  bool isMultiple() const { return m_multiple; }
  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  std::shared_ptr<NSFontPanel> fontPanel(bool create);
  void orderFrontFontPanel(const Id& sender);
  // The font with the panel's last pick applied; the font itself when nothing was picked.
  NSFontRef convertFont(const NSFontRef& font) const;
  // A pick of the panel: kept for convertFont, then the action goes.
  void pickFamily(const std::string& family);
  void pickSize(double size);

 private:
  void SendAction();
  NSFontRef m_selected;
  bool m_multiple = false;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action = "changeFont:";
  std::optional<std::string> m_family;
  std::optional<double> m_size;
};
