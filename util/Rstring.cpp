#include "util/Rstring.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "util/ConversionError.h"
#include "util/Utf8.h"

namespace brelunt {

std::string ReplaceFirst(const std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty()) return text;
  // Byte search is character search on UTF-8: a whole character sequence only matches whole characters.
  std::size_t p = text.find(search);
  if (p == std::string::npos) return text;
  std::string result = text;
  result.replace(p, search.size(), replacement);
  return result;
}

std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
  std::string current = text;
  if (search.empty()) return current;
  // Each search starts again at the first character, so an occurrence that a replacement forms
  // with its neighbours is replaced as well.
  for (std::size_t p = current.find(search); p != std::string::npos; p = current.find(search))
    current.replace(p, search.size(), replacement);
  return current;
}

namespace {

// Leading blanks and a sign are allowed; 0 when no digit follows.
long leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) value = value * 10 + (text[i++] - '0');
  return negative ? -value : value;
}

// The year text as a decimal floating-point number; anything else is a conversion error.
double yearAsNumber(const std::string& year) {
  std::size_t b = 0;
  std::size_t e = year.size();
  while (b < e && year[b] == ' ') ++b;
  while (e > b && year[e - 1] == ' ') --e;
  const std::string trimmed = year.substr(b, e - b);
  bool hasDigit = false;
  bool plain = true;  // digits, sign, point and exponent only: no "inf", "nan" or hex forms
  for (char c : trimmed) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      hasDigit = true;
    else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
      plain = false;
  }
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (!hasDigit || !plain || end != trimmed.c_str() + trimmed.size())
    throw ConversionError("'" + year + "' is not a valid floating point value");
  return value;
}

}  // namespace

std::string LastDayOfMonth(const std::string& date) {
  std::string full = date;
  if (Utf8::length(full) == 8) full = (leadingNumber(Utf8::mid(full, 0, 2)) > 50 ? "19" : "20") + full;
  const std::string year = Utf8::mid(full, 0, 4);
  const std::string month = Utf8::mid(full, 5, 2);

  std::string day = "30";
  for (const char* longMonth : {"01", "03", "05", "07", "08", "10", "12"})
    if (month == longMonth) day = "31";
  if (month == "02") {
    const double whole = std::trunc(yearAsNumber(year));
    day = std::fmod(whole, 4.0) == 0 ? "29" : "28";
  }
  return year + "-" + month + "-" + day;
}

}  // namespace brelunt
