#include "data/TDataModuleTervol.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/openpgp/PasswordCipher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PermissionsEnforced.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"
#include "util/AppPaths.h"
#include "util/CoreDumps.h"

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::PermissionsEnforced;
using test::ProgramFolder;
using test::ScriptedUi;
using test::TempFolder;
using test::TestDatabase;

const char* const kWrongPassword =
    "Hasło dostępu do serwera bazy danych jest nieprawidłowe. Proszę wprowadzić hasło dla użytkownika SYSDBA.";
const char* const kSaved = "Hasło dostępu do serwera bazy danych zostało zapisane. Proszę ponownie uruchomić program.";
const char* const kDefaultDatabase = "c:\\program files\\quorvin\\Tervol\\Tervol.fdb";

// The start-up sets up the connection whatever then happens to it: with a database that does not
// exist the connection fails, the recovery asks, and the clerk cancels. The password does not stay
// in the connection parameters once the attempt is over.
TEST(TDataModuleTervol, DatabaseNameAndTheThreeConnectionParameters) {
  struct Case {
    const char* name;
    std::string ini;  // "@" stands for a database path that does not exist
    std::string database;
  } cases[] = {
      {"key present", "[Baza]\nTervol=@\n", "@"},
      {"key missing", "[Baza]\nInny=@\n", kDefaultDatabase},
      {"section missing", "[Plik]\nTervol=@\n", kDefaultDatabase},
      {"empty file", "", kDefaultDatabase},
      {"key present but empty", "[Baza]\nTervol=\n", ""},
  };
  for (Case& c : cases) {
    ProgramFolder program;
    const std::string missing = program.dir.file("none.fdb");
    for (std::string* text : {&c.ini, &c.database}) {
      const std::size_t at = text->find('@');
      if (at != std::string::npos) text->replace(at, 1, missing);
    }
    program.writeIni(c.ini);
    // Every character of code 32 or below goes from both ends; inside the password it stays.
    program.writePassword("\t\x01 pass word \r\n\x1f ");
    ScriptedUi ui;
    ui.passwordAnswers.push_back({false, ""});

    TDataModuleTervol module(ui, program.paths);

    EXPECT_FALSE(module.startedUp()) << c.name;
    EXPECT_FALSE(module.IBDatabaseTervol.connected()) << c.name;
    EXPECT_EQ(module.IBDatabaseTervol.databaseName(), c.database) << c.name;
    EXPECT_EQ(module.IBDatabaseTervol.params(),
              (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=WIN1250"}))
        << c.name;
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kWrongPassword}) << c.name;
  }
}

// Every character of code 32 or below goes from both ends of the stored password, none from inside
// it: the server takes the result. Once connected, the password is gone from the parameters, and no
// core file can be written while it is in memory.
TEST(TDataModuleTervol, TheTrimmedPasswordOpensTheServerAndIsThenWiped) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  TestDatabase db(TestDatabase::Mode::Server);
  db.disconnect();
  ProgramFolder program;
  program.writeIni("[Baza]\nTervol=" + db.name() + "\n");
  program.writePassword("\t\x01 " + TestDatabase::serverPassword() + " \r\n\x1f ");
  ScriptedUi ui;
  TDataModuleTervol module(ui, program.paths);
  EXPECT_TRUE(module.startedUp());
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(module.IBDatabaseTervol.params(),
            (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=WIN1250"}));
  EXPECT_FALSE(CoreDumps::enabled());
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
}

// A password in any letters opens the database: the password file keeps it in code page 1250, the
// connection hands it over in UTF-8, and the embedded engine takes it in every locale. The client
// library settles how it reads connection parameters from the locale at its first use, so each
// locale runs in a process of its own. A database name beyond ASCII needs a UTF-8 locale: the
// library converts the name to the locale's character set.
TEST(TDataModuleTervol, APasswordInAnyLettersOpensTheEmbeddedDatabaseInEveryLocale) {
  struct Case {
    const char* locale;
    const char* folder;  // holds the database file inside its temporary folder; "" for none
  } cases[] = {
      {"C", ""},
      {"C.UTF-8", ""},
      {"C.UTF-8", "Zażółć"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ", folder \"" + c.folder + "\"");
    test::expectPassesInChild(
        [&] {
          ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
          TestDatabase db;
          db.disconnect();
          std::string path = db.path();
          if (*c.folder) {
            const std::string folder = db.folder() + "/" + c.folder;
            std::filesystem::create_directory(folder);
            path = folder + "/tervol.fdb";
            std::filesystem::rename(db.path(), path);
          }
          ProgramFolder program;
          program.writeIni("[Baza]\nTervol=" + path + "\n");
          program.writePassword("Zażółć€");
          ScriptedUi ui;
          TDataModuleTervol module(ui, program.paths);
          EXPECT_TRUE(module.startedUp());
          EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{});
          EXPECT_EQ(module.IBDatabaseTervol.params(),
                    (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=WIN1250"}));
        },
        std::chrono::seconds(60));
  }
}

TEST(TDataModuleTervol, AnUndecryptablePasswordFileGivesTheEmptyPassword) {
  const std::pair<const char*, std::string> cases[] = {
      {"plain text", "masterkey"},
      {"empty file", ""},
      {"another passphrase", PasswordCipher::EncryptPassword("masterkey", "inna")},
  };
  for (const auto& [name, content] : cases) {
    ProgramFolder program;
    program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
    TempFolder::write(program.paths.pswPath(), content);
    ScriptedUi ui;
    ui.passwordAnswers.push_back({false, ""});
    TDataModuleTervol module(ui, program.paths);
    EXPECT_FALSE(module.startedUp()) << name;
    EXPECT_EQ(module.IBDatabaseTervol.params(),
              (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=WIN1250"}))
        << name;
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kWrongPassword}) << name;
  }
}

// A configuration or password file that is there but cannot be read is an error of the file
// system, not a missing key or a password that cannot be decrypted: it leaves the data module
// before anything is shown or connected.
TEST(TDataModuleTervol, AFileThatCannotBeReadIsAnError) {
  for (const bool iniUnreadable : {true, false}) {
    for (const bool permissionDenied : {false, true}) {
      ProgramFolder program;
      const std::string unreadable = iniUnreadable ? program.paths.iniPath() : program.paths.pswPath();
      program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
      program.writePassword("x");
      if (permissionDenied) {
        ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
      } else {
        // A regular file whose every read fails (EIO): the start of this process's own memory.
        ASSERT_EQ(::unlink(unreadable.c_str()), 0);
        ASSERT_EQ(::symlink("/proc/self/mem", unreadable.c_str()), 0);
      }
      const std::string name = unreadable + (permissionDenied ? " (permission denied)" : " (EIO)");
      ScriptedUi ui;
      try {
        PermissionsEnforced enforced;
        TDataModuleTervol module(ui, program.paths);
        ADD_FAILURE() << name << ": started without an error";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(unreadable), std::string::npos) << name << ": " << e.what();
      }
      EXPECT_TRUE(ui.shown.empty()) << name;
    }
  }
}

// A password file far larger than any password file (a valid one followed by blanks), or a FIFO or
// a device at its name, holds no password either: the empty password, the failed connection and
// the recovery, which puts a regular file in its place. A FIFO without a writer never blocks.
TEST(TDataModuleTervol, APasswordFileRefusedForItsSizeOrKindRunsTheRecovery) {
  enum class Kind { TooLarge, Fifo, Device };
  const std::pair<const char*, Kind> cases[] = {
      {"a valid file followed by blanks beyond 1 MiB", Kind::TooLarge},
      {"a FIFO", Kind::Fifo},
      {"/dev/zero behind a link", Kind::Device},
  };
  for (const auto& [name, kind] : cases) {
    expectPassesInChild(
        [&, name = name, kind = kind] {
          SCOPED_TRACE(name);
          ProgramFolder program;
          program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
          const std::string psw = program.paths.pswPath();
          if (kind == Kind::TooLarge) {
            program.writePassword("stare");
            std::string content = TempFolder::read(psw);
            content.resize((1u << 20) + 1, ' ');
            TempFolder::write(psw, content);
          } else if (kind == Kind::Fifo) {
            ASSERT_EQ(::mkfifo(psw.c_str(), 0600), 0);
          } else {
            ASSERT_EQ(::symlink("/dev/zero", psw.c_str()), 0);
          }
          ScriptedUi ui;
          ui.passwordAnswers.push_back({true, "nowe hasło"});

          TDataModuleTervol module(ui, program.paths);

          EXPECT_FALSE(module.startedUp());
          std::vector<std::string> windows;
          for (const ScriptedUi::Shown& shown : ui.shown)
            windows.push_back(shown.kind == "message" ? shown.text : shown.kind);
          EXPECT_EQ(windows, (std::vector<std::string>{kWrongPassword, "password", kSaved}));
          struct stat st {};
          ASSERT_EQ(::lstat(psw.c_str(), &st), 0);
          EXPECT_TRUE(S_ISREG(st.st_mode));
          EXPECT_EQ(st.st_mode & 0777, 0600u);
          EXPECT_EQ(program.storedPassword(), "nowe hasło");
        },
        std::chrono::seconds(30));
  }
}

// A configuration file saved as "Unicode" (UTF-16 LE after its byte-order mark) is read as such:
// its database name opens the database, and nothing is shown.
TEST(TDataModuleTervol, AUnicodeConfigurationFileOpensTheDatabase) {
  TestDatabase db;
  ProgramFolder program;
  std::string ini = "\xFF\xFE";
  for (const char c : "[Baza]\r\nTervol=" + db.name() + "\r\n") {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "an ASCII path is taken unit by unit";
    ini += c;
    ini += '\0';
  }
  TempFolder::write(program.paths.iniPath(), ini);
  program.writePassword("embedded");
  ScriptedUi ui;
  TDataModuleTervol module(ui, program.paths);
  EXPECT_TRUE(module.startedUp());
  EXPECT_EQ(module.IBDatabaseTervol.databaseName(), db.name());
  EXPECT_TRUE(ui.shown.empty());
}

// The connection opens, but the data module's transaction cannot start: the recovery runs, as for
// a connection that fails.
TEST(TDataModuleTervol, ATransactionThatCannotStartRunsTheRecovery) {
  TestDatabase db;
  ProgramFolder program;
  program.writeIni("[Baza]\nTervol=" + db.name() + "\n");
  program.writePassword("embedded");
  {
    ScriptedUi ui;
    TDataModuleTervol module(ui, program.paths);
    ASSERT_TRUE(module.startedUp());  // the database opens as such
    EXPECT_TRUE(module.IBTransactionTervol.active());
    EXPECT_TRUE(ui.shown.empty());
  }

  // From now on every transaction start fails.
  db.exec(
      "CREATE EXCEPTION E_NO_WORK 'no transaction today';"
      "SET TERM ^ ;"
      "CREATE TRIGGER T_NO_WORK ON TRANSACTION START AS BEGIN EXCEPTION E_NO_WORK; END^"
      "SET TERM ; ^");
  db.disconnect();

  ScriptedUi ui;
  ui.passwordAnswers.push_back({false, ""});
  TDataModuleTervol module(ui, program.paths);
  EXPECT_FALSE(module.startedUp());
  EXPECT_FALSE(module.IBTransactionTervol.active());
  EXPECT_FALSE(module.IBDatabaseTervol.connected());
  EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kWrongPassword});
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[1].kind, "password");
}

}  // namespace
}  // namespace brelunt
