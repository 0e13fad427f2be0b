#pragma once

#include <cstdint>

namespace brelunt::test {

// While it lives, the calling thread obeys the permission bits of files and folders even when the
// tests run as root: it drops the capabilities that override them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) from its effective set and raises them again at the end. Without them in
// the first place it changes nothing.
class PermissionsEnforced {
public:
  PermissionsEnforced();
  ~PermissionsEnforced();
  PermissionsEnforced(const PermissionsEnforced&) = delete;
  PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
  std::uint32_t effective_ = 0;  // the first word of the effective set before
  bool changed_ = false;
};

}  // namespace brelunt::test
