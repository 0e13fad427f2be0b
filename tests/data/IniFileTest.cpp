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

// A file saved as "Unicode" by a Windows editor: UTF-16 LE after its byte-order mark, in a folder
// whose name has Polish letters. It is read as such, and a value written into it keeps the file
// UTF-16 LE with its byte-order mark and every other line as it was, a surrogate pair included.
TEST(IniFile, ReadsAndWritesAUtf16LeFile) {
  using namespace std::string_literals;
  const std::string bom = "\xFF\xFE"s;
  const std::string comment =  // "; Łódź 😀"
      ";\0 \0\x41\x01\xF3\0d\0\x7A\x01 \0\x3D\xD8\0\xDE\r\0\n\0"s;
  const std::string baza =  // "[Baza]"
      "[\0B\0a\0z\0a\0]\0\r\0\n\0"s;
  const std::string tervol =  // "Tervol=/srv/żółw.fdb"
      "T\0e\0r\0v\0o\0l\0=\0/\0s\0r\0v\0/\0\x7C\x01\xF3\0\x42\x01w\0.\0f\0d\0b\0\r\0\n\0"s;
  const std::string plik =  // "[Plik]"
      "[\0P\0l\0i\0k\0]\0\r\0\n\0"s;
  const std::string oldParor =  // "paror_p=/stary.xml"
      "p\0a\0r\0o\0r\0_\0p\0=\0/\0s\0t\0a\0r\0y\0.\0x\0m\0l\0\r\0\n\0"s;
  const std::string newParor =  // "paror_p=/eksport/źdźbło.xml"
      "p\0a\0r\0o\0r\0_\0p\0=\0/\0e\0k\0s\0p\0o\0r\0t\0/\0\x7A\x01"
      "d\0\x7A\x01"
      "b\0\x42\x01o\0.\0x\0m\0l\0\r\0\n\0"s;
  const std::string katalog =  // "[Katalog]"
      "[\0K\0a\0t\0a\0l\0o\0g\0]\0\r\0\n\0"s;
  const std::string dane =  // "Dane=/dane/gęś/"
      "D\0a\0n\0e\0=\0/\0d\0a\0n\0e\0/\0g\0\x19\x01\x5B\x01/\0\r\0\n\0"s;

  TempFolder dir;
  const std::string folder = dir.file("Łódź");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/Brelunt.ini";
  TempFolder::write(path, bom + comment + baza + tervol + plik + oldParor);
  IniFile ini(path);
  EXPECT_EQ(ini.readString("Baza", "Tervol", "default"), "/srv/żółw.fdb");
  EXPECT_EQ(ini.readString("Plik", "paror_p", "default"), "/stary.xml");

  ini.writeString("Plik", "paror_p", "/eksport/źdźbło.xml");
  ini.writeString("Katalog", "Dane", "/dane/gęś/");
  EXPECT_EQ(TempFolder::read(path), bom + comment + baza + tervol + plik + newParor + katalog + dane);
  EXPECT_EQ(ini.readString("Katalog", "Dane", "default"), "/dane/gęś/");
}

// UTF-16 that UTF-8 cannot hold whole, and a value that is not UTF-8 text for a UTF-16 file: an
// error that names the file, never a file read in part or written with characters lost; the file
// stays as it was.
TEST(IniFile, Utf16ThatCannotBeHeldWholeIsAnErrorAndIsKept) {
  using namespace std::string_literals;
  const std::string section = "\xFF\xFE[\0P\0l\0i\0k\0]\0\n\0k\0=\0v\0\n\0"s;
  const std::pair<const char*, std::string> unreadable[] = {
      {"odd number of octets", section + "x"},
      {"high surrogate alone", section + ";\0\x3D\xD8\n\0"s},
      {"low surrogate alone", section + ";\0\x00\xDE\n\0"s},
  };
  for (const auto& [name, content] : unreadable) {
    TempFolder dir;
    const std::string path = dir.file("b.ini");
    TempFolder::write(path, content);
    IniFile ini(path);
    try {
      ini.readString("Plik", "k", "default");
      ADD_FAILURE() << name << ": read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << name << ": " << e.what();
    }
    EXPECT_THROW(ini.writeString("Plik", "k", "w"), std::runtime_error) << name;
    EXPECT_EQ(TempFolder::read(path), content) << name;
  }
  TempFolder dir;
  const std::string path = dir.file("b.ini");
  TempFolder::write(path, section);
  EXPECT_THROW(IniFile(path).writeString("Plik", "k", "/dane_\xB3\xF3\x64\x9F/"), std::runtime_error);
  EXPECT_EQ(TempFolder::read(path), section);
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
