#pragma once
// The home page's detail panel with pages that note the messages they answer, for tests
// of which page a button of the panel reaches.
#include <memory>
#include <string>
#include <vector>

#include "ui/home/KQHomeDetailViewController.h"

namespace testsupport {

// A page of the panel that writes down "<identifier> <action>" for each refreshData and
// setSearchMenuDisplay it receives.
class HeardPage final : public BLViewController {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "refreshData" && action != "setSearchMenuDisplay") return BLViewController::performAction(action, sender);
    heard->push_back(name + " " + action);
    return true;
  }
  std::string name;
  std::vector<std::string>* heard = nullptr;
};

// The panel whose pages are HeardPages writing into `heard`.
class HeardDetail final : public KQHomeDetailViewController {
 public:
  std::vector<std::string> heard;

 protected:
  std::shared_ptr<BLViewController> makePage(const std::string& identifier) override {
    auto page = BLViewController::create<HeardPage>();
    page->name = identifier;
    page->heard = &heard;
    return page;
  }
};

}  // namespace testsupport
