#pragma once
// The room's whiteboard document as a document server keeps it, for tests: one XML
// element (TinyXML) changed by the inserts, modifies and deletes clients send, at their
// element paths, and served again as document chunks of a chosen size. Its frame and
// path code is its own: it shares nothing with the client's.
//
// Threads: one thread at a time (the owner's).
#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class FakeWBDocKeeper {
 public:
  FakeWBDocKeeper();

  enum class Outcome { Ignored, Applied, Refused };
  // Applies one unpacked frame. Applied edits (5381 to 5383) are the ones to forward to
  // the other sessions; a malformed one, or one whose path names nothing, is Refused.
  Outcome Apply(const std::vector<uint8_t>& frame);
  // The whole document, printed compactly.
  std::string Document() const;
  // The document as 5395 frames carrying at most chunkSize bytes each.
  std::vector<std::vector<uint8_t>> Chunks(size_t chunkSize) const;
  void Clear();

 private:
  TiXmlElement* Find(const std::string& path);

  TiXmlElement m_root;
};

}  // namespace testsupport
