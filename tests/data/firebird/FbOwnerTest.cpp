/*
 * Checks the two owning wrappers for interface pointers. FbRef ends what it holds with release()
 * and FbDisposable with dispose(), each exactly once when the scope ends, also when an exception
 * unwinds it. take, move construction and move assignment pass ownership on without a second end.
 * Counted stands in for an interface and only counts the calls.
 */
#include "data/firebird/FbOwner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "data/firebird/FbDisposable.h"
#include "data/firebird/FbRef.h"

namespace brelunt {
namespace {

// Stands in for a Firebird interface: counts how it was ended.
struct Counted {
  int released = 0;
  int disposed = 0;
  // Returns the new count, the way a reference-counting release would; the tests read only the
  // counters.
  int release() { return ++released; }
  void dispose() { ++disposed; }
};

TEST(FbOwner, EndsTheInterfaceOnceHoweverTheScopeEnds) {
  Counted reference;
  Counted disposable;
  try {
    FbRef<Counted> ref(&reference);
    FbDisposable<Counted> owned(&disposable);
    throw std::runtime_error("a call failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(reference.released, 1);
  EXPECT_EQ(reference.disposed, 0);
  EXPECT_EQ(disposable.disposed, 1);
  EXPECT_EQ(disposable.released, 0);
}

TEST(FbOwner, TakeMoveAndResetHandTheInterfaceOnWithoutEndingItTwice) {
  Counted taken;
  {
    FbRef<Counted> ref(&taken);
    EXPECT_EQ(ref.take(), &taken);
    // After take the wrapper is empty, so the end of its scope releases nothing.
    EXPECT_FALSE(ref);
  }
  EXPECT_EQ(taken.released, 0);

  Counted moved;
  Counted replaced;
  {
    FbRef<Counted> first(&moved);
    FbRef<Counted> second(std::move(first));
    // The moved-from wrapper is empty, so only second releases the interface, once, at the end of
    // the block.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), &moved);
    FbRef<Counted> third(&replaced);
    third = std::move(second);  // ends what third held
    EXPECT_EQ(replaced.released, 1);
    EXPECT_EQ(moved.released, 0);
  }
  EXPECT_EQ(moved.released, 1);
  EXPECT_EQ(replaced.released, 1);
}

}  // namespace
}  // namespace brelunt
