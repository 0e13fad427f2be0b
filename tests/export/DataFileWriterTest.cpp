/*
 * Checks how data file names are built. FileNumberText left-pads the number with zeros to six
 * digits and keeps any longer number whole. MakeBaseName joins "OPS", the office code, "C0-" and
 * the start number before ".xml". DataFileName then places the padded file number just before
 * ".xml" of that base name.
 */
#include "export/DataFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "export/ExportRun.h"
#include "tests/export/GroupWriterFixture.h"

namespace brelunt {
namespace {

TEST(DataFileWriter, FileNumberIsPaddedToSixDigitsAndNeverCut) {
  struct Case {
    std::int32_t fileNo;
    const char* text;
  } cases[] = {
      {1, "000001"}, {42, "000042"}, {999999, "999999"}, {1000000, "1000000"}, {12345678, "12345678"},
  };
  // For example, 42 becomes "000042", while 1000000 stays seven digits.
  for (const Case& c : cases) EXPECT_EQ(DataFileWriter::FileNumberText(c.fileNo), c.text) << c.fileNo;
}

class DataFileWriterTest : public test::GroupWriterFixture {};

TEST_F(DataFileWriterTest, NamesJoinOfficeCodeStartNumberAndFileNumber) {
  struct Case {
    const char* officeCode;
    std::int32_t start;
    std::int32_t fileNo;
    const char* baseName;
    const char* fileName;
  } cases[] = {
      {"12", 5, 1, "OPS12C0-5.xml", "OPS12C0-5000001.xml"},
      {"12", 57, 3, "OPS12C0-57.xml", "OPS12C0-57000003.xml"},
      {"12", 0, 1000000, "OPS12C0-0.xml", "OPS12C0-01000000.xml"},
      {"", 2, 1, "OPSC0-2.xml", "OPSC0-2000001.xml"},
      {"1234SR", -3, 10, "OPS1234SRC0--3.xml", "OPS1234SRC0--3000010.xml"},
  };
  for (const Case& c : cases) {
    // DataFileName builds on the form's Run.BaseName, so the base name is stored there first and
    // each case overwrites the last. A start of -3 prints its own sign after "C0-", which gives
    // "--3".
    form_->Run.OfficeCode = c.officeCode;
    form_->Run.BaseName = ExportRun(*form_).MakeBaseName(c.start);
    EXPECT_EQ(form_->Run.BaseName, c.baseName) << c.officeCode << " " << c.start;
    EXPECT_EQ(DataFileWriter(*form_).DataFileName(c.fileNo), c.fileName) << c.officeCode << " " << c.fileNo;
  }
}

}  // namespace
}  // namespace brelunt
