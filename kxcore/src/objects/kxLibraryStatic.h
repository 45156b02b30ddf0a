// Library-wide objects built on first use and never destroyed, so that they
// outlive every user: no order of static construction or destruction between
// libraries can reach one before it is built or after it is gone.
#ifndef KXCORE_SRC_OBJECTS_KXLIBRARYSTATIC_H
#define KXCORE_SRC_OBJECTS_KXLIBRARYSTATIC_H

#include <new>
#include <utility>

// Declare one as a function-local static: it is built, thread-safely, on the
// first call, and its storage is never torn down.
template <typename T>
class kxLibraryStatic {
 public:
  template <typename... Args>
  explicit kxLibraryStatic(Args&&... args) {
    m_object = new (m_storage) T(std::forward<Args>(args)...);
  }
  kxLibraryStatic(const kxLibraryStatic&) = delete;
  kxLibraryStatic& operator=(const kxLibraryStatic&) = delete;

  T* Get() const { return m_object; }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
  T* m_object;
};

#endif  // KXCORE_SRC_OBJECTS_KXLIBRARYSTATIC_H
