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
      {"Plik", "Path", "a=b"},  // the value is the text after the first "="
      {"Katalog", "Dane", "/dane/żółw/"},
      {"Katalog", "Tervol", "default"},  // keys belong to their own section
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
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

// What users of the Windows reader rely on: quotes around a value, the first of two sections of one
// name, a file saved in code page 1250.
TEST(IniFile, ReadsAsWindowsDoes) {
  struct Case {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"double quotes", "[Baza]\nTervol=\"host:/db.fdb\"\n", "Baza", "Tervol", "host:/db.fdb"},
      {"single quotes", "[Plik]\nMaksymalnaLiczbaObiektow='3'\n", "Plik", "MaksymalnaLiczbaObiektow", "3"},
      {"quotes after trimming", "[Baza]\nTervol =  \" /db.fdb \"  \n", "Baza", "Tervol", " /db.fdb "},
      {"empty quotes", "[Baza]\nFrazaHasla=\"\"\n", "Baza", "FrazaHasla", ""},
      {"quotes that do not match", "[Baza]\nTervol=\"/db.fdb'\n", "Baza", "Tervol", "\"/db.fdb'"},
      {"one quote", "[Baza]\nTervol=\"\n", "Baza", "Tervol", "\""},
      {"quotes inside", "[Baza]\nTervol=a\"b\"\n", "Baza", "Tervol", "a\"b\""},
      {"first of two sections", "[Baza]\nTervol=first\n[Plik]\n[BAZA]\nTervol=second\n", "Baza", "Tervol", "first"},
      {"key only in the second section", "[Baza]\nInny=1\n[Baza]\nTervol=second\n", "Baza", "Tervol", "default"},
      {"code page 1250", "[Katalog]\r\nDane=/dane_\xB3\xF3\x64\x9F/\r\n", "Katalog", "Dane", "/dane_łódź/"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Katalog]\nDane=/dane_łódź/\n", "Katalog", "Dane", "/dane_łódź/"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    TempFolder::write(dir.file("b.ini"), c.file);
    EXPECT_EQ(IniFile(dir.file("b.ini")).readString(c.section, c.key, "default"), c.expected) << c.name;
  }
}

TEST(IniFile, WriteKeepsTheFilesEncoding) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"code page 1250", "; \xA3\xF3\x64\x9F\r\n[Katalog]\r\nDane=/stare_\xB3\xF3\x64\x9F/\r\n",
       "; \xA3\xF3\x64\x9F\r\n[Katalog]\r\nDane=/nowe_\xBF\xF3\xB3w/\r\n"},
      {"UTF-8", "; Łódź\n[Katalog]\nDane=/stare/\n", "; Łódź\n[Katalog]\nDane=/nowe_żółw/\n"},
      {"byte-order mark", "\xEF\xBB\xBF[Katalog]\nDane=/stare/\n", "\xEF\xBB\xBF[Katalog]\nDane=/nowe_żółw/\n"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    TempFolder::write(dir.file("b.ini"), c.before);
    IniFile ini(dir.file("b.ini"));
    ini.writeString("Katalog", "Dane", "/nowe_żółw/");
    EXPECT_EQ(TempFolder::read(dir.file("b.ini")), c.after) << c.name;
    EXPECT_EQ(ini.readString("Katalog", "Dane", ""), "/nowe_żółw/") << c.name;
  }
  // A character that code page 1250 lacks cannot go into such a file: an error, and the file stays.
  TempFolder dir;
  const std::string before = "[Katalog]\nDane=/\xB3\xF3\x64\x9F/\n";
  TempFolder::write(dir.file("b.ini"), before);
  EXPECT_THROW(IniFile(dir.file("b.ini")).writeString("Katalog", "Dane", "/日本/"), std::runtime_error);
  EXPECT_EQ(TempFolder::read(dir.file("b.ini")), before);
}

// A FIFO, a device behind a link and a file far larger than any configuration are refused at once
// like a file that cannot be read, both by a read and by a write, and none of them is replaced.
TEST(IniFile, RefusesWhatIsNotAConfigurationFileWithoutBlocking) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero.ini").c_str()), 0);
  TempFolder::write(dir.file("big.ini"), "[Baza]\nTervol=/db.fdb\n");
  ASSERT_EQ(::truncate(dir.file("big.ini").c_str(), IniFile::kMaxFileSize + 1), 0);
  TempFolder::write(dir.file("largest.ini"), "[Baza]\nTervol=/db.fdb\n;");
  ASSERT_EQ(::truncate(dir.file("largest.ini").c_str(), IniFile::kMaxFileSize), 0);
  EXPECT_EQ(IniFile(dir.file("largest.ini")).readString("Baza", "Tervol", ""), "/db.fdb");
  for (const char* name : {"fifo.ini", "zero.ini", "big.ini"}) {
    IniFile ini(dir.file(name));
    EXPECT_THROW(ini.readString("Baza", "Tervol", "default"), std::runtime_error) << name;
    EXPECT_THROW(ini.writeString("Plik", "k", "v"), std::runtime_error) << name;
  }
  struct stat st {};
  ASSERT_EQ(::lstat(dir.file("fifo.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(dir.file("zero.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
}  // namespace brelunt
