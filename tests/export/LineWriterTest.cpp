/*
 * Tests LineWriter. Its static Escape, Element and Tag build line text, and an instance writes one
 * file at a time. Create opens the file under a lock, refusing symbolic links and FIFOs without a
 * reader and setting the mode. WriteLine appends CR LF, and Close flushes, syncs and reports
 * failures. CloseAfterFailure closes without reporting, and SyncFolders syncs the folders of files
 * created since its last call. The failure tests use a temporary folder, a lock held from outside,
 * a FIFO reader and /dev/full.
 */
#include "export/LineWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/FifoReader.h"
#include "tests/support/HeldFileLock.h"
#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

using test::FifoReader;
using test::HeldFileLock;
using test::TempFolder;

// Masks to the permission bits so results compare with octal literals such as 0600.
unsigned modeOf(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask);
}

// umask can only be read by setting it, so the second call restores the value the first returned.
unsigned currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The message of what the call throws; "" when it throws nothing.
template <typename Call>
std::string failureOf(Call call) {
  // Only std::runtime_error is caught; anything else propagates. The callers search the result, so
  // a call that throws nothing yields "" and the EXPECT_NE fails.
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

struct EscapeCase {
  std::string value;
  std::string written;
};

TEST(LineWriterTest, EscapeKeepsTheDocumentWellFormed) {
  // ">" is escaped only where it ends "]]>"; "]]&>" is broken by the escaped "&". 0x01 and 0x1f
  // become blanks, while 0x7f is kept.
  const EscapeCase cases[] = {
      {"Kwiatowa & Polna", "Kwiatowa &amp; Polna"},
      {"a<b", "a&lt;b"},
      {"a>b \"x\" 'y'", "a>b \"x\" 'y'"},  // ">" and quotes stay
      {"x]]>y", "x]]&gt;y"},               // the one ">" that may not stand in text
      {"]]]>", "]]]&gt;"},
      {"]>", "]>"},
      {"] ]>", "] ]>"},
      {"]]&>", "]]&amp;>"},
      {"&amp;", "&amp;amp;"},  // no value is taken for markup
      {"a\x01"
       "b\x1f"
       "c\x7f",
       "a b c\x7f"},                                 // forbidden control characters become blanks
      {"a\tb", "a\tb"},                              // TAB stays
      {"a\r\nb\nc\rd", "a&#13;&#10;b&#10;c&#13;d"},  // line ends as references: one line, exact text
      {"Zażółć gęślą jaźń", "Zażółć gęślą jaźń"},    // UTF-8 letters pass whole
      {"", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(LineWriter::Escape(c.value), c.written) << c.value;
}

// An empty value still gets a start and an end tag. Tag adds only the indent and leaves its text
// unescaped.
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
  // The older content must be gone after Create. The expected bytes show that no byte order mark
  // is written and that "ł" is written as UTF-8.
  TempFolder::write(path, "an older file that is replaced whole");
  {
    LineWriter writer;
    writer.Create(path);
    EXPECT_TRUE(writer.IsOpen());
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
  // Each line is 998 characters plus CR LF, so 200 lines make 200 × 1000 = 200,000 bytes.
  for (int i = 0; i < 200; ++i) writer.WriteLine(line);  // 200,000 bytes
  // At most the stdio buffer may still be held back.
  EXPECT_GE(std::filesystem::file_size(path), 200000u - BUFSIZ);
  writer.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 200000u);
}

TEST(LineWriterTest, FailuresThrow) {
  TempFolder dir;
  LineWriter writer;
  // A missing folder makes Create throw and leaves the writer closed. Writing to a closed writer
  // throws too.
  EXPECT_THROW(writer.Create(dir.file("missing/out.xml")), std::runtime_error);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_THROW(writer.WriteLine("no file"), std::runtime_error);
  EXPECT_NO_THROW(writer.Close());  // nothing open: nothing to report
}

// /dev/full opens but every write fails with no space. A short line fails only when Close flushes
// it, and Close still leaves the writer closed.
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
    // 4 × BUFSIZ bytes overflow the buffer, so the failure shows during WriteLine.
    // CloseAfterFailure is called without an expectation, so it must not throw here.
    EXPECT_THROW(writer.WriteLine(std::string(4 * BUFSIZ, 'x')), std::runtime_error);
    writer.CloseAfterFailure();
    EXPECT_FALSE(writer.IsOpen());
  }
}

// The lock is checked before the file is emptied: the other run's bytes survive. Once the lock is
// released, Create truncates the file.
TEST(LineWriterTest, AFileLockedByAnotherRunIsLeftAsItIs) {
  TempFolder dir;
  const std::string path = dir.file("OPS12C0-57000001.xml");
  TempFolder::write(path, "another run's file\r\n");
  LineWriter writer;
  {
    const HeldFileLock otherRun(path);
    EXPECT_NE(failureOf([&] { writer.Create(path); }).find("open in another program"), std::string::npos);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(TempFolder::read(path), "another run's file\r\n");  // not emptied
  }
  writer.Create(path);  // free again: replaced
  writer.Close();
  EXPECT_EQ(TempFolder::read(path), "");
}

// One writer can be reused. The lock is taken by each Create and released by either close.
TEST(LineWriterTest, TheLockLastsFromCreationUntilTheFileIsClosed) {
  TempFolder dir;
  const std::string path = dir.file("out.xml");
  LineWriter writer;
  writer.Create(path);
  EXPECT_TRUE(HeldFileLock::isLocked(path));
  writer.WriteLine("x");
  EXPECT_TRUE(HeldFileLock::isLocked(path));
  writer.Close();
  EXPECT_FALSE(HeldFileLock::isLocked(path));

  writer.Create(path);
  EXPECT_TRUE(HeldFileLock::isLocked(path));
  writer.CloseAfterFailure();
  EXPECT_FALSE(HeldFileLock::isLocked(path));
}

// A link at the file name is refused whether it points to a file or nowhere. The target keeps its
// content and the dangling target is never created. A linked folder in the path is followed.
TEST(LineWriterTest, ASymbolicLinkAtTheFileNameIsRefusedButTheFolderMayBeOne) {
  TempFolder dir;
  const std::string outside = dir.file("outside.xml");
  const std::string nowhere = dir.file("nowhere.xml");
  TempFolder::write(outside, "outside\r\n");
  std::filesystem::create_symlink(outside, dir.file("to-a-file.xml"));
  std::filesystem::create_symlink(nowhere, dir.file("dangling.xml"));
  for (const char* name : {"to-a-file.xml", "dangling.xml"}) {
    LineWriter writer;
    EXPECT_NE(failureOf([&] { writer.Create(dir.file(name)); }).find("symbolic link"), std::string::npos) << name;
    EXPECT_FALSE(writer.IsOpen()) << name;
  }
  EXPECT_EQ(TempFolder::read(outside), "outside\r\n");
  EXPECT_FALSE(TempFolder::exists(nowhere));

  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory_symlink(dir.file("real"), dir.file("linked"));
  LineWriter writer;
  writer.Create(dir.file("linked/out.xml"));
  writer.WriteLine("x");
  writer.Close();
  EXPECT_EQ(TempFolder::read(dir.file("real/out.xml")), "x\r\n");
}

TEST(LineWriterTest, OwnerOnlyFilesAreNarrowedAndUsualFilesKeepTheirMode) {
  // The mode a file created with 0666 gets under the current umask.
  const unsigned usualNew = 0666 & ~currentUmask();
  struct Case {
    LineWriter::Access access;
    std::optional<unsigned> existing;  // the mode of a file already at the path
    unsigned expected;
  };
  const Case cases[] = {
      {LineWriter::Access::OwnerOnly, std::nullopt, 0600}, {LineWriter::Access::OwnerOnly, 0644, 0600},
      {LineWriter::Access::OwnerOnly, 0400, 0400},  // grants no one else anything: left alone
      {LineWriter::Access::Usual, std::nullopt, usualNew}, {LineWriter::Access::Usual, 0640, 0640},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string path = dir.file("out.xml");
    if (c.existing) {
      TempFolder::write(path, "older");
      std::filesystem::permissions(path, static_cast<std::filesystem::perms>(*c.existing));
    }
    LineWriter writer;
    // Skips cases the user cannot open for writing, such as 0400 for a user without root's rights.
    if (c.existing && ::access(path.c_str(), W_OK) != 0) continue;  // read-only to a user without root's rights
    writer.Create(path, c.access);
    writer.Close();
    EXPECT_EQ(modeOf(path), c.expected) << std::oct << (c.existing ? *c.existing : 0u);
  }
}

// Without a reader Create must throw at once. With a reader, Close fails on the sync yet still
// closes, and the reader has received the whole line.
TEST(LineWriterTest, AFifoFailsAtOnceWithoutAReaderAndCannotBeSyncedWithOne) {
  TempFolder dir;
  const std::string path = dir.file("pipe.xml");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  LineWriter writer;
  EXPECT_THROW(writer.Create(path), std::runtime_error);  // rather than waiting for a reader
  std::filesystem::remove(path);

  FifoReader reader(path);
  writer.Create(path);
  writer.WriteLine("line");
  EXPECT_NE(failureOf([&] { writer.Close(); }).find("Cannot sync"), std::string::npos);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(reader.readAvailable(), "line\r\n");  // written whole; only the sync failed
}

// Files in folders a and b are synced together on the first call. After a is renamed, its recorded
// path no longer exists and the call throws. The next call succeeds, so failed folders are not
// kept for later.
TEST(LineWriterTest, SyncFoldersSyncsTheFoldersOfTheFilesCreatedSinceItsLastCall) {
  TempFolder dir;
  std::filesystem::create_directory(dir.file("a"));
  std::filesystem::create_directory(dir.file("b"));
  LineWriter writer;
  for (const char* name : {"a/1.xml", "a/2.xml", "b/3.xml"}) {
    writer.Create(dir.file(name));
    writer.Close();
  }
  EXPECT_NO_THROW(writer.SyncFolders());

  writer.Create(dir.file("a/4.xml"));
  writer.Close();
  std::filesystem::rename(dir.file("a"), dir.file("c"));
  EXPECT_THROW(writer.SyncFolders(), std::runtime_error);  // a failure is reported, not passed over
  EXPECT_NO_THROW(writer.SyncFolders());                   // each call takes its folders once
}

}  // namespace
}  // namespace brelunt
