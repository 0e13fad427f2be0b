#pragma once

// A whole export against a fresh embedded database: the files beside a fake executable in a
// temporary folder (Brelunt.ini naming the database, a Brelunt.psw that does not decrypt, which an
// embedded connection does not mind), a scripted user interface, the clock fixed at one moment, and
// readers for what the export left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/TDataModuleTervol.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "data/openpgp/PasswordCipher.h"
#include "export/TFormPup.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"
#include "util/AppPaths.h"

namespace brelunt::test {

struct ExportPosition {
  int idHarm = 0;
  int idListaP = 0;
  int poczatek = 0;
  bool operator==(const ExportPosition&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ExportPosition& p) {
  return out << "(" << p.idHarm << ", " << p.idListaP << ", " << p.poczatek << ")";
}

// "\n" line ends as the files carry them: CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The lines of a file written with CR LF (the line ends removed); fails the test on a bare LF.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// xmllint's verdict on a file: "" when it is well-formed, its complaint otherwise.
inline std::string xmllintErrors(const std::string& path) {
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    if (status != 0 && output.empty()) output = "xmllint failed with status " + std::to_string(status);
  } else {
    output = "cannot run xmllint";
  }
  return output;
}

class ExportHarness {
public:
  // The moment the clock gives while a harness lives: the day the export takes for "today" and the
  // reading time it writes.
  static constexpr const char* kToday = "2024-06-15";
  static constexpr const char* kNow = "2024-06-15 10:30:00";

  // The office code "12" (stored as "SR12") and the export position (0, 0, 57). Through the
  // test server the password file holds its password; the embedded engine checks none.
  explicit ExportHarness(TestDatabase::Mode mode = TestDatabase::Mode::Embedded) : db(mode) {
    if (mode == TestDatabase::Mode::Server)
      TempFolder::write(dir.file("Brelunt.psw"), PasswordCipher::EncryptPassword(TestDatabase::serverPassword(),
                                                                                 PasswordCipher::kDefaultPassphrase));
    db.exec(
        "INSERT INTO URZAD (KODLOKAL) VALUES ('SR12');"
        "INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (1, 0, 0, 57);");
    std::filesystem::create_directory(dataFolder());
    writeIni(configured());
  }

  FixedClock fixedClock{kNow};
  TestDatabase db;
  TempFolder dir;
  ScriptedUi ui;

  std::string exePath() const { return dir.file("Brelunt"); }
  std::string iniPath() const { return dir.file("Brelunt.ini"); }
  std::string exportFolder() const { return dir.file("Eksport"); }
  std::string dataFolder() const { return dir.file("dane/"); }
  std::string paramFileP() const { return dir.file("paror_p.xml"); }
  std::string paramFileC() const { return dir.file("paror_c.xml"); }

  // The sections Plik and Katalog with both parameter files and the data folder configured.
  std::string configured(const std::string& morePlik = "") const {
    return "[Plik]\nparor_p=" + paramFileP() + "\nparor_c=" + paramFileC() + "\n" + morePlik +
           "[Katalog]\nDane=" + dataFolder() + "\n";
  }
  // A full transfer with maxObjects persons to a file, every path configured.
  std::string fullTransfer(const std::string& maxObjects = "100") const {
    return configured("ZasilanieCalosciowe=Tak\nMaksymalnaLiczbaObiektow=" + maxObjects + "\n");
  }

  // Brelunt.ini: section Baza naming the database, then the given settings.
  void writeIni(const std::string& settings) const {
    TempFolder::write(iniPath(), "[Baza]\nTervol=" + db.name() + "\n" + settings);
  }
  std::string ini() const { return TempFolder::read(iniPath()); }

  // Runs the given steps on an export form bound to a freshly started data module, as the main
  // form does; an error that escapes the steps reaches the caller.
  template <typename Steps>
  void withForm(Steps steps) {
    db.disconnect();
    if (!TempFolder::exists(dir.file("Brelunt.psw"))) TempFolder::write(dir.file("Brelunt.psw"), "no password\n");
    TDataModuleTervol dataModule(ui, AppPaths(exePath()));
    ASSERT_TRUE(dataModule.startedUp()) << "the data module did not connect to " << db.name();
    TFormPup form(dataModule, ui);
    steps(form);
  }

  // One export as the main form runs it.
  void run() {
    ASSERT_NO_THROW(withForm([](TFormPup& form) { form.RunExport(); }));
  }

  ExportPosition position() {
    FbQuery query;
    FbTransaction transaction(&db.connection());
    query.setDatabase(&db.connection());
    query.setTransaction(&transaction);
    QueryHelpers::SetQuerySQL(query, "SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;");
    QueryHelpers::OpenQuery(query, transaction);
    ExportPosition p{QueryHelpers::FieldAsInteger(query, "pupidharm"),
                     QueryHelpers::FieldAsInteger(query, "pupidlistap"),
                     QueryHelpers::FieldAsInteger(query, "puppoczatek")};
    query.close();
    transaction.commit();
    return p;
  }

  // The names of the files in the data folder, sorted.
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dataFile(const std::string& name) const { return TempFolder::read(dataFolder() + name); }

  // The kinds of what the user interface showed, in order.
  std::vector<std::string> shownKinds() const {
    std::vector<std::string> kinds;
    for (const auto& s : ui.shown) kinds.push_back(s.kind);
    return kinds;
  }
  int progressCount() const {
    return static_cast<int>(
        std::count_if(ui.shown.begin(), ui.shown.end(), [](const auto& s) { return s.kind == "progress"; }));
  }

  // Recipients id first..last, each with an OSOBA row (surname "Osoba<id>") and one application of
  // the same number; with a schedule row of the same number when withSchedule.
  void addRecipients(int first, int last, bool withSchedule = false) {
    const std::string numbers = "WITH RECURSIVE N AS (SELECT " + std::to_string(first) +
                                " AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < " +
                                std::to_string(last) + ") ";
    db.exec("INSERT INTO OSOBA (IDOSOBA, NAZWISKO, PLEC) " + numbers + "SELECT I, 'Osoba' || I, 1 FROM N;" +
            "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) " + numbers + "SELECT I, I FROM N;");
    if (withSchedule)
      db.exec("INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP, WYPLATA) " + numbers + "SELECT I, I, 0, 0 FROM N;");
  }
};

}  // namespace brelunt::test
