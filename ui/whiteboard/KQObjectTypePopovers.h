#pragma once
// The mark tool's object-type pop-overs: pen kinds, line kinds and shape kinds. Each
// button reports the graphics object's type code through returnObjectType; what the
// choice does is the owner's. The buttons' tool tips follow the language. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/windows/BLViewController.h"

class KQObjectTypePopVC : public KQViewController {
 public:
  std::function<void(long)> returnObjectType;
  void languageChanged() override;
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  struct Entry {
    std::string action;
    long type;
    std::string tooltipKey;
    std::weak_ptr<NSButton>* outlet;
    std::string imageName;
  };
  // The buttons, in their order across the pop-over.
  virtual std::vector<Entry> entries() = 0;
  void loadView() override;
  void viewDidLoad() override;
};

class KQPenPopVC final : public KQObjectTypePopVC {
 public:
  std::weak_ptr<NSButton> pencilBtn, maskPencilBtn;

 protected:
  std::vector<Entry> entries() override;
};

class KQLineTypePopVC final : public KQObjectTypePopVC {
 public:
  std::weak_ptr<NSButton> beelineBtn, arrowBtn;

 protected:
  std::vector<Entry> entries() override;
};

class KQRectTypePopVC final : public KQObjectTypePopVC {
 public:
  std::weak_ptr<NSButton> rectBtn, roundrectBtn, ellipseBtn;

 protected:
  std::vector<Entry> entries() override;
};
