#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}

namespace brelunt {

// One field of a result as the output metadata describes it.
struct FbField {
  std::string name;   // field (column) name
  std::string alias;  // what "AS" gives; the column name when there is none
  unsigned type = 0;  // SQL_... without the null bit
  int subType = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
};

// Conversions of the values of a fetched row (the raw output message) to text and numbers.
class FbValue {
public:
  static std::vector<FbField> describe(Firebird::IMessageMetadata* metadata);
  static bool isNull(const FbField& field, const unsigned char* row);

  // The value of a field that is not NULL; blobText is the blob's content for a blob field.
  static std::string asText(const FbField& field, const unsigned char* row, const std::string* blobText);
  static double asDouble(const FbField& field, const unsigned char* row, const std::string* blobText);
  static std::int32_t asInteger(const FbField& field, const unsigned char* row, const std::string* blobText);

  // Rounds value / 10^decimals to the nearest integer, an exact half to the even neighbour,
  // exactly on the scaled integer; DbError when the result does not fit 32 bits.
  static std::int32_t roundScaled(std::int64_t value, int decimals);
  // Rounds a floating-point number the same way; DbError outside 32 bits.
  static std::int32_t roundDouble(double value);
  // The text of a scaled integer with exactly that many decimals ("-0.40").
  static std::string scaledText(std::int64_t value, int decimals);
};

}  // namespace brelunt
