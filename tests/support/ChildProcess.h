#pragma once

#include <chrono>
#include <functional>

namespace brelunt::test {

// Runs part of a test in a child process of its own, so that what it does to the whole process (a
// signal received, the client library's state, a hang) stays there. The child prints its own gtest
// failures; the parent records a failure when the child failed, threw, died or did not end within
// the limit (then it is killed). The child's temporary folder (TMPDIR) is one of its own, which the
// parent removes with all in it once the child has ended. Call it before the test process itself
// uses the client library.
void expectPassesInChild(const std::function<void()>& body, std::chrono::seconds limit);

}  // namespace brelunt::test
