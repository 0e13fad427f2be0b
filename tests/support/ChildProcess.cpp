#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#include "tests/support/TempFolder.h"

namespace brelunt::test {

void expectPassesInChild(const std::function<void()>& body, std::chrono::seconds limit) {
  // The child's temporary folder is one the parent made and removes once the child has ended: the
  // child ends with _exit (or is killed), so nothing of its own (the test database's template, a
  // folder it had not yet removed) would remove it. The server's user passes through it to the
  // folders that server databases are made in.
  TempFolder temporary("brelunt-child-");
  ASSERT_EQ(::chmod(temporary.path().c_str(), 0711), 0) << temporary.path();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    bool passed = false;
    try {
      body();
      passed = !::testing::Test::HasFailure();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the child threw: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(passed ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the child did not end within " << limit.count() << " s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the child died of signal " << WTERMSIG(status);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed (its messages are above)";
  }
}

}  // namespace brelunt::test
