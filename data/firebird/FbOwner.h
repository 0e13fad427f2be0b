#pragma once

namespace brelunt {

// Owns one Firebird interface pointer and ends it with its member function End when it goes, however
// the scope ends, unless take() hands it on first. FbRef (release) and FbDisposable (dispose) name the
// two endings.
template <typename T, auto End>
class FbOwner {
public:
  explicit FbOwner(T* pointer = nullptr) noexcept : pointer_(pointer) {}
  FbOwner(FbOwner&& other) noexcept : pointer_(other.take()) {}
  FbOwner& operator=(FbOwner&& other) noexcept {
    if (this != &other) reset(other.take());
    return *this;
  }
  FbOwner(const FbOwner&) = delete;
  FbOwner& operator=(const FbOwner&) = delete;
  ~FbOwner() { reset(); }

  T* get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // Ends the interface held so far and holds the given one.
  void reset(T* pointer = nullptr) noexcept {
    if (pointer_) (pointer_->*End)();
    pointer_ = pointer;
  }
  // Gives the pointer up without ending it: to a new owner, or because a call ended it already
  // (a successful IBlob::close or ITransaction::commit releases the interface itself).
  T* take() noexcept {
    T* pointer = pointer_;
    pointer_ = nullptr;
    return pointer;
  }

private:
  T* pointer_;
};

}  // namespace brelunt
