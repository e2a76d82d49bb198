#include "ui/whiteboard/tabs/WBPageObjects.h"

void WBPageObjects::insertRemote(const ObjectRef& obj) {
  if (!obj) return;
  remove(obj->m_id);
  const auto at = obj->m_zIndex == 0 ? m_order.begin() : m_order.end();
  m_byId[obj->m_id] = m_order.insert(at, obj);
}

void WBPageObjects::append(const ObjectRef& obj) {
  if (!obj) return;
  // Id 0 is no object's id yet (nothing stamped it): such objects are kept side by side
  // and are not found by id.
  if (obj->m_id == 0) {
    m_order.push_back(obj);
    return;
  }
  remove(obj->m_id);
  m_byId[obj->m_id] = m_order.insert(m_order.end(), obj);
}

bool WBPageObjects::replace(const ObjectRef& obj) {
  if (!obj) return false;
  const auto found = m_byId.find(obj->m_id);
  if (found == m_byId.end()) return false;
  *found->second = obj;
  return true;
}

bool WBPageObjects::remove(uint32_t id) {
  const auto found = m_byId.find(id);
  if (found == m_byId.end()) return false;
  m_order.erase(found->second);
  m_byId.erase(found);
  return true;
}

WBPageObjects::ObjectRef WBPageObjects::find(uint32_t id) const {
  const auto found = m_byId.find(id);
  return found == m_byId.end() ? nullptr : *found->second;
}
