#pragma once
// Meeting captions in a window of their own: a transparent window dragged by its
// background, one line of large white text centred in it. Each caption update replaces
// the text and its colour. Nothing in a meeting opens it (the meeting window shows its
// caption banner); the gallery does. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSColor.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/KQWindowController.h"

class NSString;

class KQSubtitleWindowController final : public KQWindowController {
 public:
  static constexpr double kWidth = 800, kHeight = 120;
  static std::shared_ptr<KQSubtitleWindowController> make();
  ~KQSubtitleWindowController() override;

  static const char* windowNibName() { return "KQSubtitleWindowController"; }
  // Only the content and the colour are used.
  void OnMeetingCharNotify(int64_t type, int64_t align, const std::shared_ptr<NSString>& content, int64_t rollTime,
                           const NSColorRef& fontColor, int64_t fontSize);
  void setupUI();

  std::shared_ptr<KQLabel> subtitleLab;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
