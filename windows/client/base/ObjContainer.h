#pragma once
// A base that holds a pointer to the object its owner works on (a meeting's data
// container, the room), without owning it. No virtual operations: set once at
// construction and read on the owner's thread.

namespace commonutil {

template <class T>
class ObjContainer {
 public:
  explicit ObjContainer(T* object = nullptr) : m_object(object) {}
  T* GetObj() const { return m_object; }

 protected:
  T* m_object = nullptr;  // not owned
};

}  // namespace commonutil
