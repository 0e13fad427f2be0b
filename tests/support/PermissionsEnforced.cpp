/*
 * Drops the effective capabilities that let root ignore file permission bits for the life of one
 * object and puts them back at its end. Both directions go through raw capget and capset calls on
 * the calling thread, with the two-word version 3 layout. The constructor records the first
 * effective word before changing anything, and the destructor writes that word back only when the
 * constructor's change succeeded. A failed capget or capset in the constructor is reported as a
 * non-fatal test failure, and the object then changes nothing.
 */
#include "tests/support/PermissionsEnforced.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace brelunt::test {

namespace {

// Both capability numbers are below 32, so their bits lie in the first of the two data words.
constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Pid 0 in the header names the calling thread; version 3 fills both 32-bit words of data.
bool capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsEnforced::PermissionsEnforced() {
  __user_cap_data_struct data[2] = {};
  if (!capabilities(data)) {
    ADD_FAILURE() << "capget failed";
    return;
  }
  // Only the first effective word is kept, which is the only word the constructor changes.
  effective_ = data[0].effective;
  // Neither override is in effect: changed_ stays false, so the destructor leaves the sets alone.
  if ((effective_ & kOverrides) == 0) return;
  // Only the effective set loses the bits; the permitted set keeps them, which is what lets the
  // destructor raise them again.
  data[0].effective &= ~kOverrides;
  if (!setCapabilities(data)) {
    ADD_FAILURE() << "capset failed: the permission bits would not be obeyed";
    return;
  }
  changed_ = true;
}

PermissionsEnforced::~PermissionsEnforced() {
  if (!changed_) return;
  __user_cap_data_struct data[2] = {};
  // The current sets are read again so that only the first effective word is replaced; a failure
  // here is not reported.
  if (!capabilities(data)) return;
  data[0].effective = effective_;
  setCapabilities(data);
}

}  // namespace brelunt::test
