// Faults during a run on the loopback server, each in a child process of its own (a received
// signal or a hang stays there): the program's attachment ended from another connection, SIGTERM to
// the real program, the export position held by another transaction, a server that stops answering
// (behind a proxy that stops forwarding while the connections stay open).
#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/TFormMain.h"
#include "app/WinMain.h"
#include "data/TDataModuleTervol.h"
#include "data/firebird/DbError.h"
#include "data/firebird/FbConnectionLoss.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "db/DemoData.h"
#include "export/TFormPup.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

extern char** environ;

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::ProgramFolder;
using test::ScriptedUi;
using test::StallingProxy;
using test::TempFolder;
using test::TestDatabase;
using Clock = std::chrono::steady_clock;

const char* const kExportFailed = "Plik z danymi nie został poprawnie zapisany.";
constexpr auto kChildLimit = std::chrono::seconds(120);
constexpr int kFirebirdPort = 3050;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Waits until the proxy has accepted the given number of connections; false when that has not
// happened within the limit.
bool connectionsCame(const StallingProxy& proxy, int count, double limitSeconds) {
  const auto started = Clock::now();
  while (proxy.accepted() < count) {
    if (secondsSince(started) > limitSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A thread beside the export, joined however the test ends.
struct Beside {
  std::thread thread;
  ~Beside() { join(); }
  void join() {
    if (thread.joinable()) thread.join();
  }
};

// The first column of the first row of a query on a connection, as text ("" without a row).
std::string firstValue(FbDatabase& connection, const std::string& sql) {
  FbTransaction transaction(&connection);
  FbQuery query;
  query.setDatabase(&connection);
  TDataModuleTervol::SetQuerySQL(query, sql);
  TDataModuleTervol::OpenQuery(query, transaction);
  const std::string value = query.fieldAsText(0);
  query.close();
  transaction.commit();
  return value;
}

std::int32_t firstInteger(FbDatabase& connection, const std::string& sql) {
  const std::string value = firstValue(connection, sql);
  return value.empty() ? 0 : std::stoi(value);
}

// A program folder for a full transfer of demo recipients from a database on the test server, with
// the export position (5, 6, 7) stored.
struct ServerRun {
  TestDatabase db{TestDatabase::Mode::Server};
  ProgramFolder program;
  std::string dataFolder = program.dir.file("dane/");
  std::string paramFile = program.dir.file("paror_c.xml");

  // Given a proxy, the program reaches the database through it.
  ServerRun(int recipients, const std::string& maxObjects, const StallingProxy* proxy = nullptr) {
    DemoDataSettings settings;
    settings.today = "2024-06-15";  // the same rows whatever the day of the run
    settings.pupIdHarm = 5;
    settings.pupIdListaP = 6;
    settings.pupPoczatek = 7;
    DemoData(db.connection(), settings).fill(recipients);
    db.disconnect();
    std::filesystem::create_directory(dataFolder);
    program.writeIni("[Baza]\nTervol=" + (proxy ? proxy->databaseName(db.path()) : db.name()) +
                     "\n[Plik]\nZasilanieCalosciowe=Tak\nparor_c=" + paramFile +
                     "\nMaksymalnaLiczbaObiektow=" + maxObjects + "\n[Katalog]\nDane=" + dataFolder + "\n");
    program.writePassword(TestDatabase::serverPassword());
  }

  std::string position() {
    return firstValue(db.connection(), "SELECT PUPIDHARM || ',' || PUPIDLISTAP || ',' || PUPPOCZATEK FROM PARAMETR");
  }

  // Starts the transaction on the test's own connection with an uncommitted change of the PARAMETR
  // row, which it holds until it ends.
  void holdExportPosition(FbTransaction& holder) {
    holder.start();
    FbQuery update;
    update.setDatabase(&db.connection());
    update.setTransaction(&holder);
    update.setSQL("UPDATE PARAMETR SET PUPPOCZATEK = 1000");
    update.execSQL();
  }

  // The attachment of this process other than the test's own: the program's. Only attachments of
  // this test's fresh database are visible here.
  std::int32_t programsAttachment() {
    return firstInteger(db.connection(), "SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = " +
                                             std::to_string(::getpid()) +
                                             " AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  }
  void endAttachment(std::int32_t id) {
    db.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(id) + ";");
  }

  // The data files written, sorted, each with whether it ends with the closing lines.
  std::vector<std::pair<std::string, bool>> dataFiles() const {
    std::vector<std::pair<std::string, bool>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
      const std::string text = TempFolder::read(entry.path());
      files.emplace_back(entry.path().filename(), text.ends_with("</Obiekty>\r\n"));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

// Waits until the program's UPDATE_PARAMETR_PUP waits for the PARAMETR row that the test holds;
// false, with a failure, when it did not come to that.
bool procedureWaitsForTheRow(ServerRun& run) {
  const auto started = Clock::now();
  const std::string procedureWaits =
      "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
      " AND MON$SQL_TEXT CONTAINING 'UPDATE_PARAMETR_PUP'";
  while (firstInteger(run.db.connection(), procedureWaits) == 0) {
    if (secondsSince(started) > 90) {
      ADD_FAILURE() << "the procedure did not run";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs gfix with the given switches on the database at path on the test server; its exit status.
int gfix(const std::string& switches, const std::string& path) {
  ::setenv("ISC_USER", "SYSDBA", 1);
  ::setenv("ISC_PASSWORD", TestDatabase::serverPassword().c_str(), 1);
  return std::system(("gfix " + switches + " '127.0.0.1:" + path + "'").c_str());
}

// When the progress after the 20th person shows, ends the program's attachment from another
// connection a moment later, while the export is at work on the next persons: a statement in flight
// when the server ends the attachment is what left the rollback that followed waiting for ever.
class EndAttachmentAfterPerson20 : public ScriptedUi {
public:
  explicit EndAttachmentAfterPerson20(ServerRun& run) : run_(run) {}
  ~EndAttachmentAfterPerson20() override { join(); }

  void showProgress(const ProgressRequest& request) override {
    ScriptedUi::showProgress(request);
    if (request.position != 20) return;
    const std::int32_t id = run_.programsAttachment();
    ASSERT_NE(id, 0) << "the program's attachment was not found";
    killer_ = std::thread([this, id] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      run_.endAttachment(id);
      ended = Clock::now();
    });
  }
  void join() {
    if (killer_.joinable()) killer_.join();
  }
  Clock::time_point ended{};

private:
  ServerRun& run_;
  std::thread killer_;
};

TEST(RunFaults, AttachmentEndedMidRunGivesOneMessageAndLeavesThePosition) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        // Enough persons that the export is still at work when the attachment ends.
        ServerRun run(200, "100");
        const std::string before = run.position();
        EndAttachmentAfterPerson20 ui(run);

        const int exitCode = WinMain(ui, run.program.paths);
        ui.join();

        ASSERT_NE(ui.ended, Clock::time_point{}) << "the export did not reach the 20th person";
        EXPECT_LT(secondsSince(ui.ended), 10.0);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kExportFailed});
        for (const auto& shown : ui.shown) EXPECT_NE(shown.kind, "exception") << shown.text;
        EXPECT_EQ(run.position(), before);
        const auto files = run.dataFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_FALSE(files[0].second) << "the data file was finished: the attachment ended too late";
        EXPECT_FALSE(TempFolder::exists(run.paramFile));
      },
      std::chrono::seconds(60));
}

// The connection dies after the data module has started, before the main form reads the flag: the
// one error reaches the entry's error box, and nothing on the dead connection waits.
TEST(RunFaults, ConnectionLostBeforeTheExportFailsOnceWithoutWaiting) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        ServerRun run(1, "10");
        ScriptedUi ui;
        Clock::time_point ended;
        {
          TDataModuleTervol dataModule(ui, run.program.paths);
          ASSERT_TRUE(dataModule.startedUp());
          const std::int32_t id =
              firstInteger(dataModule.IBDatabaseTervol, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
          run.db.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(id) + ";");
          ended = Clock::now();
          try {
            TFormMain formMain(dataModule, ui);
            ADD_FAILURE() << "the main form ran on an ended attachment";
          } catch (const DbError& e) {
            EXPECT_TRUE(FbConnectionLoss::isLossCode(e.errorCode())) << e.errorCode() << " " << e.what();
          }
          EXPECT_TRUE(dataModule.IBDatabaseTervol.lost());
        }
        EXPECT_LT(secondsSince(ended), 10.0);
        EXPECT_TRUE(ui.shown.empty());
      },
      kChildLimit);
}

// Another connection holds an uncommitted change of PARAMETR: the procedure gives up after its lock
// timeout, and the run takes the failure path with the position unchanged.
TEST(RunFaults, ExportPositionHeldByAnotherTransactionTimesOut) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        ServerRun run(3, "10");
        const std::string before = run.position();
        FbTransaction holder(&run.db.connection());
        run.holdExportPosition(holder);

        ScriptedUi ui;
        {
          TDataModuleTervol dataModule(ui, run.program.paths);
          ASSERT_TRUE(dataModule.startedUp());
          dataModule.IBTransactionTervol.setLockTimeout(2);
          TFormPup form(dataModule, ui);
          form.RunExport();
          EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kExportFailed});

          // What ended it: the procedure's wait for the row, which ends as an update conflict with the
          // transaction still holding it. Without the lock timeout it would wait as long as that one.
          try {
            TDataModuleTervol::ExecStoredProc(dataModule.IBStoredProcUpdateParametrPup);
            ADD_FAILURE() << "the procedure ran while another transaction held the row";
          } catch (const DbError& e) {
            EXPECT_EQ(e.errorCode(), isc_deadlock) << e.what();
            EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos)
                << e.what();
          }
        }
        holder.rollback();
        EXPECT_EQ(run.position(), before);
      },
      kChildLimit);
}

// The real program gets SIGTERM in the middle of an export: no crash, exit code 128 + 15 within a few
// seconds, the data file cut, no parameter file, the position unchanged; whenever in the run it comes,
// and also while the program waits for a server that has stopped answering.
struct SigtermCase {
  int afterMs;   // after the data file appeared
  bool stalled;  // the server behind the proxy stopped answering when the data file appeared
};

// Starts a copy of the real program in the run's program folder, with no display.
pid_t startTheRealProgram(ServerRun& run) {
  // The program finds its files beside its own resolved path: a copy, not a link.
  const std::string exe = run.program.paths.iniPath().substr(0, run.program.paths.iniPath().size() - 4);
  std::filesystem::copy_file(BRELUNT_EXE, exe);
  const std::string runtime = run.program.dir.file("runtime");
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  return pid;
}

// Sends the signal and gives the program's exit status once it has ended; killed and nothing when
// it has not ended within the limit.
std::optional<int> signalAndWait(pid_t pid, int signal, double limitSeconds) {
  EXPECT_EQ(::kill(pid, signal), 0);
  const auto signalled = Clock::now();
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (secondsSince(signalled) > limitSeconds) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

void sigtermEndsTheRealProgram(const SigtermCase& c) {
  StallingProxy proxy(kFirebirdPort);
  ServerRun run(40, "100", &proxy);
  const std::string before = run.position();
  run.db.disconnect();
  const pid_t pid = startTheRealProgram(run);
  ASSERT_GT(pid, 0);

  const auto started = Clock::now();
  while (std::filesystem::is_empty(run.dataFolder) && secondsSince(started) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (c.stalled) proxy.stall();
  std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
  const std::optional<int> status = signalAndWait(pid, SIGTERM, 10);
  ASSERT_TRUE(status) << "the program did not end within 10 s of SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
  const auto files = run.dataFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].second) << "the data file was finished: the signal came too late";
  EXPECT_FALSE(TempFolder::exists(run.paramFile));
  EXPECT_EQ(run.position(), before);
}

TEST(RunFaults, SigtermEndsTheRealProgramInOrder) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  // 1500 ms after the stall the program waits in a statement, past any progress window.
  for (const SigtermCase c : {SigtermCase{300, false}, SigtermCase{1500, false}, SigtermCase{1500, true}}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(c.afterMs) + " ms after the data file appeared" +
                 (c.stalled ? ", the server stalled" : ""));
    expectPassesInChild([c] { sigtermEndsTheRealProgram(c); }, kChildLimit);
  }
}

// The server stops answering in the middle of an export (at the 20th person): the call that waits is
// cut at the limit of 60 s, and the run ends as after a lost connection, with its one message.
TEST(RunFaults, AServerThatStopsAnsweringEndsTheExportWithOneMessage) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        StallingProxy proxy(kFirebirdPort);
        ServerRun run(200, "100", &proxy);
        const std::string before = run.position();
        ScriptedUi ui;
        Clock::time_point stalled;
        ui.onProgress = [&](const ProgressRequest& request) {
          if (request.position != 20) return;
          proxy.stall();
          stalled = Clock::now();
        };

        const int exitCode = WinMain(ui, run.program.paths);

        ASSERT_NE(stalled, Clock::time_point{}) << "the export did not reach the 20th person";
        const double took = secondsSince(stalled);
        EXPECT_GE(took, 59.0);
        EXPECT_LT(took, 70.0);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kExportFailed});
        for (const auto& shown : ui.shown) EXPECT_NE(shown.kind, "exception") << shown.text;
        EXPECT_EQ(run.position(), before);
        const auto files = run.dataFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_FALSE(files[0].second);
        EXPECT_FALSE(TempFolder::exists(run.paramFile));
      },
      std::chrono::seconds(150));
}

// The server stops answering while the procedure that stores the export position waits for the
// PARAMETR row (held by another transaction): the call is cut at the connection's limit, not at the
// row's lock timeout, whose answer could never arrive; the check that follows gets no answer within
// its 60 s either, and the clerk is told that the outcome is not known.
TEST(RunFaults, AServerThatStopsAnsweringDuringTheProcedureLeavesTheOutcomeUnknown) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        StallingProxy proxy(kFirebirdPort);
        ServerRun run(3, "10", &proxy);
        const std::string before = run.position();
        FbTransaction holder(&run.db.connection());
        run.holdExportPosition(holder);

        // The parameter file is written just before the procedure runs.
        Clock::time_point stalled;
        Clock::time_point cut;
        Beside staller;
        staller.thread = std::thread([&] {
          const auto started = Clock::now();
          while (!TempFolder::exists(run.paramFile) && secondsSince(started) < 60)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          proxy.stall();
          stalled = Clock::now();
          // The check's first connection comes after the cut.
          if (connectionsCame(proxy, 2, 60)) cut = Clock::now();
        });
        ScriptedUi ui;
        {
          TDataModuleTervol dataModule(ui, run.program.paths);
          ASSERT_TRUE(dataModule.startedUp());
          dataModule.IBDatabaseTervol.setCallLimit(std::chrono::seconds(3));
          TFormPup form(dataModule, ui);
          form.RunExport();
          staller.join();
          EXPECT_TRUE(dataModule.IBDatabaseTervol.lost());
        }
        const Clock::time_point ended = Clock::now();
        ASSERT_NE(stalled, Clock::time_point{}) << "the parameter file was not written";
        ASSERT_NE(cut, Clock::time_point{}) << "the program did not check";
        EXPECT_LT(secondsBetween(stalled, cut), 10.0);
        EXPECT_GE(secondsBetween(cut, ended), 59.0);
        EXPECT_LT(secondsBetween(cut, ended), 66.0);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].caption, "Dane dla PUP");
        EXPECT_EQ(ui.shown[0].text.rfind("Nie wiadomo, czy eksport został zapisany w bazie danych", 0), 0u)
            << ui.shown[0].text;
        holder.rollback();
        EXPECT_EQ(run.position(), before);
      },
      std::chrono::seconds(150));
}

// The server ends the program's attachment, or shuts its database down, while the procedure waits
// for the PARAMETR row: nothing of that attachment can commit any more, so the failure message comes
// at once, without a check.
enum class ServerEnds { TheAttachment, TheDatabase };

void serverEndsTheStoring(ServerEnds how) {
  ServerRun run(3, "10");
  const std::string before = run.position();
  FbTransaction holder(&run.db.connection());
  run.holdExportPosition(holder);
  Clock::time_point ended{};  // the server was asked to end it
  Beside beside;
  beside.thread = std::thread([&] {
    if (!procedureWaitsForTheRow(run)) return;
    const std::int32_t attachment = run.programsAttachment();
    ended = Clock::now();
    if (how == ServerEnds::TheAttachment) {
      run.endAttachment(attachment);
    } else {
      EXPECT_EQ(gfix("-shut full -force 0", run.db.path()), 0);
    }
  });
  ScriptedUi ui;
  {
    TDataModuleTervol dataModule(ui, run.program.paths);
    ASSERT_TRUE(dataModule.startedUp());
    TFormPup form(dataModule, ui);
    form.RunExport();
  }
  const Clock::time_point told = Clock::now();
  beside.join();
  ASSERT_NE(ended, Clock::time_point{}) << "the server did not end the storing";
  EXPECT_LT(secondsBetween(ended, told), 5.0);
  EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kExportFailed});
  if (how == ServerEnds::TheDatabase) {
    run.db.disconnect();  // the test's own connection went down with the database
    EXPECT_EQ(gfix("-online", run.db.path()), 0);
  } else {
    holder.rollback();
  }
  EXPECT_EQ(run.position(), before);
}

TEST(RunFaults, TheServerEndingTheStoringGivesTheFailureMessageAtOnce) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  for (const ServerEnds how : {ServerEnds::TheAttachment, ServerEnds::TheDatabase}) {
    SCOPED_TRACE(how == ServerEnds::TheAttachment ? "the attachment deleted" : "the database shut down");
    expectPassesInChild([how] { serverEndsTheStoring(how); }, kChildLimit);
  }
}

// The storing of the export position, brought to the commit that follows UPDATE_PARAMETR_PUP, with
// that commit held in the proxy. The test's own transaction (holder) holds the PARAMETR row, so that
// the procedure waits for it; once it waits, the proxy holds what clients send and the row is let
// go: the procedure's answer reaches the program, whose commit then waits in the proxy. Connections
// made afterwards are held as well, or pass when only the open ones are held. Runs beside the
// export; false, with a failure, when the export did not get there.
enum class NewConnections { Held, Pass };

bool holdTheCommitOfThePosition(ServerRun& run, StallingProxy& proxy, FbTransaction& holder, NewConnections fresh) {
  if (!procedureWaitsForTheRow(run)) return false;
  if (fresh == NewConnections::Held) {
    proxy.holdRequests();
  } else {
    proxy.holdRequestsOfOpen();
  }
  holder.rollback();
  const auto letGo = Clock::now();
  while (proxy.heldRequestBytes() == 0) {
    if (secondsSince(letGo) > 10) {
      ADD_FAILURE() << "the commit did not come";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The export position that a complete run of the three recipients of ServerRun stores ends in the
// persons written plus 2; the run started from 5,6,7.
bool positionMoved(const std::string& position) { return position.ends_with(",5"); }

// The export position that a complete run of the three recipients of ServerRun stores, in full: the
// row after such a run on a database of its own, with nothing in the way.
std::string positionStoredByACleanRun() {
  ServerRun run(3, "10");
  ScriptedUi ui;
  TDataModuleTervol dataModule(ui, run.program.paths);
  EXPECT_TRUE(dataModule.startedUp());
  if (!dataModule.startedUp()) return {};
  TFormPup form(dataModule, ui);
  form.RunExport();
  EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{});
  return run.position();
}

// What the clerk is told when the server has not said in time whether it stored the position.
std::string positionUnknown(const std::string& harm, const std::string& listaP, const std::string& poczatek) {
  return "Nie wiadomo, czy eksport został zapisany w bazie danych: serwer bazy danych nie odpowiedział na czas. "
         "Pliki z danymi i plik konfiguracyjny zostały zapisane w całości. Jeśli eksport został zapisany w bazie "
         "danych, tabela PARAMETR zawiera wartości PUPIDHARM = " +
         harm + ", PUPIDLISTAP = " + listaP + ", PUPPOCZATEK = " + poczatek +
         ". Proszę przekazać tę informację administratorowi.";
}

// The outcome of the commit of the export position, with its connection lost at that commit, is
// found out from the server before the clerk is told anything: the program (with a call limit of
// 3 s) reads the PARAMETR row anew on new connections, and looks whether its old attachment is gone.
enum class AtTheCommit {
  AnswersLost,             // the server committed; its answer never comes
  AnswersLostThenRowHeld,  // the same, and then another transaction holds the row
  HeldWhileServerAnswers,  // the commit waits in the path; new connections pass
  HeldThenLetThrough,      // the commit waits in the path, as do new connections; all go on 20 s after the cut
  NeverBack,               // the commit and new connections wait in the path for longer than the check goes on
  FrozenHandshakes,        // the commit waits; new connections freeze after the server's first answer
};

struct CommitOutcome {
  Clock::time_point cut{};      // the program gave up the commit (its check connected); none: it did not check
  Clock::time_point changed{};  // the path changed after the cut (answers lost: when they were)
  Clock::time_point ended{};    // RunExport returned
  std::vector<ScriptedUi::Shown> shown;
  std::vector<std::string> messages;
  std::string positionAtTheEnd;
};

CommitOutcome runWithTheCommitLost(ServerRun& run, StallingProxy& proxy, AtTheCommit how) {
  CommitOutcome outcome;
  FbTransaction holder(&run.db.connection());
  run.holdExportPosition(holder);
  // Another transaction that holds the row once the position has been stored.
  FbTransaction other(&run.db.connection());
  Beside beside;
  beside.thread = std::thread([&] {
    const NewConnections fresh =
        how == AtTheCommit::HeldWhileServerAnswers ? NewConnections::Pass : NewConnections::Held;
    if (!holdTheCommitOfThePosition(run, proxy, holder, fresh)) return;
    if (how == AtTheCommit::AnswersLost || how == AtTheCommit::AnswersLostThenRowHeld) {
      proxy.loseAnswers();
      outcome.changed = Clock::now();
    }
    if (how == AtTheCommit::AnswersLostThenRowHeld) {
      while (!positionMoved(run.position()) && secondsSince(outcome.changed) < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      other.start();
      FbQuery update;
      update.setDatabase(&run.db.connection());
      update.setTransaction(&other);
      update.setSQL("UPDATE PARAMETR SET PUP = PUP");
      update.execSQL();
    }
    if (how == AtTheCommit::FrozenHandshakes) proxy.freezeNewAfterFirstAnswer();
    // The program's own connection is the first; its check's first one comes after the cut.
    if (!connectionsCame(proxy, 2, 30)) return;
    outcome.cut = Clock::now();
    if (how == AtTheCommit::HeldThenLetThrough) {
      std::this_thread::sleep_for(std::chrono::seconds(20));
      proxy.resume();
      outcome.changed = Clock::now();
    }
  });
  ScriptedUi ui;
  {
    TDataModuleTervol dataModule(ui, run.program.paths);
    EXPECT_TRUE(dataModule.startedUp());
    if (!dataModule.startedUp()) return outcome;
    dataModule.IBDatabaseTervol.setCallLimit(std::chrono::seconds(3));
    TFormPup form(dataModule, ui);
    form.RunExport();
    outcome.ended = Clock::now();
    EXPECT_TRUE(dataModule.IBDatabaseTervol.lost()) << "the commit was not cut";
  }
  beside.join();
  if (other.active()) other.rollback();
  outcome.shown = ui.shown;
  outcome.messages = ui.messageTexts();
  // Read on the test's own connection, beside the proxy.
  outcome.positionAtTheEnd = run.position();
  // Every file of the run is complete whatever the outcome.
  const auto files = run.dataFiles();
  EXPECT_EQ(files.size(), 1u);
  for (const auto& [name, finished] : files) EXPECT_TRUE(finished) << name;
  EXPECT_TRUE(TempFolder::exists(run.paramFile));
  return outcome;
}

// Found out on the first new connection, whoever holds the row by then.
TEST(RunFaults, AnswersLostAtTheCommitOfThePositionEndAsASuccess) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  for (const AtTheCommit how : {AtTheCommit::AnswersLost, AtTheCommit::AnswersLostThenRowHeld}) {
    SCOPED_TRACE(how == AtTheCommit::AnswersLost ? "answers lost" : "answers lost, then the row held");
    expectPassesInChild(
        [how] {
          StallingProxy proxy(kFirebirdPort);
          ServerRun run(3, "10", &proxy);
          const CommitOutcome outcome = runWithTheCommitLost(run, proxy, how);
          EXPECT_EQ(outcome.messages, std::vector<std::string>{});
          EXPECT_TRUE(positionMoved(outcome.positionAtTheEnd)) << outcome.positionAtTheEnd;
          // Cut at the call limit, then found out on the first new connection.
          ASSERT_NE(outcome.cut, Clock::time_point{}) << "the program did not check";
          EXPECT_GE(secondsBetween(outcome.changed, outcome.cut), 2.9);
          EXPECT_LT(secondsBetween(outcome.cut, outcome.ended), 3.0);
        },
        kChildLimit);
  }
}

TEST(RunFaults, ACommitHeldInThePathAndLetThroughAfterTheCutEndsAsTheDatabaseSays) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        StallingProxy proxy(kFirebirdPort);
        ServerRun run(3, "10", &proxy);
        const std::string before = run.position();
        const CommitOutcome outcome = runWithTheCommitLost(run, proxy, AtTheCommit::HeldThenLetThrough);
        // The commit arrives with the close of its connection right behind it: the server mostly
        // commits it, and has been seen to end the attachment without it. Either way the clerk
        // hears what the row holds.
        if (positionMoved(outcome.positionAtTheEnd)) {
          EXPECT_EQ(outcome.messages, std::vector<std::string>{});
        } else {
          EXPECT_EQ(outcome.positionAtTheEnd, before);
          EXPECT_EQ(outcome.messages, std::vector<std::string>{kExportFailed});
        }
        // The check waited for the held commit, and answered once it had arrived.
        ASSERT_NE(outcome.changed, Clock::time_point{}) << "the program did not check";
        EXPECT_GT(secondsBetween(outcome.changed, outcome.ended), 0.0);
        EXPECT_LT(secondsBetween(outcome.changed, outcome.ended), 15.0);
      },
      kChildLimit);
}

// The commit waits in the path while the server answers new connections: at the end of its window
// the check ends the program's old attachment itself, and then knows that the position cannot move
// any more. The commit let through afterwards fails on the server.
TEST(RunFaults, ACommitHeldWhileTheServerAnswersIsEndedByTheCheck) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        StallingProxy proxy(kFirebirdPort);
        ServerRun run(3, "10", &proxy);
        const std::string before = run.position();
        const CommitOutcome outcome = runWithTheCommitLost(run, proxy, AtTheCommit::HeldWhileServerAnswers);
        EXPECT_EQ(outcome.messages, std::vector<std::string>{kExportFailed});
        EXPECT_EQ(outcome.positionAtTheEnd, before);
        ASSERT_NE(outcome.cut, Clock::time_point{}) << "the program did not check";
        EXPECT_GE(secondsBetween(outcome.cut, outcome.ended), 59.0);
        EXPECT_LT(secondsBetween(outcome.cut, outcome.ended), 66.0);
        EXPECT_EQ(run.programsAttachment(), 0) << "the old attachment is still there";

        proxy.resume();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(run.position(), before) << "the held commit moved the position after the check";
      },
      std::chrono::seconds(150));
}

// No answer from the server within the check's 60 s: the clerk is told that the outcome is not known,
// with the values that the row holds if the position was stored. Once the path is back and the old
// attachment has gone, the row holds either those values or the old ones.
TEST(RunFaults, NoAnswerWithinTheWindowTellsTheClerkWhatTheRowHoldsIfStored) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  for (const AtTheCommit how : {AtTheCommit::NeverBack, AtTheCommit::FrozenHandshakes}) {
    SCOPED_TRACE(how == AtTheCommit::NeverBack ? "nothing passes" : "new connections freeze after the first answer");
    expectPassesInChild(
        [how] {
          StallingProxy proxy(kFirebirdPort);
          ServerRun run(3, "10", &proxy);
          const std::string before = run.position();
          const CommitOutcome outcome = runWithTheCommitLost(run, proxy, how);
          EXPECT_EQ(outcome.positionAtTheEnd, before);
          ASSERT_NE(outcome.cut, Clock::time_point{}) << "the program did not check";
          EXPECT_GE(secondsBetween(outcome.cut, outcome.ended), 59.0);
          EXPECT_LT(secondsBetween(outcome.cut, outcome.ended), 66.0);
          // Each connection attempt gave up at its timeout, and the next one followed.
          EXPECT_GE(proxy.accepted(), 5);

          proxy.resume();
          const auto resumed = Clock::now();
          while (run.programsAttachment() != 0 && secondsSince(resumed) < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          EXPECT_EQ(run.programsAttachment(), 0) << "the old attachment did not end";
          // The values that a stored run gives, or the old ones: the held commit arrives with the
          // close of its connection right behind it, and the server has been seen to end the
          // attachment without it.
          const std::string stored = positionStoredByACleanRun();
          ASSERT_TRUE(positionMoved(stored)) << stored;
          const std::string after = run.position();
          EXPECT_TRUE(after == stored || after == before) << after << " (stored: " << stored << ")";
          const std::size_t comma = stored.find(',');
          const std::size_t second = stored.find(',', comma + 1);
          ASSERT_EQ(outcome.shown.size(), 1u);
          EXPECT_EQ(outcome.shown[0].kind, "message");
          EXPECT_EQ(outcome.shown[0].text,
                    positionUnknown(stored.substr(0, comma), stored.substr(comma + 1, second - comma - 1),
                                    stored.substr(second + 1)));
          EXPECT_EQ(outcome.shown[0].caption, "Dane dla PUP");
          EXPECT_EQ(outcome.shown[0].icon, MessageIcon::Warning);
          EXPECT_EQ(outcome.shown[0].buttons, MessageButtons::Ok);
        },
        std::chrono::seconds(150));
  }
}

// A signal while the program connects to a server that accepts the connection and never answers
// (at start-up, or in the check after the commit of the position was cut) ends it at once with
// 128 + the signal: nothing but its timeout cuts a connect short, and nothing is left half done. A
// signal while the check looks at a server that answers, the old attachment still there, ends it
// within 2 s as well.
enum class Stage { StartUp, CheckConnects, CheckLooks };

struct SignalCase {
  const char* when;
  int signal;
  Stage stage;
};

void signalEndsTheRealProgram(const SignalCase& c) {
  StallingProxy proxy(kFirebirdPort);
  ServerRun run(3, "10", &proxy);
  const std::string before = run.position();
  FbTransaction holder(&run.db.connection());
  if (c.stage == Stage::StartUp) {
    proxy.stall();
  } else {
    run.holdExportPosition(holder);
  }
  const pid_t pid = startTheRealProgram(run);
  ASSERT_GT(pid, 0);
  // The program's call limit is 60 s: its check connects after that.
  const NewConnections fresh = c.stage == Stage::CheckLooks ? NewConnections::Pass : NewConnections::Held;
  const bool there = c.stage == Stage::StartUp
                         ? connectionsCame(proxy, 1, 10)
                         : holdTheCommitOfThePosition(run, proxy, holder, fresh) && connectionsCame(proxy, 2, 75);
  if (!there) {
    signalAndWait(pid, SIGKILL, 5);
    FAIL() << "the program did not connect";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(c.stage == Stage::CheckLooks ? 1500 : 300));
  const std::optional<int> status = signalAndWait(pid, c.signal, 2.0);
  ASSERT_TRUE(status) << "the program did not end within 2 s of the signal";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal);
  if (c.stage == Stage::StartUp) {
    EXPECT_TRUE(std::filesystem::is_empty(run.dataFolder));
    EXPECT_FALSE(TempFolder::exists(run.paramFile));
    EXPECT_EQ(run.position(), before);
  }
}

TEST(RunFaults, ASignalWhileConnectingOrDuringTheCheckEndsTheRealProgramInTime) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  for (const SignalCase c :
       {SignalCase{"at start-up", SIGTERM, Stage::StartUp}, SignalCase{"at start-up", SIGINT, Stage::StartUp},
        SignalCase{"while the check connects", SIGTERM, Stage::CheckConnects},
        SignalCase{"while the check looks", SIGINT, Stage::CheckLooks}}) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(c.signal) + " " + c.when);
    expectPassesInChild([c] { signalEndsTheRealProgram(c); }, std::chrono::seconds(150));
  }
}

// The client library's folder of this platform, whose firebird.conf sets its connect timeout.
const char* const kFirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// A folder that stands for the client library's own, with a firebird.conf of its own: everything
// else is linked to the library's folder.
void makeFirebirdRoot(const std::string& folder, const std::string& conf) {
  for (const auto& entry : std::filesystem::directory_iterator(kFirebirdRoot)) {
    if (entry.path().filename() == "firebird.conf") continue;
    std::filesystem::create_symlink(entry.path(), std::filesystem::path(folder) / entry.path().filename());
  }
  TempFolder::write(folder + "/firebird.conf", conf);
}

// The connect at start-up, through a path that freezes after the server's first answer, ends at
// the client library's ConnectionTimeout as a whole, and the password recovery follows, as after any
// failed connection.
TEST(RunFaults, TheStartUpConnectThroughAFrozenPathEndsAtTheLibrarysConnectionTimeout) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  expectPassesInChild(
      [] {
        // Before the client library is loaded: it reads its configuration once.
        TempFolder root("brelunt-fbroot-");
        makeFirebirdRoot(root.path(), "ConnectionTimeout = 3\n");
        ::setenv("FIREBIRD", root.path().c_str(), 1);
        StallingProxy proxy(kFirebirdPort);
        ServerRun run(1, "10", &proxy);
        const std::string password = run.program.storedPassword();
        proxy.freezeNewAfterFirstAnswer();

        ScriptedUi ui;
        ui.passwordAnswers.push_back({false, ""});
        const auto started = Clock::now();
        {
          TDataModuleTervol dataModule(ui, run.program.paths);
          EXPECT_FALSE(dataModule.startedUp());
        }
        const double took = secondsSince(started);
        EXPECT_GE(took, 2.9);
        EXPECT_LT(took, 6.0);
        EXPECT_EQ(proxy.accepted(), 1);
        ASSERT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(ui.shown[0].caption, "Hasło dostępu");
        EXPECT_EQ(ui.shown[1].kind, "password");
        EXPECT_EQ(run.program.storedPassword(), password);
      },
      kChildLimit);
}

}  // namespace
}  // namespace brelunt
