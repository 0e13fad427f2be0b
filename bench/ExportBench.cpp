// ExportBench: the whole export (WinMain with every path configured) on demo databases of growing
// size, each made and exported in a child process of its own, so that the peak memory of each
// export is measured apart. Prints persons per second and the peak resident memory, and fails when
// the largest export needs more than the margin above the smallest one.
//
//   ExportBench [--sizes 1000,10000] [--margin-mib 64] [--folder DIR] [--keep]
//
// Internal modes of the child processes:
//   ExportBench --generate PATH N      makes the demo database PATH with N recipients
//   ExportBench --export FOLDER        runs the program whose files lie in FOLDER

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <vector>

#include "app/WinMain.h"
#include "data/FbDatabase.h"
#include "data/PasswordCipher.h"
#include "db/DemoData.h"
#include "db/SchemaScript.h"
#include "util/AppPaths.h"
#include "util/UserInterface.h"

namespace {

namespace fs = std::filesystem;

const char* const kPassphrase = "wodospad";  // the program's own, as no FrazaHasla is configured

// Every path is configured, so the export must not ask anything: any dialog is a failure.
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
    ++failures;
    std::cerr << "ExportBench: unexpected " << what << "\n";
  }
};

struct ChildResult {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs this program again with the arguments and waits for it; its own peak memory comes back.
ChildResult runChild(const std::vector<std::string>& args) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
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
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  ChildResult result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.peakKiB = usage.ru_maxrss;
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

int generate(const std::string& path, int recipients) {
  brelunt::FbDatabase database;
  database.setDatabaseName(path);
  database.setParams({"user_name=SYSDBA", "password=bench", "lc_ctype=WIN1250"});
  database.createDatabase("WIN1250");
  brelunt::SchemaScript::runFile(database, BRELUNT_SCHEMA_PATH);
  brelunt::DemoDataSettings settings;
  settings.seed = 2024;
  brelunt::DemoData(database, settings).fill(recipients);
  database.disconnect();
  return 0;
}

int exportRun(const std::string& folder) {
  BenchUi ui;
  const brelunt::AppPaths paths(folder + "/Brelunt");
  brelunt::WinMain(ui, paths);
  return ui.failures == 0 ? 0 : 3;
}

struct Measurement {
  int recipients = 0;
  ChildResult made;
  ChildResult exported;
  long persons = 0;
};

Measurement measure(const std::string& base, int recipients) {
  const std::string folder = base + "/n" + std::to_string(recipients);
  fs::create_directories(folder + "/dane");
  fs::create_directories(folder + "/Eksport");
  const std::string database = folder + "/demo.fdb";

  Measurement m;
  m.recipients = recipients;
  m.made = runChild({"--generate", database, std::to_string(recipients)});
  writeFile(folder + "/Brelunt.ini", "[Baza]\nTervol=" + database +
                                         "\n\n[Plik]\nZasilanieCalosciowe=Tak\nparor_c=" + folder +
                                         "/Eksport/paror_c.xml\nparor_p=" + folder +
                                         "/Eksport/paror_p.xml\nMaksymalnaLiczbaObiektow=100\n\n[Katalog]\nDane=" +
                                         folder + "/dane/\n");
  writeFile(folder + "/Brelunt.psw", brelunt::PasswordCipher::EncryptPassword("bench", kPassphrase));
  m.exported = runChild({"--export", folder});
  m.persons = countPersons(folder + "/dane");
  if (m.persons != recipients) {
    throw std::runtime_error("the export of " + std::to_string(recipients) + " recipients wrote " +
                             std::to_string(m.persons) + " persons");
  }
  return m;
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
  if (sizes.size() < 2) throw std::invalid_argument("--sizes needs at least two sizes");
  return sizes;
}

int bench(const std::vector<std::string>& args) {
  std::vector<int> sizes = {1000, 10000};
  double marginMiB = 64;
  std::string parent = fs::temp_directory_path().string();
  bool keep = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sizes" && i + 1 < args.size()) {
      sizes = parseSizes(args[++i]);
    } else if (args[i] == "--margin-mib" && i + 1 < args.size()) {
      marginMiB = std::stod(args[++i]);
    } else if (args[i] == "--folder" && i + 1 < args.size()) {
      parent = args[++i];
    } else if (args[i] == "--keep") {
      keep = true;
    } else {
      throw std::invalid_argument("unknown argument: " + args[i]);
    }
  }

  std::string pattern = parent + "/brelunt-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + parent + " failed");
  const std::string base = pattern;
  if (::geteuid() != 0) {
    // The embedded engine needs a lock folder it may write.
    const std::string lock = base + "/firebird-lock";
    fs::create_directories(lock);
    ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
  }

  std::vector<Measurement> results;
  int status = 0;
  try {
    std::printf("%10s %12s %10s %12s %14s\n", "recipients", "generate s", "export s", "persons/s", "peak MiB");
    for (int n : sizes) {
      const Measurement m = measure(base, n);
      std::printf("%10d %12.1f %10.1f %12.1f %14.1f\n", n, m.made.seconds, m.exported.seconds,
                  m.persons / m.exported.seconds, m.exported.peakKiB / 1024.0);
      std::fflush(stdout);
      results.push_back(m);
    }
    const double growth = (results.back().exported.peakKiB - results.front().exported.peakKiB) / 1024.0;
    std::printf("peak memory of the export: %.1f MiB for %d recipients, %.1f MiB for %d: growth %.1f MiB "
                "(limit %.0f MiB)\n",
                results.front().exported.peakKiB / 1024.0, results.front().recipients,
                results.back().exported.peakKiB / 1024.0, results.back().recipients, growth, marginMiB);
    if (growth > marginMiB) {
      std::printf("FAIL: the export's memory grows with the number of persons\n");
      status = 1;
    }
  } catch (...) {
    if (!keep) fs::remove_all(base);
    throw;
  }
  if (keep) {
    std::printf("files kept in %s\n", base.c_str());
  } else {
    fs::remove_all(base);
  }
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "--generate") return generate(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "--export") return exportRun(args[1]);
    return bench(args);
  } catch (const std::exception& e) {
    std::cerr << "ExportBench: " << e.what() << "\n";
    return 1;
  }
}
