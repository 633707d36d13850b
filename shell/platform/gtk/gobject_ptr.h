// One owner for one GObject reference. Adopt a reference you own with GObjectPtr(p) (a
// "transfer full" result), take a new one with GObjectPtr<T>::ref(p). Main thread only for
// GTK and WebKit objects.
#pragma once

#include <glib-object.h>

#include <utility>

namespace orvel::platform::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) noexcept : p_(adopted) {}
  static GObjectPtr ref(T* p) noexcept {
    if (p != nullptr) g_object_ref(p);
    return GObjectPtr(p);
  }
  // Adopts a floating or full reference: a floating one is sunk first.
  static GObjectPtr sink(T* p) noexcept {
    if (p != nullptr) g_object_ref_sink(p);
    return GObjectPtr(p);
  }

  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.p_, nullptr));
    return *this;
  }
  ~GObjectPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives the reference away (to a "transfer full" parameter).
  T* release() noexcept { return std::exchange(p_, nullptr); }
  void reset(T* adopted = nullptr) noexcept {
    T* old = std::exchange(p_, adopted);
    if (old != nullptr) g_object_unref(old);
  }

 private:
  T* p_ = nullptr;
};

}  // namespace orvel::platform::gtk
