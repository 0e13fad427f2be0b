#pragma once

#include <string.h>

#include <string>

namespace brelunt {

// Overwrites a text's octets with zeros when the scope ends, however it ends, in a way the compiler
// cannot drop: for passwords and key material that pass through ordinary strings.
class WipeOnExit {
public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() {
    if (!text_.empty()) explicit_bzero(text_.data(), text_.size());
  }

private:
  std::string& text_;
};

}  // namespace brelunt
