#pragma once
// Observer calls recorded as text, one line each, in order; only the pump's thread
// writes and reads them.
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

class CallLines {
 public:
  bool Saw(const std::string& call) const {
    for (const std::string& seen : calls)
      if (seen == call) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const std::string& seen : calls) all += seen + "\n";
    return all;
  }
  std::vector<std::string> calls;

 protected:
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace sessiontest
