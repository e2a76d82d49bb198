#pragma once
// The lazy process-wide singleton of the client's application objects. The first call
// creates the object (value-initialised, so members without initialisers start at zero)
// on the main thread while the process starts, before other threads use it; later calls
// answer the same object. The owner destroys it at exit with DestroyInstance.
namespace commonutil {

template <typename T>
class SingleObject {
 public:
  static T* GetInstance() {
    if (s_instance == nullptr) s_instance = new T();
    return s_instance;
  }
  static void DestroyInstance() {
    delete s_instance;
    s_instance = nullptr;
  }

 private:
  static inline T* s_instance = nullptr;
};

}  // namespace commonutil
