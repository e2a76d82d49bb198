#pragma once
// The graphics objects of one whiteboard page in drawing order (first drawn first), with
// an index by object id so that a remote edit of a page of many objects finds its object
// at once. Ids are unique in a page: an object whose id is present replaces it (a local
// object not yet given an id, 0, replaces nothing).
// Main thread only (the owner guards it).
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/whiteboard/objects/WBGraphics.h"

class WBPageObjects {
 public:
  using ObjectRef = std::shared_ptr<WBGraphicsObj>;

  // An object from the engine: the one of the same id leaves; z-index 0 goes first (a
  // picture background), any other last (drawn on top).
  void insertRemote(const ObjectRef& obj);
  // A local addition: last, replacing the one of the same id; one without an id (0)
  // replaces nothing.
  void append(const ObjectRef& obj);
  // A local change: takes the place of the object of the same id; false when none has it.
  bool replace(const ObjectRef& obj);
  // False when no object has the id.
  bool remove(uint32_t id);

  ObjectRef find(uint32_t id) const;
  std::vector<ObjectRef> objects() const { return {m_order.begin(), m_order.end()}; }
  size_t size() const { return m_order.size(); }
  bool empty() const { return m_order.empty(); }

 private:
  using Order = std::list<ObjectRef>;
  Order m_order;
  std::unordered_map<uint32_t, Order::iterator> m_byId;
};
