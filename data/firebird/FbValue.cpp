/*
 * Reads the values of one fetched row straight from the raw output message buffer. describe()
 * turns the statement's output metadata into FbField records, each holding a column's type, scale,
 * character set and the offsets of its data and null indicator. The as... methods then read a
 * field at row + offset according to its type. Text comes back as UTF-8, and scaled integers are
 * formatted or rounded exactly on their integer form. Numbers are parsed out of text and blob
 * fields only. Callers check isNull() first and pass the blob's fetched content for blob fields.
 */
#include "data/firebird/FbValue.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbStatus.h"
#include "util/CodePage1250.h"
#include "util/Text.h"

namespace brelunt {

namespace {

constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;

// Reads through memcpy rather than a pointer cast, so an offset that is not aligned for T still
// reads correctly.
template <typename T>
T load(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB; }
bool isIntegerType(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

// Widens a SHORT, LONG or INT64 field to 64 bits. Any other type falls through to the 8-octet
// read, so callers pass only the integer types.
std::int64_t integerValue(const FbField& f, const unsigned char* p) {
  switch (f.type) {
    case SQL_SHORT:
      return load<ISC_SHORT>(p);
    case SQL_LONG:
      return load<ISC_LONG>(p);
    default:
      return load<ISC_INT64>(p);
  }
}

// A text field's characters as UTF-8.
std::string textValue(const FbField& f, const unsigned char* p, const std::string* blobText) {
  std::string raw;
  if (f.type == SQL_TEXT) {
    // A fixed-length field is copied over its whole declared length, trailing padding included.
    raw.assign(reinterpret_cast<const char*>(p), f.length);
  } else if (f.type == SQL_VARYING) {
    // A VARYING value starts with its 2-octet length, followed by that many octets.
    const ISC_USHORT length = load<ISC_USHORT>(p);
    raw.assign(reinterpret_cast<const char*>(p) + sizeof(ISC_USHORT), length);
  } else {
    // A null blobText gives empty text.
    raw = blobText ? *blobText : std::string();
    // Text blobs, and untyped ones (sub-type 0), in which older schemas keep text in the database's
    // code page; blobs of any other sub-type are data as they are.
    if (f.subType != 0 && f.subType != 1) return raw;
  }
  // UTF-8 and UNICODE_FSS columns already hold UTF-8; any other character set goes through
  // CodePage1250::toUtf8.
  if (f.charSet == kCharsetUtf8 || f.charSet == kCharsetUnicodeFss) return raw;
  return CodePage1250::toUtf8(raw);
}

std::string twoDigits(unsigned v) {
  char buffer[8];
  // % 100 keeps the output at two digits.
  std::snprintf(buffer, sizeof buffer, "%02u", v % 100);
  return buffer;
}

std::string dateText(ISC_DATE date) {
  unsigned year = 0, month = 0, day = 0;
  FbClient::util()->decodeDate(date, &year, &month, &day);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", year, month, day);
  return buffer;
}

std::string timeText(ISC_TIME time) {
  unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
  FbClient::util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
  // The fractions of a second are decoded but dropped.
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

template <typename F>
std::string shortest(F value) {
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back to the same value, so 0.1f
  // gives "0.1" and not 0.100000001.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A decimal number: optional sign, digits with an optional fraction, optional exponent.
bool parseNumber(const std::string& text, double& out) {
  std::string s = Text::trim(text);
  // Only a full match is accepted, with at least one digit before or after the point and, after an
  // e, at least one exponent digit. For example, ".5" and "5." pass, while "." and "1e" fail.
  if (s.empty()) return false;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // from_chars refuses a leading '+', so it is skipped; a '-' is left for from_chars to read.
  const char* begin = s.c_str() + (s[0] == '+' ? 1 : 0);
  const auto result = std::from_chars(begin, s.c_str() + s.size(), out);
  // Values out of the double range, such as 1e400, are refused.
  if (result.ec != std::errc() || !std::isfinite(out)) return false;
  return true;
}

// Powers of ten up to 10^19, the largest that fits in 64 bits unsigned. roundScaled indexes it by
// decimals 1 to 19.
constexpr std::uint64_t kPow10[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

}  // namespace

std::vector<FbField> FbValue::describe(Firebird::IMessageMetadata* metadata) {
  FbStatus status;
  std::vector<FbField> fields;
  const unsigned count = metadata->getCount(&status);
  for (unsigned i = 0; i < count; ++i) {
    FbField f;
    // Names are converted from code page 1250 to UTF-8, like text values.
    f.name = CodePage1250::toUtf8(metadata->getField(&status, i));
    f.alias = CodePage1250::toUtf8(metadata->getAlias(&status, i));
    // The lowest bit of a Firebird type code marks a nullable column. Clearing it leaves one code
    // per type, so SQL_VARYING + 1 compares equal to SQL_VARYING.
    f.type = metadata->getType(&status, i) & ~1U;
    f.subType = metadata->getSubType(&status, i);
    f.length = metadata->getLength(&status, i);
    f.scale = metadata->getScale(&status, i);
    f.charSet = metadata->getCharSet(&status, i);
    f.offset = metadata->getOffset(&status, i);
    f.nullOffset = metadata->getNullOffset(&status, i);
    fields.push_back(std::move(f));
  }
  return fields;
}

bool FbValue::isNull(const FbField& field, const unsigned char* row) {
  // An SQL_NULL field is always NULL. Otherwise the 2-octet indicator at nullOffset is non-zero
  // for NULL.
  return field.type == SQL_NULL || load<ISC_SHORT>(row + field.nullOffset) != 0;
}

std::string FbValue::scaledText(std::int64_t value, int decimals) {
  const bool negative = value < 0;
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 negates without
  // overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (decimals > 0) {
    // Zeros are padded in so that a digit stays before the point: 5 with 3 decimals becomes 0005
    // and then 0.005, and -40 with 2 decimals becomes -0.40.
    if (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

std::int32_t FbValue::roundScaled(std::int64_t value, int decimals) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::uint64_t quotient = magnitude;
  if (decimals > 0) {
    if (decimals > 19) return 0;  // |value| < 10^19 <= half of 10^decimals
    const std::uint64_t p = kPow10[decimals];
    quotient = magnitude / p;
    const std::uint64_t rest = magnitude % p;
    // rest * 2 compared with p without overflow: rest >= p - rest.
    const std::uint64_t other = p - rest;
    // For example, 250 with 2 decimals gives quotient 2, rest 50 and other 50; the quotient is
    // even, so it stays 2, while 350 rounds up to 4.
    if (rest > other || (rest == other && (quotient & 1U))) ++quotient;
  }
  // A negative result may reach 2^31, since INT32_MIN has a magnitude one greater than INT32_MAX.
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  if (quotient > limit) throw DbError::overflow(scaledText(value, decimals) + " does not fit a 32-bit integer");
  // Negating in 64 bits keeps 2^31 representable until it narrows to INT32_MIN.
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(quotient))
                  : static_cast<std::int32_t>(quotient);
}

std::int32_t FbValue::roundDouble(double value) {
  const double rounded = std::nearbyint(value);  // the default mode rounds a half to even
  // Written as a negated test so that NaN, whose comparisons are all false, also throws.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw DbError::overflow(shortest(value) + " does not fit a 32-bit integer");
  }
  return static_cast<std::int32_t>(rounded);
}

std::string FbValue::asText(const FbField& f, const unsigned char* row, const std::string* blobText) {
  const unsigned char* p = row + f.offset;
  switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
      return textValue(f, p, blobText);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // The integer is printed with -scale decimals, so a field of scale -2 holding 1234 reads
      // 12.34.
      return scaledText(integerValue(f, p), -f.scale);
    case SQL_FLOAT:
      return shortest(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return shortest(load<double>(p));
    case SQL_TYPE_DATE:
      return dateText(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
      return timeText(load<ISC_TIME>(p));
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(p);
      // A timestamp at exactly midnight prints as the date alone.
      if (ts.timestamp_time == 0) return dateText(ts.timestamp_date);
      return dateText(ts.timestamp_date) + " " + timeText(ts.timestamp_time);
    }
    case SQL_BOOLEAN:
      return load<FB_BOOLEAN>(p) ? "TRUE" : "FALSE";
    default:
      // Any other type, for instance an array, is refused with its numeric code in the message.
      throw DbError::usage(isc_dsql_datatype_err, "Field \"" + f.alias + "\" has a data type that cannot be read (" +
                                                      std::to_string(f.type) + ")");
  }
}

double FbValue::asDouble(const FbField& f, const unsigned char* row, const std::string* blobText) {
  const unsigned char* p = row + f.offset;
  if (isIntegerType(f.type)) {
    const std::int64_t v = integerValue(f, p);
    // A positive scale multiplies: 12 with scale 2 gives 1200.
    if (f.scale >= 0) return static_cast<double>(v) * std::pow(10.0, f.scale);
    const int decimals = -f.scale;
    // Division by an exact power of ten is correctly rounded.
    if (decimals <= 22) return static_cast<double>(v) / std::pow(10.0, decimals);
    // Powers of ten above 10^22 are not exact in a double, so the division gives way to a
    // multiplication.
    return static_cast<double>(v) * std::pow(10.0, f.scale);
  }
  switch (f.type) {
    case SQL_FLOAT:
      return load<float>(p);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return load<double>(p);
    case SQL_BOOLEAN:
      return load<FB_BOOLEAN>(p) ? 1.0 : 0.0;
    default:
      break;
  }
  // Every other type goes through its text, but only text and blob fields may be parsed. A date,
  // for instance, fails with a conversion error carrying its text.
  const std::string text = asText(f, row, blobText);
  double value = 0;
  if (!isTextType(f.type) || !parseNumber(text, value)) throw DbError::conversion(text);
  return value;
}

std::int32_t FbValue::asInteger(const FbField& f, const unsigned char* row, const std::string* blobText) {
  const unsigned char* p = row + f.offset;
  if (isIntegerType(f.type)) {
    const std::int64_t v = integerValue(f, p);
    // A positive scale goes through double, so roundDouble reports a result beyond 32 bits. Scale
    // 0 or below rounds exactly.
    if (f.scale > 0) return roundDouble(static_cast<double>(v) * std::pow(10.0, f.scale));
    return roundScaled(v, -f.scale);
  }
  switch (f.type) {
    case SQL_FLOAT:
      return roundDouble(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return roundDouble(load<double>(p));
    case SQL_BOOLEAN:
      return load<FB_BOOLEAN>(p) ? 1 : 0;
    default:
      break;
  }
  const std::string text = asText(f, row, blobText);
  if (!isTextType(f.type)) throw DbError::conversion(text);
  const std::string s = Text::trim(text);
  // After trimming, the text must be an optional sign and digits only: "12.0", "+" and "" all
  // fail.
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size()) throw DbError::conversion(text);
  for (std::size_t j = i; j < s.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) throw DbError::conversion(text);
  }
  std::int64_t value = 0;
  const auto result = std::from_chars(s.c_str() + i, s.c_str() + s.size(), value);
  // The digits are read without their sign, so the limit is 2^31, the magnitude of INT32_MIN. A
  // positive 2147483648 passes here, and roundScaled then rejects it.
  if (result.ec == std::errc::result_out_of_range || value > 2147483648LL) {
    throw DbError::overflow(s + " does not fit a 32-bit integer");
  }
  if (s[0] == '-') value = -value;
  // With 0 decimals roundScaled does no rounding; it applies only the 32-bit range check.
  return roundScaled(value, 0);
}

}  // namespace brelunt
