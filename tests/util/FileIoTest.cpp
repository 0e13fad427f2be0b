#include "util/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/support/FifoReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PermissionsEnforced.h"
#include "tests/support/TempFolder.h"
#include "util/FileRefusedError.h"

namespace brelunt {
namespace {

using test::FifoReader;
using test::FileSizeLimit;
using test::PermissionsEnforced;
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

// Files that are not regular files, or larger than the caller allows, are refused at once: a FIFO
// without a writer would block the read for ever and a device may never end. A refusal is told
// apart from an error of the file system.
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
    } catch (const FileRefusedError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read " + path + ": " + c.reason);
    }
  }
  // A regular file whose every read fails (EIO): the start of this process's own memory.
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("mem").c_str()), 0);
  try {
    FileIo::read(dir.file("mem"));
    ADD_FAILURE() << "mem was read";
  } catch (const FileRefusedError& e) {
    ADD_FAILURE() << "an error of the file system taken for a refusal: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("mem")), std::string::npos) << e.what();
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

// A folder that may not be written to, holding a file that may: the file is written in place. Only
// a regular file: never through a link, never into a FIFO (one with a reader would take the write).
TEST(FileIo, ReplaceWritesInPlaceWhenTheFolderCannotBeWritten) {
  struct Case {
    const char* name;
    unsigned fileMode;  // 0: no such file
    bool link;          // the path is a link to a writable file elsewhere
    bool fifo;          // the path is a FIFO with a reader
    bool written;
  } cases[] = {
      {"writable file", 0644, false, false, true},   {"file that is only readable", 0444, false, false, false},
      {"no file", 0, false, false, false},           {"link to a writable file", 0, true, false, false},
      {"FIFO with a reader", 0, false, true, false},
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
    std::optional<FifoReader> reader;
    if (c.fifo) reader.emplace(path);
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
    } else if (c.fifo) {
      EXPECT_EQ(reader->readAvailable(), "") << c.name;
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0) << c.name;
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name;
    } else if (c.fileMode != 0 || c.link) {
      EXPECT_EQ(TempFolder::read(path), "old") << c.name;
    } else {
      EXPECT_FALSE(TempFolder::exists(path)) << c.name;
    }
    EXPECT_EQ(TempFolder::read(elsewhere), "old") << c.name;
    // Nothing is left beside it.
    EXPECT_EQ(namesIn(folder), (c.fileMode != 0 || c.link || c.fifo ? std::vector<std::string>{"Brelunt.psw"}
                                                                    : std::vector<std::string>{}))
        << c.name;
  }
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
