// ExportBench: the whole export (WinMain with every path configured) on demo databases of growing
// size, each made and exported in a child process of its own, so that the peak memory of each
// export is measured apart. Prints persons per second, the time per person, the pages the database
// wrote during the export (each a synchronous write, as databases are made with forced writes) and
// the peak resident memory, and fails when the largest export needs more than the margin above the
// smallest one.
//
//   ExportBench [--sizes 1000,10000] [--stale-statistics] [--server HOST] [--margin-mib 64]
//               [--folder DIR] [--keep]
//   ExportBench --database NAME
//
// --stale-statistics makes the demo databases with the index statistics of empty tables, as in a
// database that grew for years without a restore. --server makes them on the Firebird server at
// HOST and exports through it. --database exports an existing database (give a copy: the export
// stores its position in it) with every file in a temporary folder. The SYSDBA password of a
// server comes from the environment variable BRELUNT_BENCH_PASSWORD.
//
// Internal modes of the child processes:
//   ExportBench --generate NAME N [--stale-statistics]   makes the demo database NAME with N recipients
//   ExportBench --export FOLDER                           runs the program whose files lie in FOLDER
//
// SIGTERM and SIGINT end every mode as they end the program (TerminationSignal), with exit code 128 +
// the signal: the export stops at its next database statement, the making of a demo database (of no
// use half made) at once, and the parent passes the signal on to its child, waits for it, removes its
// folder (unless --keep) and ends with the same code; it does the same when a child alone was ended
// by such a signal. A child also receives SIGTERM should its parent end first in any other way. Each
// child runs in a process group of its own, so that Ctrl+C in the terminal reaches it only through
// its parent, once.

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/WinMain.h"
#include "data/IniFile.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "data/openpgp/PasswordCipher.h"
#include "db/DemoData.h"
#include "db/SchemaScript.h"
#include "util/AppPaths.h"
#include "util/FileDescriptor.h"
#include "util/TerminationSignal.h"
#include "util/UserInterface.h"

namespace {

namespace fs = std::filesystem;

const char* const kPassphrase = "wodospad";  // the program's own, as no FrazaHasla is configured
const char* const kPageCountsFile = "bench-page-counts.txt";
// How long a child may take to end in order after a termination signal before the signal is sent
// again, which ends it at once.
const int kChildGraceMs = 5000;

// A child was ended by a termination signal of its own: the benchmark ends as if it had received it.
class ChildTerminated : public std::runtime_error {
public:
  ChildTerminated(const std::string& child, int signal)
      : std::runtime_error("child \"" + child + "\" ended by signal " + std::to_string(signal)),
        exitCode(128 + signal) {}
  int exitCode;
};

// The SYSDBA password for a server; the embedded engine checks none.
std::string benchPassword() {
  const char* password = std::getenv("BRELUNT_BENCH_PASSWORD");
  return password ? password : "bench";
}

std::vector<std::string> connectionParams(const std::string& password) {
  return {"user_name=SYSDBA", "password=" + password, "lc_ctype=WIN1250"};
}

struct PageCounts {
  long long writes = 0;
  long long fetches = 0;
};

// Pages the database has written and fetched from its cache since it was opened (its monitoring
// counters).
PageCounts pageCounts(brelunt::FbDatabase& database) {
  brelunt::FbTransaction transaction(&database);
  transaction.start();
  brelunt::FbQuery query;
  query.setDatabase(&database);
  query.setTransaction(&transaction);
  query.setSQL("SELECT MON$PAGE_WRITES, MON$PAGE_FETCHES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0");
  query.open();
  const PageCounts counts{static_cast<long long>(query.fieldAsDouble(0)),
                          static_cast<long long>(query.fieldAsDouble(1))};
  query.close();
  transaction.commit();
  return counts;
}

// Every path is configured, so the export must not ask anything: any dialog is a failure. Once a
// termination signal has arrived no dialog counts, as no window opens in the program then.
class BenchUi : public brelunt::UserInterface {
public:
  int failures = 0;
  int progressShown = 0;

  brelunt::MessageResult messageBox(const std::string& text, const std::string& caption, brelunt::MessageIcon,
                                    brelunt::MessageButtons buttons) override {
    fail("message box \"" + caption + "\": " + text);
    return buttons == brelunt::MessageButtons::Ok ? brelunt::MessageResult::Ok : brelunt::MessageResult::No;
  }
  std::optional<std::string> saveDialog(const brelunt::SaveDialogRequest& request) override {
    fail("save dialog \"" + request.title + "\"");
    return std::nullopt;
  }
  brelunt::PasswordDialogResult passwordDialog(const brelunt::PasswordDialogRequest&) override {
    fail("password dialog");
    return {};
  }
  void showProgress(const brelunt::ProgressRequest&) override { ++progressShown; }
  void showException(const std::string& message) override { fail("exception: " + message); }

private:
  void fail(const std::string& what) {
    if (brelunt::TerminationSignal::received()) return;
    ++failures;
    std::cerr << "ExportBench: unexpected " << what << "\n";
  }
};

struct ChildResult {
  double seconds = 0;
  long peakKiB = 0;
};

// Waits for the descriptors (-1: no time limit); false when the time ran out first.
bool awaitReadable(pollfd* watched, nfds_t count, int timeoutMs) {
  int ready = 0;
  while ((ready = ::poll(watched, count, timeoutMs)) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
  }
  return ready > 0;
}

bool awaitReadable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  return awaitReadable(&watched, 1, timeoutMs);
}

// Waits until the child has ended. A termination signal that arrives meanwhile is passed on to the
// child, and once more should the child still run after the grace time.
void awaitChild(pid_t pid) {
  // The system call itself: glibc 2.36 declares pidfd_open without C linkage for C++.
  const brelunt::FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (ended.get() < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
  pollfd watched[] = {{ended.get(), POLLIN, 0}, {brelunt::TerminationSignal::notifier(), POLLIN, 0}};
  awaitReadable(watched, 2, -1);
  if (watched[0].revents != 0) return;
  const int signal = brelunt::TerminationSignal::received();
  ::kill(pid, signal);
  if (awaitReadable(ended.get(), kChildGraceMs)) return;
  ::kill(pid, signal);
  awaitReadable(ended.get(), -1);
}

// Runs this program again with the arguments and waits for it; its own peak memory comes back.
ChildResult runChild(const std::vector<std::string>& args) {
  brelunt::TerminationSignal::throwIfReceived();  // no new child once the benchmark is to end
  const auto started = std::chrono::steady_clock::now();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Should the parent end before its child (a second signal ends it at once), the child ends too.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(128 + SIGTERM);
    // A process group of its own: Ctrl+C in the terminal signals the terminal's foreground group,
    // and the child, in it, would get the signal once from there and once more from its parent, the
    // second of which ends it at once. Outside it, it gets the one that its parent passes on.
    ::setpgid(0, 0);
    std::vector<char*> argv;
    std::string self = "ExportBench";
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::perror("execv");
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // as the child does itself, whichever of the two runs first
  awaitChild(pid);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  ChildResult result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.peakKiB = usage.ru_maxrss;
  brelunt::TerminationSignal::throwIfReceived();
  for (const int signal : {SIGTERM, SIGINT}) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) throw ChildTerminated(args.front(), signal);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ostringstream what;
    what << "child \"" << args.front() << "\" failed (";
    if (WIFEXITED(status)) {
      what << "exit code " << WEXITSTATUS(status);
    } else {
      what << "signal " << WTERMSIG(status);
    }
    what << ")";
    throw std::runtime_error(what.str());
  }
  return result;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Persons in the data files: their opening lines.
long countPersons(const std::string& folder) {
  long persons = 0;
  const std::string opening = "\t\t<Osoba>\r\n";
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line + "\n" == opening) ++persons;
    }
  }
  return persons;
}

// The demo data is made in one go that asks for no termination signal, and a database half made is
// of no use: a signal ends the process at once.
void endAtOnceOnTerminationSignal() {
  std::thread([] {
    awaitReadable(brelunt::TerminationSignal::notifier(), -1);
    ::_exit(brelunt::TerminationSignal::exitCode());
  }).detach();
}

int generate(const std::string& name, int recipients, bool staleStatistics) {
  endAtOnceOnTerminationSignal();
  brelunt::FbDatabase database;
  database.setDatabaseName(name);
  database.setParams(connectionParams(benchPassword()));
  database.createDatabase("WIN1250");
  brelunt::SchemaScript::runFile(database, BRELUNT_SCHEMA_PATH);
  brelunt::DemoDataSettings settings;
  settings.seed = 2024;
  settings.staleStatistics = staleStatistics;
  brelunt::DemoData(database, settings).fill(recipients);
  database.disconnect();
  return 0;
}

// Runs the program of the folder. A second connection of its own keeps the database open across
// the export and reads the database's page writes before and after it.
int exportRun(const std::string& folder) {
  BenchUi ui;
  const brelunt::AppPaths paths(folder + "/Brelunt");
  brelunt::FbDatabase monitor;
  monitor.setDatabaseName(brelunt::IniFile(paths.iniPath()).readString("Baza", "Tervol", ""));
  monitor.setParams(connectionParams(benchPassword()));
  monitor.connect();
  const PageCounts before = pageCounts(monitor);
  const int exitCode = brelunt::WinMain(ui, paths);
  if (exitCode != 0) {
    monitor.disconnect();
    return exitCode;  // 128 + the termination signal that ended the export
  }
  const PageCounts after = pageCounts(monitor);
  monitor.disconnect();
  writeFile(folder + "/" + kPageCountsFile,
            std::to_string(after.writes - before.writes) + " " + std::to_string(after.fetches - before.fetches) + "\n");
  return ui.failures == 0 ? 0 : 3;
}

struct Measurement {
  int recipients = 0;  // 0: not known beforehand (an existing database)
  ChildResult made;
  ChildResult exported;
  long persons = 0;
  PageCounts pages;
};

struct Options {
  std::vector<int> sizes = {1000, 10000};
  bool staleStatistics = false;
  std::string server;    // "": the embedded engine
  std::string database;  // an existing database to export instead of demo databases
  double marginMiB = 64;
  std::string parent = fs::temp_directory_path().string();
  bool keep = false;
};

// A program folder for a full export of the database with every path configured.
void prepareProgramFolder(const std::string& folder, const std::string& database) {
  fs::create_directories(folder + "/dane");
  fs::create_directories(folder + "/Eksport");
  writeFile(folder + "/Brelunt.ini",
            "[Baza]\nTervol=" + database + "\n\n[Plik]\nZasilanieCalosciowe=Tak\nparor_c=" + folder +
                "/Eksport/paror_c.xml\nparor_p=" + folder +
                "/Eksport/paror_p.xml\nMaksymalnaLiczbaObiektow=100\n\n[Katalog]\nDane=" + folder + "/dane/\n");
  writeFile(folder + "/Brelunt.psw", brelunt::PasswordCipher::EncryptPassword(benchPassword(), kPassphrase));
}

Measurement exportFolder(const std::string& folder, Measurement m) {
  m.exported = runChild({"--export", folder});
  m.persons = countPersons(folder + "/dane");
  std::ifstream counts(folder + "/" + kPageCountsFile);
  counts >> m.pages.writes >> m.pages.fetches;
  if (m.recipients > 0 && m.persons != m.recipients) {
    throw std::runtime_error("the export of " + std::to_string(m.recipients) + " recipients wrote " +
                             std::to_string(m.persons) + " persons");
  }
  return m;
}

Measurement measure(const std::string& base, int recipients, const Options& options) {
  const std::string folder = base + "/n" + std::to_string(recipients);
  fs::create_directories(folder);
  if (!options.server.empty()) ::chmod(folder.c_str(), 0777);  // the server creates the database here
  const std::string file = folder + "/demo.fdb";
  const std::string database = options.server.empty() ? file : options.server + ":" + file;

  Measurement m;
  m.recipients = recipients;
  std::vector<std::string> generate = {"--generate", database, std::to_string(recipients)};
  if (options.staleStatistics) generate.push_back("--stale-statistics");
  m.made = runChild(generate);
  prepareProgramFolder(folder, database);
  return exportFolder(folder, m);
}

void printHeader() {
  std::printf("%10s %12s %10s %12s %12s %12s %14s %10s\n", "recipients", "generate s", "export s", "persons/s",
              "ms/person", "page writes", "fetches/person", "peak MiB");
}

void printRow(const Measurement& m) {
  const double persons = static_cast<double>(std::max(1L, m.persons));
  std::printf("%10ld %12.1f %10.1f %12.1f %12.3f %12lld %14.0f %10.1f\n", m.persons, m.made.seconds, m.exported.seconds,
              m.persons / m.exported.seconds, 1000.0 * m.exported.seconds / persons, m.pages.writes,
              m.pages.fetches / persons, m.exported.peakKiB / 1024.0);
  std::fflush(stdout);
}

std::vector<int> parseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || n <= 0 || n > 10000000) throw std::invalid_argument("bad size: " + item);
    sizes.push_back(static_cast<int>(n));
  }
  return sizes;
}

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--sizes" && hasValue) {
      options.sizes = parseSizes(args[++i]);
    } else if (args[i] == "--stale-statistics") {
      options.staleStatistics = true;
    } else if (args[i] == "--server" && hasValue) {
      options.server = args[++i];
    } else if (args[i] == "--database" && hasValue) {
      options.database = args[++i];
    } else if (args[i] == "--margin-mib" && hasValue) {
      options.marginMiB = std::stod(args[++i]);
    } else if (args[i] == "--folder" && hasValue) {
      options.parent = args[++i];
    } else if (args[i] == "--keep") {
      options.keep = true;
    } else {
      throw std::invalid_argument("unknown argument: " + args[i]);
    }
  }
  return options;
}

// A folder for the run; a server must be able to create its databases there.
std::string makeBaseFolder(const Options& options) {
  std::string pattern = options.parent + "/brelunt-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + options.parent + " failed");
  if (!options.server.empty()) ::chmod(pattern.c_str(), 0777);
  if (::geteuid() != 0) {
    // The embedded engine needs a lock folder it may write.
    const std::string lock = pattern + "/firebird-lock";
    fs::create_directories(lock);
    ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
  }
  return pattern;
}

int benchDemo(const Options& options, const std::string& base) {
  std::vector<Measurement> results;
  std::printf("%s demo databases%s\n", options.server.empty() ? "embedded" : ("server " + options.server).c_str(),
              options.staleStatistics ? ", stale index statistics" : "");
  printHeader();
  for (int n : options.sizes) {
    results.push_back(measure(base, n, options));
    printRow(results.back());
  }
  const Measurement& first = results.front();
  const Measurement& last = results.back();
  const double perPersonFirst = first.exported.seconds / first.persons;
  const double perPersonLast = last.exported.seconds / last.persons;
  std::printf("time per person at %d against %d: %.2fx\n", last.recipients, first.recipients,
              perPersonLast / perPersonFirst);
  const double growth = (last.exported.peakKiB - first.exported.peakKiB) / 1024.0;
  std::printf(
      "peak memory of the export: %.1f MiB for %d recipients, %.1f MiB for %d: growth %.1f MiB "
      "(limit %.0f MiB)\n",
      first.exported.peakKiB / 1024.0, first.recipients, last.exported.peakKiB / 1024.0, last.recipients, growth,
      options.marginMiB);
  if (growth > options.marginMiB) {
    std::printf("FAIL: the export's memory grows with the number of persons\n");
    return 1;
  }
  return 0;
}

int benchDatabase(const Options& options, const std::string& base) {
  const std::string folder = base + "/program";
  prepareProgramFolder(folder, options.database);
  std::printf("database %s\n", options.database.c_str());
  printHeader();
  printRow(exportFolder(folder, Measurement{}));
  return 0;
}

int bench(const std::vector<std::string>& args) {
  const Options options = parseOptions(args);
  if (options.sizes.size() < 2 && options.database.empty())
    throw std::invalid_argument("--sizes needs at least two sizes");
  const std::string base = makeBaseFolder(options);
  int status = 0;
  try {
    status = options.database.empty() ? benchDemo(options, base) : benchDatabase(options, base);
  } catch (...) {
    if (!options.keep) fs::remove_all(base);
    throw;
  }
  if (options.keep) {
    std::printf("files kept in %s\n", base.c_str());
  } else {
    fs::remove_all(base);
  }
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything else, as in the program: SIGTERM and SIGINT end every mode in order.
  brelunt::TerminationSignal::install();
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if ((args.size() == 3 || args.size() == 4) && args[0] == "--generate") {
      return generate(args[1], std::stoi(args[2]), args.size() == 4 && args[3] == "--stale-statistics");
    }
    if (args.size() == 2 && args[0] == "--export") return exportRun(args[1]);
    return bench(args);
  } catch (const ChildTerminated& e) {
    std::cerr << "ExportBench: " << e.what() << "\n";
    return e.exitCode;
  } catch (const std::exception& e) {
    std::cerr << "ExportBench: " << e.what() << "\n";
    // 128 + the signal when a termination signal ended the work (TerminationRequested or what failed
    // on its way).
    return brelunt::TerminationSignal::received() ? brelunt::TerminationSignal::exitCode() : 1;
  }
}
