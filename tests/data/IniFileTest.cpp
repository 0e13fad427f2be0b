#include "data/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

using test::TempFolder;

const char* const kSample =
    "; settings of Brelunt\r\n"
    "[Baza]\r\n"
    "Tervol = /srv/tervol.fdb  \r\n"
    "Empty=\r\n"
    "Tervol=/second/wins/not.fdb\r\n"
    "\r\n"
    "[plik]\r\n"
    "ZasilanieCalosciowe=Tak\r\n"
    "Path=a=b\r\n"
    "[Katalog]\r\n"
    "Dane=/dane/żółw/\r\n";

TEST(IniFile, ReadRules) {
  TempFolder dir;
  TempFolder::write(dir.file("b.ini"), kSample);
  IniFile ini(dir.file("b.ini"));
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Baza", "Tervol", "/srv/tervol.fdb"},  // trimmed; the first of two equal keys wins
      {"BAZA", "tervol", "/srv/tervol.fdb"},  // names match without regard to case
      {"Baza", "Empty", ""},                  // present and empty: not the default
      {"Baza", "Missing", "default"},
      {"Nowhere", "Tervol", "default"},
      {"Plik", "ZasilanieCalosciowe", "Tak"},
      {"Plik", "Path", "a=b"},                // the value is the text after the first "="
      {"Katalog", "Dane", "/dane/żółw/"},
      {"Katalog", "Tervol", "default"},       // keys belong to their own section
  };
  for (const Case& c : cases) EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, MissingFileGivesDefaults) {
  TempFolder dir;
  IniFile ini(dir.file("none.ini"));
  EXPECT_EQ(ini.readString("Baza", "Tervol", "x"), "x");
}

TEST(IniFile, WriteChangesOneKeyInPlaceAndKeepsTheRest) {
  TempFolder dir;
  TempFolder::write(dir.file("b.ini"), kSample);
  IniFile ini(dir.file("b.ini"));
  ini.writeString("PLIK", "zasilaniecalosciowe", "Nie");
  ini.writeString("Katalog", "Dane", "/nowe/");
  ini.writeString("Plik", "paror_p", "/x/paror_p.xml");
  EXPECT_EQ(TempFolder::read(dir.file("b.ini")),
            "; settings of Brelunt\r\n"
            "[Baza]\r\n"
            "Tervol = /srv/tervol.fdb  \r\n"
            "Empty=\r\n"
            "Tervol=/second/wins/not.fdb\r\n"
            "\r\n"
            "[plik]\r\n"
            "zasilaniecalosciowe=Nie\r\n"
            "Path=a=b\r\n"
            "paror_p=/x/paror_p.xml\r\n"
            "[Katalog]\r\n"
            "Dane=/nowe/\r\n");
  EXPECT_EQ(ini.readString("Plik", "ZasilanieCalosciowe", ""), "Nie");
}

TEST(IniFile, WriteAddsSectionAndCreatesFile) {
  TempFolder dir;
  IniFile ini(dir.file("new.ini"));
  ini.writeString("Katalog", "Dane", "/d/");
  ini.writeString("Plik", "paror_c", "/p/c.xml");
  ini.writeString("Katalog", "Inny", "1");
  EXPECT_EQ(TempFolder::read(dir.file("new.ini")), "[Katalog]\nDane=/d/\nInny=1\n[Plik]\nparor_c=/p/c.xml\n");
}

TEST(IniFile, WriteIntoAFileWithoutFinalLineEnd) {
  TempFolder dir;
  TempFolder::write(dir.file("b.ini"), "[Baza]\nTervol=x");
  IniFile ini(dir.file("b.ini"));
  ini.writeString("Baza", "Tervol", "y");
  EXPECT_EQ(TempFolder::read(dir.file("b.ini")), "[Baza]\nTervol=y");
  ini.writeString("Plik", "k", "v");
  EXPECT_EQ(TempFolder::read(dir.file("b.ini")), "[Baza]\nTervol=y\n[Plik]\nk=v\n");
}

TEST(IniFile, FailedWriteIsAnErrorAndKeepsTheFile) {
  TempFolder dir;
  IniFile missingFolder(dir.file("no/such/folder.ini"));
  EXPECT_THROW(missingFolder.writeString("Plik", "k", "v"), std::runtime_error);

  TempFolder::write(dir.file("b.ini"), "[Plik]\nk=old\n");
  IniFile ini(dir.file("b.ini"));
  EXPECT_THROW(ini.writeString("Plik", "k", "two\nlines"), std::runtime_error);
  EXPECT_EQ(TempFolder::read(dir.file("b.ini")), "[Plik]\nk=old\n");
}

// A file that is there but cannot be read is neither a file without the key nor an empty file: a
// read gives an error instead of the default, and a write does not put one key in place of it all.
TEST(IniFile, AFileThatCannotBeReadIsAnErrorAndIsNotReplaced) {
  TempFolder dir;
  const std::string path = dir.file("b.ini");
  // A regular file whose every read fails (EIO): the start of this process's own memory.
  ASSERT_EQ(::symlink("/proc/self/mem", path.c_str()), 0);
  IniFile ini(path);
  EXPECT_THROW(ini.readString("Baza", "Tervol", "default"), std::runtime_error);
  EXPECT_THROW(ini.writeString("Plik", "k", "v"), std::runtime_error);
  char target[64] = {};
  ASSERT_GT(::readlink(path.c_str(), target, sizeof target - 1), 0) << "the file was replaced";
  EXPECT_STREQ(target, "/proc/self/mem");
  EXPECT_FALSE(TempFolder::exists(path + ".tmp"));
}

}  // namespace
}  // namespace brelunt
