#pragma once

#include "data/firebird/FbOwner.h"

namespace brelunt {

// A disposable Firebird object (IXpbBuilder, IStatus), disposed of when its owner goes.
template <typename T>
using FbDisposable = FbOwner<T, &T::dispose>;

}  // namespace brelunt
