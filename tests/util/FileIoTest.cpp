#include "util/FileIo.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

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

}  // namespace
}  // namespace brelunt
