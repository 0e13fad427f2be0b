#pragma once

namespace Firebird {
class IStatus;
}

namespace brelunt {

// The errors after which a connection is gone: the network failed, or the server ended the
// attachment (an administrator, a database shutdown). Any further call on that connection may wait
// for an answer that never comes, so the layer makes none (FbDatabase::markLost).
class FbConnectionLoss {
public:
  static bool isLossCode(long errorCode);
  // Whether any error code of the status vector is one of them.
  static bool isLoss(Firebird::IStatus* status);
};

}  // namespace brelunt
