/*
 * Loads the Firebird client library with dlopen on first use and keeps its master and utility
 * interfaces and two C entry points in one static record. Every public function goes through
 * load(). setLibraryName resets that record, so the next use loads by the new name. The rest are
 * small wrappers: SQLCODE lookup, registration of a shutdown callback, the configured connect
 * timeout, and freeing a statement.
 */
#include "data/firebird/FbClient.h"

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include "data/firebird/DbError.h"
#include "data/firebird/FbShutdownVeto.h"

namespace brelunt {

namespace {

using GetMasterInterface = Firebird::IMaster* (*)();
using SqlCodeFunction = ISC_LONG (*)(const ISC_STATUS*);
using ShutdownCallbackFunction = int (*)(ISC_STATUS*, FB_SHUTDOWN_CALLBACK, int, void*);

// Filled by load() and emptied by setLibraryName; a null master means not yet loaded.
struct Loaded {
  std::string name = FbClient::kSoname;
  Firebird::IMaster* master = nullptr;
  Firebird::IUtil* util = nullptr;
  SqlCodeFunction sqlCode = nullptr;
  ShutdownCallbackFunction shutdownCallback = nullptr;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

[[noreturn]] void unavailable(const std::string& name, const char* reason) {
  throw DbError(-904, isc_unavailable,
                "Cannot load the Firebird client library " + name + ": " + (reason ? reason : "unknown reason"));
}

// The entry points, loading the library first when that has not happened yet.
const Loaded& load() {
  Loaded& l = loaded();
  // Once loaded, every call returns at once without touching dlopen.
  if (l.master) return l;
  ::dlerror();
  // Never closed: the library keeps threads and exit handlers of its own once it has been used.
  void* handle = ::dlopen(l.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror was cleared just before dlopen, so the text it gives here belongs to this failure.
  if (handle == nullptr) unavailable(l.name, ::dlerror());
  const auto getMaster = reinterpret_cast<GetMasterInterface>(::dlsym(handle, "fb_get_master_interface"));
  const auto sqlCode = reinterpret_cast<SqlCodeFunction>(::dlsym(handle, "isc_sqlcode"));
  const auto shutdownCallback = reinterpret_cast<ShutdownCallbackFunction>(::dlsym(handle, "fb_shutdown_callback"));
  if (getMaster == nullptr || sqlCode == nullptr || shutdownCallback == nullptr) {
    ::dlclose(handle);
    unavailable(l.name, "fb_get_master_interface, isc_sqlcode or fb_shutdown_callback is missing");
  }
  Firebird::IMaster* master = getMaster();
  if (master == nullptr) unavailable(l.name, "no master interface");
  l.util = master->getUtilInterface();
  l.sqlCode = sqlCode;
  l.shutdownCallback = shutdownCallback;
  // Set after the other fields, so every failure above leaves master null and the next call tries
  // the load again.
  l.master = master;
  // Before the library is first entered: from then on it would answer SIGINT and SIGTERM itself.
  FbShutdownVeto::install();
  return l;
}

}  // namespace

Firebird::IMaster* FbClient::master() { return load().master; }

Firebird::IUtil* FbClient::util() { return load().util; }

int FbClient::sqlCode(const std::intptr_t* statusVector) { return static_cast<int>(load().sqlCode(statusVector)); }

bool FbClient::addShutdownCallback(ShutdownCallback callback, int mask, long& errorCode) {
  ISC_STATUS_ARRAY status{};
  // A return of 0 means the library took the callback.
  if (load().shutdownCallback(status, callback, mask, nullptr) == 0) return true;
  // Element 1 of the status array holds the first error code after isc_arg_gds.
  errorCode = static_cast<long>(status[1]);
  return false;
}

std::chrono::seconds FbClient::connectTimeout() {
  // Used when the configuration is unavailable or its ConnectionTimeout is 0 or less.
  static constexpr std::chrono::seconds kLibraryDefault{180};
  Firebird::IFirebirdConf* conf = master()->getConfigManager()->getFirebirdConf();
  if (conf == nullptr) return kLibraryDefault;
  const ISC_INT64 seconds = conf->asInteger(conf->getKey("ConnectionTimeout"));
  // The configuration object is released once the value has been read.
  conf->release();
  return seconds > 0 ? std::chrono::seconds(seconds) : kLibraryDefault;
}

void FbClient::setLibraryName(const std::string& name) {
  Loaded& l = loaded();
  // Clears the entry points together with the name, so the next master() or util() loads by the
  // new name.
  l = Loaded{};
  l.name = name;
}

std::string FbClient::libraryName() { return loaded().name; }

void FbClient::freeStatement(Firebird::IStatement* statement, bool attachmentAlive) noexcept {
  if (statement == nullptr) return;
  // With the attachment gone, freeing on the server cannot work, so only the local reference is
  // dropped.
  if (!attachmentAlive) {
    statement->release();
    return;
  }
  Firebird::CheckStatusWrapper check(master()->getStatus());
  statement->free(&check);
  // A free that fails still drops the reference; a free that succeeds needs no release.
  if (check.getState() & Firebird::IStatus::STATE_ERRORS) statement->release();
  check.dispose();
}

}  // namespace brelunt
