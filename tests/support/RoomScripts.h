#pragma once
// Room scripts of confserver made from the tests' join.script. Header only.
#include <sstream>
#include <string>

namespace testsupport {

// The join script whose room (its 6601 answer) names the access point at `link` as its
// AV server, so an accepted call's entry comes through to the meeting window.
inline std::string WithAvServer(const std::string& joinScript, const std::string& link) {
  std::string script;
  std::istringstream join(joinScript);
  for (std::string line; std::getline(join, line);) {
    if (line.find("<cmd id=\"6601\"") != std::string::npos)
      line.insert(line.rfind("</cmd>"), "<AVServer><AppID val=\"1\"/><CheckCode val=\"77\"/><Guid val=\"{0a1b2c3d-0000-"
                                        "1111-2222-33334444abcd}\"/><Addr val=\"" + link + "\"/></AVServer>");
    script += line + "\n";
  }
  return script;
}

}  // namespace testsupport
