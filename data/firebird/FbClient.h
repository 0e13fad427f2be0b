#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Firebird {
class IMaster;
class IStatement;
class IUtil;
}  // namespace Firebird

namespace brelunt {

// The Firebird client library, loaded when the layer first needs it (the first connection) rather
// than when the program starts: on a machine without it the program still runs, and the connection
// fails with a DbError like any other connection failure. Every call into the library goes through
// the entry points resolved here.
class FbClient {
public:
  // The library's run-time name (its soname).
  static constexpr const char* kSoname = "libfbclient.so.2";

  // The library's master and utility interfaces; the first call loads the library. Throws DbError
  // when the library or one of its entry points is missing; the next call tries again.
  static Firebird::IMaster* master();
  static Firebird::IUtil* util();
  // The SQLCODE of a status vector (isc_sqlcode).
  static int sqlCode(const std::intptr_t* statusVector);
  // Registers a callback of the library's shutdown (fb_shutdown_callback) for the given mask of
  // shutdown steps; false, with the library's error code, when the library refuses it.
  using ShutdownCallback = int (*)(int reason, int mask, void* arg);
  static bool addShutdownCallback(ShutdownCallback callback, int mask, long& errorCode);

  // The library's own connect timeout, ConnectionTimeout of its firebird.conf (180 s unless set there).
  static std::chrono::seconds connectTimeout();

  // Frees a prepared statement on the server while its attachment is alive; otherwise (or when
  // freeing fails) only drops the reference. Never throws.
  static void freeStatement(Firebird::IStatement* statement, bool attachmentAlive) noexcept;

  // From now on load the library of that name (as dlopen takes it) instead of kSoname. A library
  // loaded before stays in memory, since interfaces obtained from it may still be in use.
  static void setLibraryName(const std::string& name);
  static std::string libraryName();
};

}  // namespace brelunt
