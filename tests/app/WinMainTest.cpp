#include "app/WinMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/TDataModuleTervol.h"
#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "data/openpgp/PasswordCipher.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PermissionsEnforced.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"
#include "util/AppPaths.h"

namespace brelunt {
namespace {

using test::PermissionsEnforced;
using test::ProgramFolder;
using test::ScriptedUi;
using test::TempFolder;
using test::TestDatabase;

const char* const kIniMissing = "Program nie odnalazł pliku konfiguracyjnego : Brelunt.ini !";
const char* const kPswMissing = "Program nie odnalazł pliku konfiguracyjnego : Brelunt.psw !";
const char* const kWrongPassword =
    "Hasło dostępu do serwera bazy danych jest nieprawidłowe. Proszę wprowadzić hasło dla użytkownika SYSDBA.";
const char* const kSaved = "Hasło dostępu do serwera bazy danych zostało zapisane. Proszę ponownie uruchomić program.";
const char* const kNotEnabled = "Wymiana danych z PUP nie została aktywowana w oknie parametrów programu !";
const char* const kPassphrase = ProgramFolder::kPassphrase;

class WinMainOnServer : public ::testing::Test {
protected:
  void SetUp() override {
    if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
    db_ = std::make_unique<TestDatabase>(TestDatabase::Mode::Server);
    db_->exec("INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (0, 0, 0, 0);");
    db_->disconnect();
    program_.writeIni("[Baza]\nTervol=" + db_->name() + "\n");
    program_.writePassword(TestDatabase::serverPassword());
  }

  // PUP of the first row that the database returns.
  int firstPup() {
    FbTransaction transaction(&db_->connection());
    FbQuery query;
    query.setDatabase(&db_->connection());
    TDataModuleTervol::SetQuerySQL(query, "SELECT PUP FROM PARAMETR;");
    TDataModuleTervol::OpenQuery(query, transaction);
    const int pup = TDataModuleTervol::FieldAsInteger(query, "pup");
    query.close();
    transaction.commit();
    return pup;
  }

  std::unique_ptr<TestDatabase> db_;
  ProgramFolder program_;
  ScriptedUi ui_;
};

TEST(WinMain, MissingFilesAreReportedAndNothingElseHappens) {
  struct Case {
    const char* name;
    bool ini;
    bool psw;
    std::vector<std::string> messages;
  } cases[] = {
      {"configuration file missing", false, true, {kIniMissing}},
      {"password file missing", true, false, {kPswMissing}},
      {"both missing", false, false, {kIniMissing}},
  };
  for (const Case& c : cases) {
    ProgramFolder program;
    // The database name points nowhere: touching it would show the password recovery.
    if (c.ini) program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
    if (c.psw) program.writePassword("x");
    ScriptedUi ui;
    EXPECT_EQ(WinMain(ui, program.paths), 0) << c.name;
    EXPECT_EQ(ui.messageTexts(), c.messages) << c.name;
    ASSERT_EQ(ui.shown.size(), 1u) << c.name;
    EXPECT_EQ(ui.shown[0].caption, "Plik konfiguracyjny");
    EXPECT_EQ(ui.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(TempFolder::exists(program.paths.pswPath()), c.psw) << c.name;
  }
}

// The client library is loaded at the first connection: without it that connection fails like any
// other, and the clerk gets the password recovery for a database that would open otherwise.
TEST(WinMain, MissingClientLibraryRunsThePasswordRecovery) {
  TestDatabase db;  // embedded: any password opens it
  db.exec("INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (0, 0, 0, 0);");
  db.disconnect();
  ProgramFolder program;
  program.writeIni("[Baza]\nTervol=" + db.path() + "\n");
  program.writePassword("x");
  {
    ScriptedUi ui;
    EXPECT_EQ(WinMain(ui, program.paths), 0);
    ASSERT_EQ(ui.messageTexts(), std::vector<std::string>{kNotEnabled}) << "the database does not open at all";
  }

  struct LibraryName {
    const std::string installed = FbClient::libraryName();
    explicit LibraryName(const std::string& name) { FbClient::setLibraryName(name); }
    ~LibraryName() { FbClient::setLibraryName(installed); }
  } missing("libfbclient-not-installed.so.2");
  FbDatabase database;
  database.setDatabaseName(db.path());
  try {
    database.connect();
    ADD_FAILURE() << "connected without the client library";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("libfbclient-not-installed.so.2"), std::string::npos) << e.what();
  }
  ScriptedUi ui;
  ui.passwordAnswers.push_back({true, "nowe"});
  EXPECT_EQ(WinMain(ui, program.paths), 0);
  EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{kWrongPassword, kSaved}));
  EXPECT_EQ(program.storedPassword(), "nowe");
}

// The recovery as it runs when the database cannot be reached: the given configuration (its
// database name pointing nowhere), a password file that does not open it, and the dialog answered
// with the given password.
std::vector<std::string> recover(const ProgramFolder& program, const std::string& settings, const std::string& typed) {
  program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n" + settings);
  if (!TempFolder::exists(program.paths.pswPath())) program.writePassword("x");
  ScriptedUi ui;
  ui.passwordAnswers.push_back({true, typed});
  EXPECT_EQ(WinMain(ui, program.paths), 0);
  return ui.messageTexts();
}

TEST(WinMain, EmptyPassphraseSettingMeansTheDefaultOne) {
  for (const char* setting : {"FrazaHasla=\n", "FrazaHasla=  \n", "FrazaHasla=\"\"\n"}) {
    ProgramFolder program;
    EXPECT_EQ(recover(program, setting, "nowe"), (std::vector<std::string>{kWrongPassword, kSaved})) << setting;
    EXPECT_EQ(program.storedPassword(), "nowe") << setting;  // decrypted with the default passphrase
  }
}

// A program folder the clerk may not write to, holding a password file the clerk may write: the
// recovery writes the file in place.
TEST(WinMain, RecoveryWritesThePasswordFileInAFolderThatCannotBeWritten) {
  ProgramFolder program;
  program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
  program.writePassword("x");
  ASSERT_EQ(::chmod(program.paths.pswPath().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(program.dir.path().c_str(), 0555), 0);
  std::vector<std::string> messages;
  {
    PermissionsEnforced enforced;
    messages = recover(program, "", "nowe");
  }
  ::chmod(program.dir.path().c_str(), 0700);
  EXPECT_EQ(messages, (std::vector<std::string>{kWrongPassword, kSaved}));
  EXPECT_EQ(program.storedPassword(), "nowe");
  struct stat st {};
  ASSERT_EQ(::stat(program.paths.pswPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A configuration file that is a FIFO, a device or far too large is refused at once like a file
// that cannot be read: the error box, and no recovery. (Such a password file holds no password and
// runs the recovery: TDataModuleTervolTest.)
TEST(WinMain, ConfigurationFilesThatAreNoSettingsReachTheErrorBoxWithoutBlocking) {
  struct Case {
    const char* name;
    int kind;  // 0 FIFO, 1 /dev/zero behind a link, 2 too large
  } cases[] = {
      {"configuration file as a FIFO", 0},
      {"configuration file as /dev/zero", 1},
      {"configuration file too large", 2},
  };
  for (const Case& c : cases) {
    ProgramFolder program;
    program.writeIni("[Baza]\nTervol=" + program.dir.file("none.fdb") + "\n");
    program.writePassword("x");
    const std::string path = program.paths.iniPath();
    if (c.kind != 2) ::unlink(path.c_str());
    if (c.kind == 0) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == 1) {
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    }
    if (c.kind == 2) {
      ASSERT_EQ(::truncate(path.c_str(), (16 << 20) + 1), 0);
    }
    ScriptedUi ui;
    EXPECT_EQ(WinMain(ui, program.paths), 0) << c.name;
    ASSERT_EQ(ui.shown.size(), 1u) << c.name;
    EXPECT_EQ(ui.shown[0].kind, "exception") << c.name;
    EXPECT_NE(ui.shown[0].text.find(path), std::string::npos) << c.name << ": " << ui.shown[0].text;
  }
}

TEST_F(WinMainOnServer, ExchangeFlagDecides) {
  // With the exchange enabled the export starts; with no office record it stops at once with its
  // own warning, which shows that it ran.
  const std::string exportRan = "Należy uzupełnić kod lokalizacji w danych urzędu !";
  struct Case {
    const char* rows;  // PARAMETR after the fixture's row is removed
    std::string message;
  } cases[] = {
      {"", kNotEnabled},
      {"INSERT INTO PARAMETR (PUP) VALUES (NULL);", kNotEnabled},
      {"INSERT INTO PARAMETR (PUP) VALUES (0);", kNotEnabled},
      {"INSERT INTO PARAMETR (PUP) VALUES (2);", kNotEnabled},
      {"INSERT INTO PARAMETR (PUP) VALUES (1);", exportRan},
      // Several rows: the first row the database returns decides.
      {"INSERT INTO PARAMETR (PUP) VALUES (0); INSERT INTO PARAMETR (PUP) VALUES (1);", ""},
      {"INSERT INTO PARAMETR (PUP) VALUES (1); INSERT INTO PARAMETR (PUP) VALUES (0);", ""},
  };
  for (Case& c : cases) {
    db_->exec(std::string("DELETE FROM PARAMETR;") + c.rows);
    if (c.message.empty()) c.message = firstPup() == 1 ? exportRan : kNotEnabled;
    db_->disconnect();
    ScriptedUi ui;
    EXPECT_EQ(WinMain(ui, program_.paths), 0) << c.rows;
    ASSERT_EQ(ui.shown.size(), 1u) << c.rows;
    EXPECT_EQ(ui.shown[0].text, c.message) << c.rows;
    if (c.message == kNotEnabled) {
      EXPECT_EQ(ui.shown[0].caption, "Dane do PUP");
      EXPECT_EQ(ui.shown[0].icon, MessageIcon::Warning);
    }
  }
}

TEST_F(WinMainOnServer, PassphraseComesFromTheConfiguration) {
  program_.writeIni("[Baza]\nTervol=" + db_->name() + "\nFrazaHasla=inna fraza\n");
  TempFolder::write(program_.paths.pswPath(),
                    PasswordCipher::EncryptPassword(TestDatabase::serverPassword(), "inna fraza"));
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  EXPECT_EQ(ui_.messageTexts(), std::vector<std::string>{kNotEnabled});
}

TEST_F(WinMainOnServer, EmptyPassphraseSettingReadsWithTheDefaultOne) {
  program_.writeIni("[Baza]\nTervol=" + db_->name() + "\nFrazaHasla=\n");
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  EXPECT_EQ(ui_.messageTexts(), std::vector<std::string>{kNotEnabled});
}

TEST_F(WinMainOnServer, AnErrorInTheMainFormReachesTheErrorBox) {
  db_->exec("DROP PROCEDURE UPDATE_PARAMETR_PUP; DROP TABLE PARAMETR;");
  db_->disconnect();
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].kind, "exception");
  EXPECT_NE(ui_.shown[0].text.find("PARAMETR"), std::string::npos) << ui_.shown[0].text;
}

TEST_F(WinMainOnServer, WrongPasswordThenCancelLeavesTheFile) {
  program_.writePassword("not the password");
  const std::string before = TempFolder::read(program_.paths.pswPath());
  ui_.passwordAnswers.push_back({false, "typed but cancelled"});
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.shown[0].text, kWrongPassword);
  EXPECT_EQ(ui_.shown[0].caption, "Hasło dostępu");
  EXPECT_EQ(ui_.shown[1].kind, "password");
  EXPECT_EQ(ui_.shown[1].caption, "SYSDBA");
  EXPECT_EQ(ui_.shown[1].maximum, 25);
  EXPECT_EQ(ui_.shown[1].position, 0);  // the user box is disabled
  EXPECT_EQ(TempFolder::read(program_.paths.pswPath()), before);
}

TEST_F(WinMainOnServer, RecoveredPasswordIsStoredUntrimmedAndUsedTrimmed) {
  struct Case {
    const char* name;
    std::string psw;  // content of the password file before the run
  } cases[] = {
      {"wrong password", PasswordCipher::EncryptPassword("wrong", kPassphrase)},
      {"password file in plain text", TestDatabase::serverPassword()},
  };
  for (const Case& c : cases) {
    TempFolder::write(program_.paths.pswPath(), c.psw);
    const std::string typed = "  " + TestDatabase::serverPassword() + " ";
    ScriptedUi ui;
    ui.passwordAnswers.push_back({true, typed});
    EXPECT_EQ(WinMain(ui, program_.paths), 0) << c.name;
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{kWrongPassword, kSaved})) << c.name;
    EXPECT_EQ(program_.storedPassword(), typed) << c.name;

    // The next start connects with the stored password without its blanks.
    ScriptedUi next;
    EXPECT_EQ(WinMain(next, program_.paths), 0) << c.name;
    EXPECT_EQ(next.messageTexts(), std::vector<std::string>{kNotEnabled}) << c.name;
  }
}

TEST_F(WinMainOnServer, PasswordFileIsOwnerOnly) {
  program_.writePassword("wrong");
  ui_.passwordAnswers.push_back({true, TestDatabase::serverPassword()});
  WinMain(ui_, program_.paths);
  struct stat st {};
  ASSERT_EQ(::stat(program_.paths.pswPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link that someone put beside the password file where the new file used to be made: the file it
// points to keeps its content and permissions, and the password file is written all the same.
TEST_F(WinMainOnServer, RecoveryNeverWritesThroughALinkBesideThePasswordFile) {
  program_.writePassword("wrong");
  TempFolder outside;
  const std::string victim = outside.file("victim");
  TempFolder::write(victim, "keep me");
  ::chmod(victim.c_str(), 0644);
  ASSERT_EQ(::symlink(victim.c_str(), (program_.paths.pswPath() + ".new").c_str()), 0);
  ui_.passwordAnswers.push_back({true, TestDatabase::serverPassword()});
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  EXPECT_EQ(ui_.messageTexts(), (std::vector<std::string>{kWrongPassword, kSaved}));
  EXPECT_EQ(TempFolder::read(victim), "keep me");
  struct stat st {};
  ASSERT_EQ(::stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(program_.storedPassword(), TestDatabase::serverPassword());
}

TEST_F(WinMainOnServer, EmptyDatabaseNameRunsTheRecovery) {
  program_.writeIni("[Baza]\nTervol=\n");
  ui_.passwordAnswers.push_back({false, ""});
  EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  EXPECT_EQ(ui_.messageTexts(), std::vector<std::string>{kWrongPassword});
}

TEST_F(WinMainOnServer, FailedWriteOfThePasswordFileReachesTheErrorBox) {
  program_.writePassword("wrong");
  const std::string before = TempFolder::read(program_.paths.pswPath());
  ui_.passwordAnswers.push_back({true, "new password"});
  {
    const test::FileSizeLimit limit(10);  // the new password file cannot be written whole
    EXPECT_EQ(WinMain(ui_, program_.paths), 0);
  }
  ASSERT_EQ(ui_.shown.size(), 3u);
  EXPECT_EQ(ui_.shown[2].kind, "exception");
  EXPECT_EQ(TempFolder::read(program_.paths.pswPath()), before);
}

}  // namespace
}  // namespace brelunt
