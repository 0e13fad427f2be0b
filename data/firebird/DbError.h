#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Firebird {
class IStatus;
}

namespace brelunt {

// The one error type of the database layer: Firebird's SQLCODE, its error code (the first
// isc_... code of the status vector) and the formatted status text. Errors the layer finds itself
// (an unknown field, a value that does not convert) carry the Firebird codes of the same kind.
class DbError : public std::runtime_error {
public:
  DbError(int sqlCode, long errorCode, const std::string& text)
      : std::runtime_error(text), sqlCode_(sqlCode), errorCode_(errorCode) {}

  // The errors of the layer with Firebird's codes and message texts (which need the client library):
  // SQLCODE, the first error code and the text that IUtil::formatStatus gives of a status Firebird
  // filled, or of a status vector made here (isc_arg_gds, code, arguments..., isc_arg_end).
  static DbError fromStatus(Firebird::IStatus* status);
  static DbError fromVector(const std::intptr_t* vector);
  // A field name that the result does not have (SQLCODE -206).
  static DbError unknownField(const std::string& name);
  // A value that cannot be converted (isc_convert_error, SQLCODE -413).
  static DbError conversion(const std::string& value);
  // A number outside the range of the wanted type (isc_arith_except, SQLCODE -802).
  static DbError overflow(const std::string& value);
  // A text that code page 1250 cannot hold (isc_transliteration_failed).
  static DbError transliteration(const std::string& what);
  // A call that its connection's watcher cut because it had not returned within the limit (a network
  // error, SQLCODE -902), or because the program was asked to end (isc_cancelled, SQLCODE -901).
  static DbError noAnswer(std::chrono::milliseconds limit);
  static DbError cutAfterSignal();
  // Misuse of the layer (no connection, inactive transaction, bad index): the given code and text.
  static DbError usage(long errorCode, const std::string& text);

  int sqlCode() const { return sqlCode_; }
  long errorCode() const { return errorCode_; }

private:
  int sqlCode_;
  long errorCode_;
};

}  // namespace brelunt
