#pragma once

namespace brelunt {

// Core dumps of this process. The program holds the database password in memory while it runs, and
// a core file would keep it on disk; so it switches them off before it reads the password.
class CoreDumps {
public:
  // No core file from now on (core limit 0, not dumpable). Throws std::system_error on failure.
  static void disable();
  // Whether a crash could still leave a core file.
  static bool enabled();
};

}  // namespace brelunt
