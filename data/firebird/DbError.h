#pragma once

#include <stdexcept>
#include <string>

namespace brelunt {

// The one error type of the database layer: Firebird's SQLCODE, its error code (the first
// isc_... code of the status vector) and the formatted status text. Errors the layer finds itself
// (an unknown field, a value that does not convert) carry the Firebird codes of the same kind.
class DbError : public std::runtime_error {
public:
  DbError(int sqlCode, long errorCode, const std::string& text)
      : std::runtime_error(text), sqlCode_(sqlCode), errorCode_(errorCode) {}

  int sqlCode() const { return sqlCode_; }
  long errorCode() const { return errorCode_; }

private:
  int sqlCode_;
  long errorCode_;
};

}  // namespace brelunt
