#include "export/LineWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

using test::TempFolder;

struct EscapeCase {
  std::string value;
  std::string written;
};

TEST(LineWriterTest, EscapeKeepsTheDocumentWellFormed) {
  const EscapeCase cases[] = {
      {"Kwiatowa & Polna", "Kwiatowa &amp; Polna"},
      {"a<b", "a&lt;b"},
      {"a>b \"x\" 'y'", "a>b \"x\" 'y'"},             // ">" and quotes stay
      {"x]]>y", "x]]&gt;y"},                          // the one ">" that may not stand in text
      {"]]]>", "]]]&gt;"},
      {"]>", "]>"},
      {"] ]>", "] ]>"},
      {"]]&>", "]]&amp;>"},
      {"&amp;", "&amp;amp;"},                          // no value is taken for markup
      {"a\x01" "b\x1f" "c\x7f", "a b c\x7f"},          // forbidden control characters become blanks
      {"a\tb", "a\tb"},                                // TAB stays
      {"a\r\nb\nc\rd", "a&#13;&#10;b&#10;c&#13;d"},       // line ends as references: one line, exact text
      {"Zażółć gęślą jaźń", "Zażółć gęślą jaźń"},      // UTF-8 letters pass whole
      {"", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(LineWriter::Escape(c.value), c.written) << c.value;
}

TEST(LineWriterTest, ElementLineIndentsEscapesAndNeverUsesTheEmptyForm) {
  EXPECT_EQ(LineWriter::Element(3, "Ulica", "A & <B>"), "\t\t\t<Ulica>A &amp; &lt;B></Ulica>");
  EXPECT_EQ(LineWriter::Element(2, "Nip", ""), "\t\t<Nip></Nip>");
  EXPECT_EQ(LineWriter::Element(0, "X", "1"), "<X>1</X>");
  // Fixed texts are written as they are.
  EXPECT_EQ(LineWriter::Tag(1, R"(<PoczatekDanych NrCyklu="0" Numer="0"/>)"),
            "\t<PoczatekDanych NrCyklu=\"0\" Numer=\"0\"/>");
}

TEST(LineWriterTest, WritesUtf8LinesWithCrLfAndNoByteOrderMark) {
  TempFolder dir;
  const std::string path = dir.file("out.xml");
  TempFolder::write(path, "an older file that is replaced whole");
  {
    LineWriter writer;
    writer.Create(path);
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.Path(), path);
    writer.WriteLine("<?xml version=\"1.0\"?>");
    writer.WriteLine("\t<a>ł</a>");
    writer.Close();
    EXPECT_FALSE(writer.IsOpen());
  }
  EXPECT_EQ(TempFolder::read(path), "<?xml version=\"1.0\"?>\r\n\t<a>\xC5\x82</a>\r\n");
}

TEST(LineWriterTest, LinesReachTheFileAsTheyAreWritten) {
  TempFolder dir;
  const std::string path = dir.file("big.xml");
  LineWriter writer;
  writer.Create(path);
  const std::string line(998, 'x');
  for (int i = 0; i < 200; ++i) writer.WriteLine(line);  // 200,000 bytes
  // At most the stdio buffer may still be held back.
  EXPECT_GE(std::filesystem::file_size(path), 200000u - BUFSIZ);
  writer.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 200000u);
}

TEST(LineWriterTest, FailuresThrow) {
  TempFolder dir;
  LineWriter writer;
  EXPECT_THROW(writer.Create(dir.file("missing/out.xml")), std::runtime_error);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_THROW(writer.WriteLine("no file"), std::runtime_error);
  EXPECT_NO_THROW(writer.Close());  // nothing open: nothing to report
}

TEST(LineWriterTest, AFullDiskIsReportedAlsoWhenItShowsOnlyAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    LineWriter writer;
    writer.Create("/dev/full");
    writer.WriteLine("short");  // stays in the stdio buffer
    EXPECT_THROW(writer.Close(), std::runtime_error);
    EXPECT_FALSE(writer.IsOpen());
  }
  {
    LineWriter writer;
    writer.Create("/dev/full");
    EXPECT_THROW(writer.WriteLine(std::string(4 * BUFSIZ, 'x')), std::runtime_error);
    writer.CloseAfterFailure();
    EXPECT_FALSE(writer.IsOpen());
  }
}

}  // namespace
}  // namespace brelunt
