#pragma once

#include "data/firebird/FbOwner.h"

namespace brelunt {

// A reference-counted Firebird interface (IProvider, IMetadataBuilder, IMessageMetadata, IBlob, ...),
// released when its owner goes.
template <typename T>
using FbRef = FbOwner<T, &T::release>;

}  // namespace brelunt
