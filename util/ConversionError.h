#pragma once

#include <stdexcept>
#include <string>

namespace brelunt {

// A text that is not the number it was expected to be.
class ConversionError : public std::runtime_error {
public:
  explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brelunt
