#include "util/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

namespace brelunt {
namespace {

using test::FileSizeLimit;
using test::TempFolder;

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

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
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

TEST(FileIo, FailedReplaceLeavesTheOldFileAndNoLeftover) {
  TempFolder dir;
  const std::string path = dir.file("f");
  TempFolder::write(path, "old");
  {
    const FileSizeLimit limit(2);  // the new content cannot be written whole
    EXPECT_THROW(FileIo::replace(path, "new"), std::runtime_error);
  }
  EXPECT_EQ(TempFolder::read(path), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
  EXPECT_THROW(FileIo::replace(dir.file("no/folder/f"), "x"), std::runtime_error);
}

// Links placed beside the file, or at its own name, by someone who may write to the folder: the
// files they point to keep their content and permissions, and the new file takes the name.
TEST(FileIo, ReplaceNeverWritesThroughALink) {
  struct Case {
    const char* name;
    const char* link;  // where the link is placed, beside "f"
  } cases[] = {
      {"the name the temporary file used to have", "f.new"},
      {"the file's own name", "f"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    TempFolder outside;
    const std::string victim = outside.file("victim");
    TempFolder::write(victim, "keep me");
    ::chmod(victim.c_str(), 0644);
    ASSERT_EQ(::symlink(victim.c_str(), dir.file(c.link).c_str()), 0) << c.name;

    FileIo::replace(dir.file("f"), "secret", 0600);

    EXPECT_EQ(TempFolder::read(victim), "keep me") << c.name;
    EXPECT_EQ(modeOf(victim), 0644u) << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("f").c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(TempFolder::read(dir.file("f")), "secret") << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    // Only the file and the planted link (unless it was at the file's name) remain.
    std::vector<std::string> expected{"f"};
    if (std::string(c.link) != "f") expected.push_back(c.link);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected) << c.name;
  }
}

}  // namespace
}  // namespace brelunt
