#pragma once

#include <cstdint>
#include <string>

#include "data/firebird/DbError.h"

namespace Firebird {
class IStatus;
}

namespace brelunt {

// Builds the DbError values of the layer: from a status that Firebird filled, or for the faults
// the layer finds itself, with the Firebird codes and message texts of the same kind.
class FbError {
public:
  // SQLCODE, the first error code and the text that IUtil::formatStatus gives.
  static DbError fromStatus(Firebird::IStatus* status);
  // Same for a status vector made here (isc_arg_gds, code, arguments..., isc_arg_end).
  static DbError fromVector(const std::intptr_t* vector);

  // A field name that the result does not have (SQLCODE -206).
  static DbError unknownField(const std::string& name);
  // A value that cannot be converted (isc_convert_error, SQLCODE -413).
  static DbError conversion(const std::string& value);
  // A number outside the range of the wanted type (isc_arith_except, SQLCODE -802).
  static DbError overflow(const std::string& value);
  // A text that code page 1250 cannot hold (isc_transliteration_failed).
  static DbError transliteration(const std::string& what);
  // Misuse of the layer (no connection, inactive transaction, bad index): the given code and text.
  static DbError usage(long errorCode, const std::string& text);
};

}  // namespace brelunt
