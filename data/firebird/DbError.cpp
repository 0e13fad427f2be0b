/*
 * Builds DbError values in two ways. A status that Firebird filled is formatted by the client
 * library's utility interface. Errors the layer finds itself are first written as status vectors,
 * so they get the library's own message text, and are then given fixed SQLCODEs and error codes.
 * The only state is the loaded client library, which every factory except noAnswer and
 * cutAfterSignal reaches.
 */
#include "data/firebird/DbError.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdio>
#include <vector>

#include "data/firebird/FbClient.h"
#include "data/firebird/FbDisposable.h"
#include "util/CodePage1250.h"

namespace brelunt {

namespace {

std::string formatted(Firebird::IStatus* status) {
  // A fixed 4096-byte buffer: a longer text is cut to what fits, keeping one byte back.
  std::vector<char> buffer(4096);
  const unsigned length = FbClient::util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
  // When formatStatus reports a length of at least the buffer size, only buffer.size() - 1 bytes
  // are taken.
  std::string text(buffer.data(), length < buffer.size() ? length : buffer.size() - 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Texts quoted from the database (names, values) arrive in the connection's code page.
  return CodePage1250::toUtf8(text);
}

}  // namespace

DbError DbError::fromStatus(Firebird::IStatus* status) {
  const std::intptr_t* errors = status->getErrors();
  // The error code is read only when the vector opens with isc_arg_gds; any other first argument
  // gives 0.
  const long code = (errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
  const int sqlCode = FbClient::sqlCode(errors);
  return DbError(sqlCode, code, formatted(status));
}

DbError DbError::fromVector(const std::intptr_t* vector) {
  // The vector is wrapped in a status of its own, so its text comes out of the same formatStatus
  // path as a server error.
  const FbDisposable<Firebird::IStatus> status(FbClient::master()->getStatus());
  status->setErrors(vector);
  return fromStatus(status.get());
}

DbError DbError::unknownField(const std::string& name) {
  // The name is put into the connection's code page before its pointer enters the vector, and cp
  // lives until fromVector has formatted it.
  const std::string cp = CodePage1250::fromUtf8(name);
  const std::intptr_t vector[] = {isc_arg_gds, isc_dsql_field_err, isc_arg_gds,
                                  isc_random,  isc_arg_string,     reinterpret_cast<std::intptr_t>(cp.c_str()),
                                  isc_arg_end};
  const DbError base = fromVector(vector);
  // Only the message text is taken from base; the SQLCODE and code are set here rather than
  // derived from the vector.
  return DbError(-206, isc_dsql_field_err, base.what());
}

DbError DbError::conversion(const std::string& value) {
  const std::string cp = CodePage1250::fromUtf8(value);
  const std::intptr_t vector[] = {isc_arg_gds, isc_convert_error, isc_arg_string,
                                  reinterpret_cast<std::intptr_t>(cp.c_str()), isc_arg_end};
  const DbError base = fromVector(vector);
  return DbError(-413, isc_convert_error, base.what());
}

DbError DbError::overflow(const std::string& value) {
  const std::intptr_t vector[] = {isc_arg_gds, isc_arith_except, isc_arg_gds, isc_numeric_out_of_range, isc_arg_end};
  const DbError base = fromVector(vector);
  // The value is not an argument of the vector: it is appended after the library's text.
  return DbError(-802, isc_arith_except, std::string(base.what()) + ": " + value);
}

DbError DbError::transliteration(const std::string& what) {
  const std::intptr_t vector[] = {isc_arg_gds, isc_transliteration_failed, isc_arg_end};
  const DbError base = fromVector(vector);
  return DbError(-104, isc_transliteration_failed,
                 std::string(base.what()) + " (" + what + " has a character that code page 1250 lacks)");
}

DbError DbError::noAnswer(std::chrono::milliseconds limit) {
  char seconds[32];
  // Milliseconds shown as seconds with %g, e.g. 1500 ms gives "1.5" and 30000 ms gives "30".
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit.count()) / 1000);
  return DbError(-902, isc_network_error,
                 std::string("The database did not answer within ") + seconds + " s: the connection was closed");
}

DbError DbError::cutAfterSignal() {
  return DbError(-901, isc_cancelled, "The program was asked to end: the connection to the database was closed");
}

DbError DbError::usage(long errorCode, const std::string& text) {
  const std::intptr_t vector[] = {isc_arg_gds, errorCode, isc_arg_end};
  const FbDisposable<Firebird::IStatus> status(FbClient::master()->getStatus());
  status->setErrors(vector);
  // The SQLCODE is derived by the library from the given code, while the text is the caller's.
  return DbError(FbClient::sqlCode(status->getErrors()), errorCode, text);
}

}  // namespace brelunt
