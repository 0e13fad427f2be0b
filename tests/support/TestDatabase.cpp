/*
 * Gives each test a database built from the schema file, embedded or on a test server named in the
 * environment. Embedded databases are copies of one template built once per process, so the schema
 * runs only once. Server databases are created through the server inside a folder opened up to the
 * server's user. The test's own connection is opened lazily by connection() and closed by
 * disconnect(); exec and the constructor in server mode both go through connection().
 */
#include "tests/support/TestDatabase.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "data/firebird/DbError.h"
#include "db/SchemaScript.h"
#include "tests/support/TempFolder.h"

namespace brelunt::test {

namespace {

namespace fs = std::filesystem;

const char* const kFileName = "test.fdb";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> paramsFor(const std::string& password) {
  // Every connection uses SYSDBA and the WIN1250 character set; only the password differs between
  // modes.
  return {"user_name=SYSDBA", "password=" + password, "lc_ctype=WIN1250"};
}

std::string schemaPath() { return BRELUNT_SCHEMA_PATH; }

// One database built from the schema per test process; each embedded test database is a copy.
class Template {
public:
  // A function-local static: the template is built on the first embedded TestDatabase and shared
  // by the rest of the process. Its folder is removed at process exit.
  static const std::string& path() {
    static Template instance;
    return instance.path_;
  }

private:
  // The template disconnects after the schema, so its file is closed before copies are taken.
  Template() {
    FbDatabase database;
    database.setDatabaseName(path_);
    database.setParams(paramsFor("embedded"));
    database.createDatabase("WIN1250");
    SchemaScript::runFile(database, schemaPath());
    database.disconnect();
  }

  // folder_ is declared before path_ because path_ is built from it.
  TempFolder folder_{"brelunt-template-"};
  std::string path_ = folder_.file(kFileName);
};

}  // namespace

// The connection goes before the folder that holds its file.
struct TestDatabase::Impl {
  Mode mode = Mode::Embedded;
  std::optional<TempFolder> folder;
  std::string path;
  std::unique_ptr<FbDatabase> connection;
};

TestDatabase::TestDatabase(Mode mode) : impl_(std::make_unique<Impl>()) {
  impl_->mode = mode;
  if (mode == Mode::Embedded) {
    const std::string& source = Template::path();
    impl_->folder.emplace("brelunt-db-");
    impl_->path = impl_->folder->file(kFileName);
    // No connection is opened here; connection() connects to the copy on first use.
    fs::copy_file(source, impl_->path);
    return;
  }

  if (!serverAvailable()) {
    throw std::runtime_error("TestDatabase: BRELUNT_TEST_SERVER and BRELUNT_TEST_FB_PASSWORD are not set");
  }
  // The server runs as its own user: it must be able to enter the folder and create the file.
  impl_->folder.emplace("brelunt-srv-");
  impl_->path = impl_->folder->file(kFileName);
  const std::string& folder = impl_->folder->path();
  // When a firebird user exists, the folder is handed to it and kept from others; otherwise the
  // folder is opened to everyone.
  if (const passwd* user = getpwnam("firebird")) {
    if (chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot hand " + folder + " to the server");
    }
    chmod(folder.c_str(), 0770);
  } else {
    chmod(folder.c_str(), 0777);
  }
  // The file does not exist yet, so connection() creates the database and runs the schema.
  connection();  // created through the server, then the schema
}

TestDatabase::~TestDatabase() {
  // Only DbError is caught; the TempFolder member still removes the folder afterwards.
  try {
    disconnect();
  } catch (const DbError&) {
    // The folder goes in any case.
  }
}

bool TestDatabase::serverAvailable() {
  return !environment("BRELUNT_TEST_SERVER").empty() && !environment("BRELUNT_TEST_FB_PASSWORD").empty();
}

std::string TestDatabase::serverPassword() { return environment("BRELUNT_TEST_FB_PASSWORD"); }

const std::string& TestDatabase::folder() const { return impl_->folder->path(); }
const std::string& TestDatabase::path() const { return impl_->path; }

std::string TestDatabase::name() const {
  // In server mode the environment's server address is put before the local path.
  if (impl_->mode == Mode::Server) return environment("BRELUNT_TEST_SERVER") + ":" + impl_->path;
  return impl_->path;
}

std::vector<std::string> TestDatabase::connectionParams() const {
  // The embedded engine checks no password; any will do.
  return paramsFor(impl_->mode == Mode::Server ? serverPassword() : "embedded");
}

void TestDatabase::exec(const std::string& script) { SchemaScript::run(connection(), script); }

FbDatabase& TestDatabase::connection() {
  if (!impl_->connection) {
    auto database = std::make_unique<FbDatabase>();
    database->setDatabaseName(name());
    database->setParams(connectionParams());
    // A server database is created on first use if its file does not exist yet; an embedded copy
    // always exists, so it is only connected to.
    if (impl_->mode == Mode::Server && !fs::exists(impl_->path)) {
      database->createDatabase("WIN1250");
      SchemaScript::runFile(*database, schemaPath());
    } else {
      database->connect();
    }
    // The connection is stored only after it succeeded, so after a throw the next call tries
    // again.
    impl_->connection = std::move(database);
  }
  return *impl_->connection;
}

void TestDatabase::disconnect() {
  if (impl_->connection) {
    // The connection is moved out first, so even if disconnect throws it is gone and is destroyed.
    std::unique_ptr<FbDatabase> database = std::move(impl_->connection);
    database->disconnect();
  }
}

}  // namespace brelunt::test
