#pragma once

#include <string>

// String and date helpers of the export. Texts are UTF-8; positions and lengths count characters.
namespace brelunt {

// The date text that stands for no date: what a NULL date reads as.
inline constexpr const char* kNoDate = "1900-01-01";

// The text with the first occurrence of search replaced; unchanged when search is empty or absent.
std::string ReplaceFirst(const std::string& text, const std::string& search, const std::string& replacement);

// The text with every occurrence of search replaced, searching again from the start after each
// replacement. replacement must not contain search.
std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);

// The date text (YYYY-MM-DD or YY-MM-DD) of the last day of the given date's month.
// Throws ConversionError when the month is "02" and the year is not a number.
std::string LastDayOfMonth(const std::string& date);

}  // namespace brelunt
