/*
 * Tests for ReplaceFirst, ReplaceAll and LastDayOfMonth, each driven by a table of cases. A
 * failure message names the case's input. LastDayOfMonth takes year and month by position, so text
 * that is not a date still gets a result. Only February reads the year as a number, and a year
 * that is not one throws ConversionError.
 */
#include "util/Rstring.h"

#include <gtest/gtest.h>

#include "util/ConversionError.h"

namespace brelunt {
namespace {

struct ReplaceCase {
  const char* text;
  const char* search;
  const char* replacement;
  const char* first;  // ReplaceFirst
  const char* all;    // ReplaceAll
};

// Every search in ReplaceAll starts again from the front. So "aabb" minus "ab" gives "ab", and
// that forms a new "ab", which leaves "". An empty search leaves the text unchanged.
TEST(Rstring, ReplaceFirstAndAll) {
  const ReplaceCase cases[] = {
      {"SR12SR", "SR", "", "12SR", "12"},
      {"12SR34SR", "SR", "", "1234SR", "1234"},
      {"sr12", "SR", "", "sr12", "sr12"},
      {"SR", "SR", "", "", ""},
      {"abc", "x", "", "abc", "abc"},
      {"abc", "", "y", "abc", "abc"},
      {"", "a", "", "", ""},
      {"aabb", "ab", "", "ab", ""},  // a replacement forms a new occurrence
      {" 1 2-3 ", " ", "", "1 2-3 ", "12-3"},
      {"12,50", ",", ".", "12.50", "12.50"},
      {"żółw żółw", "ół", "o", "żow żółw", "żow żow"},
  };
  EXPECT_EQ(ReplaceFirst("OPS12C0-5.xml", ".xml", "000001.xml"), "OPS12C0-5000001.xml");
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceFirst(c.text, c.search, c.replacement), c.first) << c.text << " / " << c.search;
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.all) << c.text << " / " << c.search;
  }
}

// An eight-character date gets a century: a leading "15" or "50" gives "20", and "51" gives "19".
// The month is read as characters five and six, so "2023-1" keeps month "1" and gets 30. Likewise
// "" becomes "--30" and month "13" gets 30.
TEST(Rstring, LastDayOfMonth) {
  const std::pair<const char*, const char*> cases[] = {
      {"2015-02-10", "2015-02-28"},
      {"2016-02-10", "2016-02-29"},
      {"1900-02-01", "1900-02-29"},
      {"2100-02-01", "2100-02-29"},
      {"2015-04-01", "2015-04-30"},
      {"2015-12-05", "2015-12-31"},
      {"2015-01-31", "2015-01-31"},
      {"2015-03-01", "2015-03-31"},
      {"2015-05-01", "2015-05-31"},
      {"2015-06-01", "2015-06-30"},
      {"2015-07-01", "2015-07-31"},
      {"2015-08-01", "2015-08-31"},
      {"2015-09-01", "2015-09-30"},
      {"2015-10-01", "2015-10-31"},
      {"2015-11-01", "2015-11-30"},
      {"15-02-03", "2015-02-28"},
      {"51-02-03", "1951-02-28"},
      {"50-01-01", "2050-01-31"},
      {"00-02-01", "2000-02-29"},
      {"99-11-01", "1999-11-30"},
      {"2015-13-01", "2015-13-30"},
      {"2015-05-19 12:30:00", "2015-05-31"},
      {"", "--30"},
      {"1900-01-01", "1900-01-31"},
      {"2024-02-01", "2024-02-29"},
      {"2023-1", "2023-1-30"},
  };
  for (const auto& [date, expected] : cases) EXPECT_EQ(LastDayOfMonth(date), expected) << date;
}

// "abcd" has no digit, "    " trims to nothing, and "20x5" holds a character that is not part of a
// number, so each throws.
TEST(Rstring, LastDayOfMonthFebruaryNeedsANumericYear) {
  for (const char* date : {"abcd-02-01", "    -02-01", "20x5-02-01"})
    EXPECT_THROW(LastDayOfMonth(date), ConversionError) << date;
  // Other months never convert the year.
  EXPECT_EQ(LastDayOfMonth("abcd-03-01"), "abcd-03-31");
}

}  // namespace
}  // namespace brelunt
