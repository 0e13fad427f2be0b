// brelunt-demodb: makes a demo database, or a password file for it.
//
//   brelunt-demodb PATH N [--seed S] [--schema FILE] [--today YYYY-MM-DD] [--office CODE]
//                  [--position IDHARM IDLISTAP POCZATEK] [--password P]
//                  [--stale-statistics]
//       Creates the database PATH (a file path for the embedded engine, or host:path for a
//       server) as SYSDBA, runs the schema script on it and fills it with N recipients.
//   brelunt-demodb --password-file PATH PASSWORD [--passphrase P]
//       Writes the password file PATH holding PASSWORD, as the program reads it.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/firebird/FbDatabase.h"
#include "data/openpgp/PasswordCipher.h"
#include "db/DemoData.h"
#include "db/SchemaScript.h"
#include "util/FileIo.h"

namespace {

// Printed on --help, when no arguments are given, and after every usage error.
const char* const kUsage =
    "usage: brelunt-demodb PATH N [--seed S] [--schema FILE] [--today YYYY-MM-DD] [--office CODE]\n"
    "                      [--position IDHARM IDLISTAP POCZATEK] [--password P]\n"
    "                      [--stale-statistics]\n"
    "       brelunt-demodb --password-file PATH PASSWORD [--passphrase P]\n";

// Marks mistakes in the arguments, so that main can print the usage and exit with 2, while
// failures during the work exit with 1 and show no usage.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Parses the whole text as a base-10 integer within [low, high]. std::stoll's exceptions for
// non-numbers and overflow both become a UsageError, and so does trailing text: for "12x", used is
// 2 against a size of 3.
long long number(const std::string& text, const std::string& what, long long low, long long high) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    throw UsageError(what + " is not a number: \"" + text + "\"");
  }
  if (used != text.size()) throw UsageError(what + " is not a number: \"" + text + "\"");
  if (value < low || value > high) {
    throw UsageError(what + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
  }
  return value;
}

// Only names without a colon are checked for an existing file and removed after a failure; a
// server path cannot be tested or deleted from here.
bool isLocalPath(const std::string& name) {
  // "host:path" goes through a server; "C:..." style names do not occur here.
  return name.find(':') == std::string::npos;
}

// args[0] is "--password-file" itself, so PATH and PASSWORD are at indexes 1 and 2. A
// "--passphrase" with no value after it falls through to the unknown-argument error.
int writePasswordFile(const std::vector<std::string>& args) {
  if (args.size() < 3) throw UsageError("--password-file needs PATH and PASSWORD");
  const std::string& path = args[1];
  const std::string& password = args[2];
  std::string passphrase = brelunt::PasswordCipher::kDefaultPassphrase;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--passphrase" && i + 1 < args.size()) {
      passphrase = args[++i];
    } else {
      throw UsageError("unknown argument: " + args[i]);
    }
  }
  const std::string armoured = brelunt::PasswordCipher::EncryptPassword(password, passphrase);
  // Readable by its owner only.
  brelunt::FileIo::replace(path, armoured, 0600);
  std::cout << "password file " << path << " written\n";
  return 0;
}

// args[0] is PATH and args[1] is N, limited to 0 through 10,000,000. Options start at index 2, and
// a later repeat of an option overrides the earlier one.
int makeDatabase(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("PATH and N are needed");
  const std::string path = args[0];
  const int recipients = static_cast<int>(number(args[1], "N", 0, 10000000));
  brelunt::DemoDataSettings settings;
  std::string schema = BRELUNT_SCHEMA_PATH;
  std::string password = "masterkey";  // the embedded engine checks none
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns the option's value and moves i past it, so the loop goes on with the argument after
    // it. It throws when the option is the last argument.
    auto value = [&](const char* what) -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(std::string(a) + " needs " + what);
      return args[++i];
    };
    if (a == "--seed") {
      // The upper bound is the largest long long, so the cast to the unsigned seed never sees a
      // negative value.
      settings.seed = static_cast<std::uint64_t>(number(value("a number"), "the seed", 0, 0x7FFFFFFFFFFFFFFFLL));
    } else if (a == "--schema") {
      schema = value("a file");
    } else if (a == "--today") {
      settings.today = value("a date");
    } else if (a == "--office") {
      settings.officeCode = value("a code");
    } else if (a == "--password") {
      password = value("a password");
    } else if (a == "--stale-statistics") {
      settings.staleStatistics = true;
    } else if (a == "--position") {
      // All three values must follow, so index i + 3 must still exist before the three reads.
      if (i + 3 >= args.size()) throw UsageError("--position needs IDHARM IDLISTAP POCZATEK");
      settings.pupIdHarm = static_cast<std::int32_t>(number(args[++i], "IDHARM", 0, 0x7FFFFFFF));
      settings.pupIdListaP = static_cast<std::int32_t>(number(args[++i], "IDLISTAP", 0, 0x7FFFFFFF));
      settings.pupPoczatek = static_cast<std::int32_t>(number(args[++i], "POCZATEK", 0, 0x7FFFFFFF));
    } else {
      throw UsageError("unknown argument: " + a);
    }
  }

  struct stat st {};
  // Refusing an existing local file means the cleanup below can only delete a file that this run
  // created.
  if (isLocalPath(path) && ::stat(path.c_str(), &st) == 0) {
    throw std::runtime_error(path + " exists already; remove it first");
  }
  // The script is checked before the database is created, so an unreadable path fails before any
  // database is made.
  std::ifstream schemaFile(schema);
  if (!schemaFile) throw std::runtime_error("cannot read the schema script " + schema);

  const auto started = std::chrono::steady_clock::now();
  brelunt::FbDatabase database;
  database.setDatabaseName(path);
  // The connection character set matches the WIN1250 of the new database and the code page in
  // which the data layer stores the Polish texts.
  database.setParams({"user_name=SYSDBA", "password=" + password, "lc_ctype=WIN1250"});
  database.createDatabase("WIN1250");
  brelunt::DemoDataCounts counts;
  try {
    brelunt::SchemaScript::runFile(database, schema);
    // The schema must be in place first, because the fill expects a database that holds the schema
    // and nothing else.
    counts = brelunt::DemoData(database, settings).fill(recipients);
    database.disconnect();
  } catch (...) {
    // A half-made database is of no use: the file this run created goes again.
    if (database.connected()) database.disconnect();
    if (isLocalPath(path)) std::remove(path.c_str());
    throw;
  }
  // The time covers creation, the schema script, the fill and the disconnect.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf(
      "%s: %d recipients, %d persons, %d applications, %d family links, %d disability decisions,\n"
      "  %d decisions, %d schedule rows, %d amounts, %d dictionary entries (%.1f s)\n",
      path.c_str(), recipients, counts.persons, counts.applications, counts.links, counts.disabilities,
      counts.decisions, counts.scheduleRows, counts.amounts, counts.dictionary, seconds);
  return 0;
}

}  // namespace

// Exit codes: 0 on success or on explicit help, 2 on usage errors or no arguments, and 1 on any
// other std::exception.
int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::cout << kUsage;
      return args.empty() ? 2 : 0;
    }
    // "--password-file" is recognised only as the first argument; anywhere else it is reported as
    // an unknown argument.
    if (args[0] == "--password-file") return writePasswordFile(args);
    return makeDatabase(args);
  } catch (const UsageError& e) {
    std::cerr << "brelunt-demodb: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "brelunt-demodb: " << e.what() << "\n";
    return 1;
  }
}
