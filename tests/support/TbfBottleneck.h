#pragma once
// Two network namespaces joined by a veth pair, 192.0.2.1 on the sending side and
// 192.0.2.2 on the receiving one; tbf shapes what leaves the sending side. Needs root;
// removed on destruction with the namespaces.
#include <string>

#include "tests/support/NetNamespace.h"

namespace testsupport {

class TbfBottleneck {
 public:
  // False when the pair cannot be made (the namespaces' ok() tells why first).
  bool Make();
  // "add" the first time, "change" after; rate as tc takes it ("3mbit", "800kbit").
  bool Shape(const std::string& verb, const std::string& rate);
  const NetNamespace& sender() const { return m_sender; }
  const NetNamespace& receiver() const { return m_receiver; }

 private:
  NetNamespace m_sender;
  NetNamespace m_receiver;
  std::string m_sendLink;
};

}  // namespace testsupport
