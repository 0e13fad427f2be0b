#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class FbDatabase;

// What a demo database is made of.
struct DemoDataSettings {
  std::uint64_t seed = 1;
  // The day the data is made for (YYYY-MM-DD): schedule months up to its month are paid, later
  // ones not, and disability decisions are placed around it. Empty: the system's date.
  std::string today;
  std::string officeCode = "SR2611";  // URZAD.kodlokal
  bool exchangeEnabled = true;        // PARAMETR.PUP = 1
  std::int32_t pupIdHarm = 0;         // stored export position
  std::int32_t pupIdListaP = 0;
  std::int32_t pupPoczatek = 0;
  int recipientsPerTransaction = 500;  // commit after so many recipients
  // Leave the index statistics as the indexes were made, on empty tables (selectivity 0), as in a
  // database that grew for years without a backup and restore.
  bool staleStatistics = false;
};

// Rows written by DemoData::fill, table by table.
struct DemoDataCounts {
  int persons = 0;       // OSOBA: recipients and their family members
  int applications = 0;  // WNIOSEK
  int links = 0;         // DZIECKO
  int disabilities = 0;  // NIEPELN
  int decisions = 0;     // ZDARZENIE
  int scheduleRows = 0;  // HARM
  int amounts = 0;       // HARMX
  int dictionary = 0;    // ELEMENT
};

// Fills an open database that holds the case-management schema (and nothing else yet) with a
// realistic, made-up office: the parameters and office rows, a dictionary of benefit kinds and the
// given number of benefit recipients with their families, applications, disability decisions,
// benefit decisions, payment schedules and amounts. The same settings give the same rows.
// Texts are Polish, with diacritics; the database layer stores them in code page 1250.
class DemoData {
public:
  DemoData(FbDatabase& database, DemoDataSettings settings = {});

  DemoDataCounts fill(int recipients);

  // The benefit code that some amounts carry without a name in dictionary 5 (it has one in another).
  static const char* const kCodeWithoutName;

private:
  FbDatabase& database_;
  DemoDataSettings settings_;
};

}  // namespace brelunt
