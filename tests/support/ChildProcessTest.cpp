#include "tests/support/ChildProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace brelunt::test {
namespace {

// Points TMPDIR at a folder for as long as it lives.
class TmpdirAt {
public:
  explicit TmpdirAt(const std::string& folder) {
    if (const char* value = std::getenv("TMPDIR")) old_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirAt() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TmpdirAt(const TmpdirAt&) = delete;
  TmpdirAt& operator=(const TmpdirAt&) = delete;

private:
  std::optional<std::string> old_;
};

// What a child leaves in its temporary folder (as the test database's template, which a process
// removes only when it ends normally) is gone once the child has ended, however it ended: its own
// cleanup runs neither after _exit nor after SIGKILL.
TEST(ExpectPassesInChild, WhatTheChildLeftInItsTemporaryFolderIsGoneAfterIt) {
  enum class End { Passes, Throws, IsKilled, HangsPastTheLimit };
  const struct {
    const char* name;
    End end;
    const char* failure;  // what the parent records, if anything
  } cases[] = {
      {"passes", End::Passes, nullptr},
      {"throws", End::Throws, "the child failed"},
      {"is killed", End::IsKilled, "the child died of signal 9"},
      {"hangs past its limit", End::HangsPastTheLimit, "the child did not end within 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temporary;
    const TmpdirAt tmpdir(temporary.path());
    ::testing::TestPartResultArray failures;
    {
      const ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      expectPassesInChild(
          [&c] {
            const std::filesystem::path left = std::filesystem::temp_directory_path() / "left-by-the-child";
            std::filesystem::create_directory(left);
            TempFolder::write((left / "test.fdb").string(), "a database");
            if (c.end == End::Throws) throw std::runtime_error("the body failed");
            if (c.end == End::IsKilled) ::raise(SIGKILL);
            if (c.end == End::HangsPastTheLimit) std::this_thread::sleep_for(std::chrono::seconds(60));
          },
          std::chrono::seconds(1));
    }
    if (c.failure) {
      ASSERT_EQ(failures.size(), 1);
      EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.failure), std::string::npos)
          << failures.GetTestPartResult(0).message();
    } else {
      EXPECT_EQ(failures.size(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  }
}

}  // namespace
}  // namespace brelunt::test
