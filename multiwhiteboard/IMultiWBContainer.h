#pragma once
// The core as the document parser sees it: the board map and the document events.
//
// Threads: the whiteboard's dispatcher thread.
#include <cstdint>

namespace multiwhiteboard {

class WBContainer;

class IMultiWBContainer {
 public:
  // A new board under the id (0: a fresh id); an id already mapped keeps its old board
  // and the new one is returned unmapped.
  virtual WBContainer* AllocWBContainer(uint32_t id) = 0;
  // Releases, deletes and unmaps the board.
  virtual void FreeWBContainer(WBContainer* board) = 0;
  virtual WBContainer* GetWBContainer(uint32_t id) = 0;
  virtual void OnLoginRep(uint16_t result) = 0;
  virtual void OnBye() = 0;
  virtual void OnClearDoc() = 0;
  virtual void OnGetDocRep() = 0;
  // Part of the document could not be loaded (it passed the size bound, or its transfer
  // stalled): the user is told.
  virtual void OnDocumentIncomplete() {}
  // Whether a board a peer announces for this owner may be made (boards are bounded per
  // owner and in all); a refusal is logged where it is decided.
  virtual bool MayAddBoard(uint32_t /*owner*/) { return true; }

 protected:
  ~IMultiWBContainer() = default;
};

}  // namespace multiwhiteboard
