#include "util/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/PermissionsEnforced.h"
#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

using test::PermissionsEnforced;
using test::TempFolder;

unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(FileIo, ReadsWholeFilesAndTellsAMissingOneApart) {
  TempFolder dir;
  const std::string content("a\0b\r\nżółw", 11);
  TempFolder::write(dir.file("f"), content);
  EXPECT_EQ(FileIo::read(dir.file("f")), content);
  EXPECT_EQ(FileIo::readIfExists(dir.file("none")), std::nullopt);
  EXPECT_EQ(FileIo::readIfExists(dir.file("f/below-a-file")), std::nullopt);
  EXPECT_THROW(FileIo::read(dir.file("none")), std::runtime_error);
  // A file that is there but cannot be read is an error, not missing and not empty.
  EXPECT_THROW(FileIo::readIfExists(dir.path()), std::runtime_error);
}

// Files that are not regular files, or larger than the caller allows, are refused at once: a FIFO
// without a writer would block the read for ever and a device may never end.
TEST(FileIo, ReadRefusesWhatIsNotASmallEnoughRegularFile) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
  TempFolder::write(dir.file("ten"), "0123456789");
  ASSERT_EQ(::truncate(dir.file("ten").c_str(), 10), 0);
  TempFolder::write(dir.file("sparse"), "");
  ASSERT_EQ(::truncate(dir.file("sparse").c_str(), 1LL << 40), 0);  // a terabyte that takes no room
  struct Case {
    const char* name;
    std::size_t maxSize;
    bool refused;
    const char* reason;
  } cases[] = {
      {"fifo", FileIo::kAnySize, true, "not a regular file"},
      {"zero", FileIo::kAnySize, true, "not a regular file"},
      {"ten", 10, false, ""},
      {"ten", 9, true, "larger than 9 bytes"},
      {"sparse", 1 << 20, true, "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (!c.refused) {
      EXPECT_EQ(FileIo::read(path, c.maxSize), "0123456789") << c.name;
      continue;
    }
    try {
      FileIo::readIfExists(path, c.maxSize);
      ADD_FAILURE() << c.name << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read " + path + ": " + c.reason);
    }
  }
}

TEST(FileIo, ReplaceWritesWholeAndKeepsOrSetsThePermissions) {
  TempFolder dir;
  const std::string path = dir.file("f");
  FileIo::replace(path, "one");
  EXPECT_EQ(TempFolder::read(path), "one");
  EXPECT_EQ(modeOf(path), 0644u);

  ::chmod(path.c_str(), 0640);
  FileIo::replace(path, "two");
  EXPECT_EQ(TempFolder::read(path), "two");
  EXPECT_EQ(modeOf(path), 0640u);

  FileIo::replace(path, "secret", 0600);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_FALSE(TempFolder::exists(path + ".new"));
}

TEST(FileIo, FailedReplaceLeavesTheOldFile) {
  TempFolder dir;
  const std::string path = dir.file("f");
  TempFolder::write(path, "old");
  ::mkdir((path + ".new").c_str(), 0700);  // the new file cannot be made
  EXPECT_THROW(FileIo::replace(path, "new"), std::runtime_error);
  EXPECT_EQ(TempFolder::read(path), "old");
  EXPECT_THROW(FileIo::replace(dir.file("no/folder/f"), "x"), std::runtime_error);
}

// A folder that may not be written to, holding a file that may: the file is written in place.
TEST(FileIo, ReplaceWritesInPlaceWhenTheFolderCannotBeWritten) {
  struct Case {
    const char* name;
    unsigned fileMode;  // 0: no such file
    bool link;          // the path is a link to a writable file elsewhere
    bool written;
  } cases[] = {
      {"writable file", 0644, false, true},
      {"file that is only readable", 0444, false, false},
      {"no file", 0, false, false},
      {"link to a writable file", 0, true, false},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string folder = dir.file("program");
    const std::string path = folder + "/Brelunt.psw";
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    TempFolder::write(elsewhere, "old");
    if (c.fileMode != 0) {
      TempFolder::write(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    }
    if (c.link) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
      PermissionsEnforced enforced;
      if (c.written) {
        EXPECT_NO_THROW(FileIo::replace(path, "new content", 0600)) << c.name;
      } else {
        EXPECT_THROW(FileIo::replace(path, "new content", 0600), std::runtime_error) << c.name;
      }
    }
    ::chmod(folder.c_str(), 0755);
    if (c.written) {
      EXPECT_EQ(TempFolder::read(path), "new content") << c.name;
      EXPECT_EQ(modeOf(path), 0600u) << c.name;
    } else if (c.fileMode != 0 || c.link) {
      EXPECT_EQ(TempFolder::read(path), "old") << c.name;
    } else {
      EXPECT_FALSE(TempFolder::exists(path)) << c.name;
    }
    EXPECT_EQ(TempFolder::read(elsewhere), "old") << c.name;
    EXPECT_FALSE(TempFolder::exists(path + ".new")) << c.name;
  }
}

}  // namespace
}  // namespace brelunt
