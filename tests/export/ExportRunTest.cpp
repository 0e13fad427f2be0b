/*
 * Covers three pieces of the export run. AmountText formats money with two decimals.
 * AdvancePosition keeps the running maxima of schedule and list ids, which the export stores as
 * its position. LookupBenefitName turns a benefit code into its name from dictionary 5.
 */
#include "export/ExportRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "export/RunVariables.h"
#include "tests/export/GroupWriterFixture.h"
#include "util/ConversionError.h"

namespace brelunt {
namespace {

TEST(ExportRunAmount, TwoDecimalsRoundedHalfAwayFromZeroOnTheDecimalValue) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0.00"},
      {-0.0, "0.00"},
      {0.25, "0.25"},
      {0.4, "0.40"},
      {0.5, "0.50"},
      {0.51, "0.51"},
      {12.5, "12.50"},
      {1234.5, "1234.50"},
      {1234567.891, "1234567.89"},
      {9999999999999.99, "9999999999999.99"},  // the largest NUMERIC(15,2)
      // Halves of the decimal value go up although the nearest double lies just below them.
      {0.125, "0.13"},
      {2.675, "2.68"},
      {1.005, "1.01"},
      {0.005, "0.01"},
      {0.0049, "0.00"},
      {0.135, "0.14"},
      {9.995, "10.00"},
      {999.995, "1000.00"},
      {0.1 + 0.2, "0.30"},  // binary noise does not show
      {1e-9, "0.00"},
      {1e20, "100000000000000000000.00"},
      {-0.001, "0.00"},
      {-0.005, "-0.01"},
      {-20, "-20.00"},
      {-2.675, "-2.68"},
  };
  // Halves round away from zero on the written decimal, so 2.675 gives 2.68 and -2.675 gives
  // -2.68. A negative value that rounds to zero prints "0.00" with no minus sign.
  for (const Case& c : cases) EXPECT_EQ(ExportRun::AmountText(c.value), c.text) << c.value;
  // A value with no finite decimal form throws ConversionError instead of producing text.
  EXPECT_THROW(ExportRun::AmountText(std::numeric_limits<double>::infinity()), ConversionError);
  EXPECT_THROW(ExportRun::AmountText(std::numeric_limits<double>::quiet_NaN()), ConversionError);
}

TEST(ExportRunPosition, RunningMaximaNeverFallAndList1000000NeverCounts) {
  struct Case {
    std::int32_t idharm, idlistap;
    std::int32_t maxIdHarm, maxIdListaP;  // after the row, starting from 50 and 20
  } cases[] = {
      {60, 30, 60, 30}, {40, 10, 50, 20}, {50, 20, 50, 20},         {60, 1000000, 60, 20},
      {0, 0, 50, 20},   {-5, -5, 50, 20}, {51, 999999, 51, 999999}, {51, 1000001, 51, 1000001},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh maxima of 50 and 20, so the cases do not carry over.
    RunVariables run;
    run.MaxIdHarm = 50;
    run.MaxIdListaP = 20;
    // A maximum is only raised, never lowered, so 0 or -5 leave both alone. List id 1000000 is
    // skipped, yet its schedule id still counts: the row (60, 1000000) gives (60, 20).
    ExportRun::AdvancePosition(run, c.idharm, c.idlistap);
    EXPECT_EQ(run.MaxIdHarm, c.maxIdHarm) << c.idharm << " " << c.idlistap;
    EXPECT_EQ(run.MaxIdListaP, c.maxIdListaP) << c.idharm << " " << c.idlistap;
  }
}

class ExportRunTest : public test::GroupWriterFixture {};

TEST_F(ExportRunTest, BenefitNameLookup) {
  exec(
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'AB12', ' zasiłek rodzinny ');"
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (4, 'SW02', 'inny słownik');"
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW03', '   ');");
  ExportRun run(*form_);
  // The stored name is trimmed and followed by " (przyznany dla : ", the first name, a blank, the
  // surname and ")". Empty names still leave both blanks.
  EXPECT_EQ(run.LookupBenefitName("AB12", "Jan", "Nowak"), "zasiłek rodzinny (przyznany dla : Jan Nowak)");
  EXPECT_EQ(run.LookupBenefitName("AB12", "", ""), "zasiłek rodzinny (przyznany dla :  )");
  // The code acts as a pattern: "AB1%" finds AB12, while "AB1" matches no code exactly and yields
  // "".
  EXPECT_EQ(run.LookupBenefitName("AB1%", "Jan", "Nowak"), "zasiłek rodzinny (przyznany dla : Jan Nowak)");
  EXPECT_EQ(run.LookupBenefitName("AB1", "Jan", "Nowak"), "");
  EXPECT_EQ(run.LookupBenefitName("SW02", "Jan", "Nowak"), "");  // only dictionary 5
  EXPECT_EQ(run.LookupBenefitName("SW03", "Jan", "Nowak"), "");  // blank name
}

}  // namespace
}  // namespace brelunt
