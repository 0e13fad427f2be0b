/*
 * Fills a Firebird database with a reproducible set of demo rows for a benefits office: one
 * PARAMETR and one URZAD row, dictionary entries, and for each recipient a person with relatives,
 * applications, links, decisions, monthly schedule rows with amounts, and disability records.
 * DemoData::fill builds a Generator, which opens one transaction, prepares one Insert per table,
 * writes recipients one by one, commits in batches and then refreshes index statistics. All
 * choices come from a splitmix64 Random seeded from the settings, while index-modulo rules put
 * damaged or unusual values at fixed recipients. Generator members carry state from recipient()
 * through family(), writeApplications() and writeRecipient(), so their call order matters.
 */
#include "db/DemoData.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "util/Clock.h"
#include "util/Rstring.h"

namespace brelunt {

// This code has no dictionary 5 entry, where writeDictionary puts the benefit names. It appears
// only in dictionary 6, so a booking with it has no benefit name unless the lookup ignores the
// dictionary number.
const char* const DemoData::kCodeWithoutName = "FA";

namespace {

using namespace std::chrono;

// ---------------------------------------------------------------------------------------------
// Random numbers: splitmix64, so that a seed gives the same rows with every compiler and library.

class Random {
public:
  // The seed is the whole state, so equal seeds give equal sequences and equal rows.
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // Each call advances the state by a fixed step and mixes the result. No call depends on anything
  // but the previous state.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Returns a value in 0..n-1. For n of 0 or less it returns 0 without advancing the state, so the
  // later draws are not shifted.
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Both ends are included: between(1, 11) is below(11) + 1, so 1 to 11.
  int between(int low, int high) { return low + below(high - low + 1); }
  // True for 0..percent-1 out of 100 values, so chance(30) holds for 30 of them.
  bool chance(int percent) { return below(100) < percent; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }
  // An index chosen by the weights.
  template <std::size_t N>
  int weighted(const int (&weights)[N]) {
    // Worked example with kStatusWeights (total 100): r = 65 is not below 20, so r becomes 45,
    // which is below 50, and index 1 is chosen. If all weights are zero, r is 0, no index matches,
    // and the last one is returned.
    int total = 0;
    for (int w : weights) total += w;
    int r = below(total);
    for (std::size_t i = 0; i < N; ++i) {
      if (r < weights[i]) return static_cast<int>(i);
      r -= weights[i];
    }
    return static_cast<int>(N) - 1;
  }
  // Each digit is drawn separately, so leading zeros occur.
  std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + below(10)));
    return text;
  }

private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------------------------
// Dates.

sys_days parseDate(const std::string& text) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  char tail = 0;
  // A fourth conversion succeeds only when something follows the day, so "2024-03-05x" is refused.
  // Unpadded parts such as "2024-3-5" are accepted.
  if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &tail) != 3) {
    throw std::invalid_argument("not a date of the form YYYY-MM-DD: \"" + text + "\"");
  }
  const year_month_day ymd{year{y}, month{m}, day{d}};
  // ok() rejects days the calendar lacks, such as 2023-02-29, before they reach sys_days.
  if (!ymd.ok()) throw std::invalid_argument("no such day: \"" + text + "\"");
  return sys_days{ymd};
}

std::string dateText(sys_days date) {
  const year_month_day ymd{date};
  char buffer[16];
  // Zero-padded, so 2024-03-05 is written as "2024-03-05", the text form every date column
  // receives.
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buffer;
}

sys_days firstOfMonth(sys_days date) {
  const year_month_day ymd{date};
  return sys_days{ymd.year() / ymd.month() / 1};
}

// Works from day 1 of the month, so the result is always a valid day, never a 31 February. Any
// other day of the argument is dropped: addMonths(2024-03-01, -14) is 2023-01-01.
sys_days addMonths(sys_days firstOfAMonth, int count) {
  const year_month_day ymd{firstOfAMonth};
  return sys_days{year_month_day{ymd.year() / ymd.month() / 1} + months{count}};
}

int yearOf(sys_days date) { return static_cast<int>(year_month_day{date}.year()); }
unsigned monthOf(sys_days date) { return static_cast<unsigned>(year_month_day{date}.month()); }
unsigned dayOf(sys_days date) { return static_cast<unsigned>(year_month_day{date}.day()); }

// Whole years between birth and day.
int ageOn(sys_days birth, sys_days day) {
  // Worked example: born 2000-05-10, on 2024-05-09 the year difference is 24, but the birthday has
  // not come (same month, day 9 < 10), so the age is 23.
  int age = yearOf(day) - yearOf(birth);
  if (monthOf(day) < monthOf(birth) || (monthOf(day) == monthOf(birth) && dayOf(day) < dayOf(birth))) --age;
  return age;
}

// The end date written for disabilities that have no end.
const char* const kOpenEnd = "3000-01-01";

// ---------------------------------------------------------------------------------------------
// Value tables.

const char* const kMaleNames[] = {"Jan",    "Piotr",    "Krzysztof",  "Andrzej",   "Tomasz",  "Paweł",      "Michał",
                                  "Marcin", "Łukasz",   "Grzegorz",   "Stanisław", "Józef",   "Wojciech",   "Zbigniew",
                                  "Jerzy",  "Mirosław", "Bartłomiej", "Mikołaj",   "Jędrzej", "Przemysław", "Kacper",
                                  "Jakub",  "Mateusz",  "Szymon",     "Antoni",    "Wiesław", "Zdzisław",   "Bolesław"};

const char* const kFemaleNames[] = {"Anna",    "Maria",    "Katarzyna",  "Małgorzata", "Agnieszka", "Barbara",
                                    "Ewa",     "Krystyna", "Elżbieta",   "Zofia",      "Joanna",    "Magdalena",
                                    "Jadwiga", "Teresa",   "Bożena",     "Grażyna",    "Urszula",   "Halina",
                                    "Łucja",   "Żaneta",   "Jolanta",    "Dorota",     "Wiktoria",  "Julia",
                                    "Zuzanna", "Natalia",  "Aleksandra", "Jagoda"};

// The two forms of one surname; where the table gives the same text twice, both sexes share it.
struct Surname {
  const char* male;
  const char* female;
};

// recipient() stores the index of the chosen row in surnameIndex_, so family() can give relatives
// the same row in their own sex's form.
const Surname kSurnames[] = {{"Nowak", "Nowak"},
                             {"Kowalski", "Kowalska"},
                             {"Wiśniewski", "Wiśniewska"},
                             {"Wójcik", "Wójcik"},
                             {"Kowalczyk", "Kowalczyk"},
                             {"Kamiński", "Kamińska"},
                             {"Lewandowski", "Lewandowska"},
                             {"Zieliński", "Zielińska"},
                             {"Szymański", "Szymańska"},
                             {"Woźniak", "Woźniak"},
                             {"Dąbrowski", "Dąbrowska"},
                             {"Kozłowski", "Kozłowska"},
                             {"Jankowski", "Jankowska"},
                             {"Mazur", "Mazur"},
                             {"Krawczyk", "Krawczyk"},
                             {"Grabowski", "Grabowska"},
                             {"Pawłowski", "Pawłowska"},
                             {"Michalski", "Michalska"},
                             {"Król", "Król"},
                             {"Wieczorek", "Wieczorek"},
                             {"Jabłoński", "Jabłońska"},
                             {"Wróbel", "Wróbel"},
                             {"Majewski", "Majewska"},
                             {"Ołdakowski", "Ołdakowska"},
                             {"Żak", "Żak"},
                             {"Ślęzak", "Ślęzak"},
                             {"Gołębiowski", "Gołębiowska"},
                             {"Łuczak", "Łuczak"},
                             {"Świątek", "Świątek"},
                             {"Stępień", "Stępień"},
                             {"Sikora", "Sikora"},
                             {"Bąk", "Bąk"},
                             {"Kaczmarek", "Kaczmarek"},
                             {"Piątek", "Piątek"},
                             {"Górski", "Górska"},
                             {"Rutkowski", "Rutkowska"}};

// The streets array ends at its first nullptr; a town whose entries are all null gets addresses
// without a street.
struct Town {
  const char* voivodeship;
  const char* county;
  const char* commune;
  const char* postOffice;
  // Formatted as NN-NNN by addressIn, so 1 becomes "00-001". Equal bounds give every address of
  // that town one code.
  int postalFrom;  // postal codes NN-NNN as the number NNNNN, from ... to
  int postalTo;
  const char* town;
  std::array<const char*, 5> streets;  // none: a village without street names
};

const Town kTowns[] = {
    {"łódzkie",
     "Łódź",
     "Łódź",
     "Łódź",
     90001,
     94406,
     "Łódź",
     {"Piotrkowska", "Zgierska", "Gabriela Narutowicza", "Tadeusza Kościuszki", "Stefana Żeromskiego"}},
    {"małopolskie",
     "Kraków",
     "Kraków",
     "Kraków",
     30001,
     31999,
     "Kraków",
     {"Floriańska", "Długa", "Wielicka", "Królewska", "Świętego Wawrzyńca"}},
    {"pomorskie",
     "Gdańsk",
     "Gdańsk",
     "Gdańsk",
     80001,
     80999,
     "Gdańsk",
     {"Długa", "Grunwaldzka", "Juliusza Słowackiego", "Łąkowa", "Chlebnicka"}},
    {"lubuskie",
     "Zielona Góra",
     "Zielona Góra",
     "Zielona Góra",
     65001,
     65980,
     "Zielona Góra",
     {"Bohaterów Westerplatte", "Wrocławska", "Jedności", "Sulechowska", "Źródlana"}},
    {"mazowieckie",
     "Warszawa",
     "Warszawa",
     "Warszawa",
     1,
     4999,
     "Warszawa",
     {"Marszałkowska", "Świętokrzyska", "Grójecka", "Puławska", "Żelazna"}},
    {"wielkopolskie",
     "Poznań",
     "Poznań",
     "Poznań",
     60001,
     61999,
     "Poznań",
     {"Głogowska", "Święty Marcin", "Jarosława Dąbrowskiego", "Półwiejska", "Garbary"}},
    {"dolnośląskie",
     "Wrocław",
     "Wrocław",
     "Wrocław",
     50001,
     54999,
     "Wrocław",
     {"Legnicka", "Świdnicka", "Ślężna", "Kazimierza Wielkiego", "Oławska"}},
    {"podlaskie",
     "Białystok",
     "Białystok",
     "Białystok",
     15001,
     15999,
     "Białystok",
     {"Lipowa", "Henryka Sienkiewicza", "Mickiewicza", "Świętojańska", "Żelazna"}},
    {"lubelskie",
     "Lublin",
     "Lublin",
     "Lublin",
     20001,
     20999,
     "Lublin",
     {"Krakowskie Przedmieście", "Zana", "Łęczyńska", "Narutowicza", "Chodźki"}},
    {"łódzkie",
     "zgierski",
     "Stryków",
     "Stryków",
     95010,
     95010,
     "Stryków",
     {"Warszawska", "Kościuszki", "Plac Łódzki", nullptr, nullptr}},
    {"małopolskie",
     "wielicki",
     "Wieliczka",
     "Wieliczka",
     32020,
     32020,
     "Wieliczka",
     {"Górnicza", "Reformacka", "Słowackiego", nullptr, nullptr}},
    {"pomorskie",
     "gdański",
     "Pruszcz Gdański",
     "Pruszcz Gdański",
     83000,
     83000,
     "Pruszcz Gdański",
     {"Grunwaldzka", "Wojska Polskiego", "Kościuszki", nullptr, nullptr}},
    {"lubuskie", "zielonogórski", "Świdnica", "Świdnica", 66008, 66008, "Letnica", {}},
    {"lubelskie", "krasnostawski", "Żółkiewka", "Żółkiewka", 22335, 22335, "Wola Żółkiewska", {}},
    {"śląskie", "żywiecki", "Łękawica", "Łękawica", 34321, 34321, "Łękawica", {}},
    {"mazowieckie", "pruszkowski", "Raszyn", "Raszyn", 5090, 5090, "Sękocin Nowy", {}}};

const char* const kBirthPlaces[] = {
    "Łódź",      "Kraków", "Gdańsk",      "Zielona Góra",         "Warszawa", "Poznań", "Wrocław",
    "Białystok", "Lublin", "Częstochowa", "Piotrków Trybunalski", "Kielce",   "Zgierz", "Żyrardów",
    "Łomża"};

// Sort codes of a few banks, the start of a Polish account number after its check digits.
const char* const kBankCodes[] = {"10201026", "10901014", "11402004", "12401037",
                                  "10501445", "19401076", "24901044", "10203453"};

// Marital status codes as the case-management application keeps them.
const int kManStatus[] = {2, 3, 5, 8, 9, 11};     // kawaler, żonaty, rozwiedziony, wdowiec, konkubent, separowany
// Both tables are indexed by the value weighted() draws from kStatusWeights, so one index gives
// the matching status for either sex: index 1 is 3 for a man and 4 for a woman.
const int kWomanStatus[] = {1, 4, 6, 7, 10, 11};  // panna, zamężna, rozwiedziona, wdowa, konkubina, separowana
const int kStatusWeights[] = {20, 50, 12, 5, 8, 5};

// Relationship notes of a child link, as the application's clerks type them.
const char* const kChildNotes[] = {"dziecko małżonka", "dziecko przysposobione",
                                   "dziecko, w sprawie którego toczy się postępowanie o przysposobienie",
                                   "Dziecko przysposobione", "wnuk pod opieką"};
// Taken in turn through noteCounter_, not at random, so each note appears early.
const char* const kSpouseNotes[] = {"małżonek - rodzic dziecka", "małżonek - opiekun dziecka", "rodzic dziecka",
                                    "konkubent"};

// Written as dictionary 5 rows, the benefit names the bookings' codes refer to.
struct BenefitKind {
  const char* code;
  const char* name;  // dictionary 5
};

const BenefitKind kBenefitKinds[] = {
    {"ZR", "zasiłek rodzinny"},
    {"DZ", "dodatek z tytułu urodzenia dziecka"},
    {"DO", "dodatek z tytułu opieki nad dzieckiem w okresie korzystania z urlopu wychowawczego"},
    {"DS", "dodatek z tytułu samotnego wychowywania dziecka"},
    {"DW", "dodatek z tytułu wychowywania dziecka w rodzinie wielodzietnej"},
    {"DR", "dodatek z tytułu rozpoczęcia roku szkolnego"},
    {"DN", "dodatek z tytułu kształcenia i rehabilitacji dziecka niepełnosprawnego"},
    {"ZP", "zasiłek pielęgnacyjny"},
    {"SP", "świadczenie pielęgnacyjne"},
    {"SZO", "specjalny zasiłek opiekuńczy"}};

// Entries of other dictionaries: the export must not take them for benefit names.
struct OtherEntry {
  // These codes repeat benefit codes (ZR, ZP) or a booking code (FA) under other dictionary
  // numbers, so a lookup by code alone would find them.
  int dictionary;
  const char* code;
  const char* value;
};
const OtherEntry kOtherEntries[] = {{6, "FA", "świadczenie z funduszu alimentacyjnego"},
                                    {3, "ZR", "zaświadczenie o dochodach"},
                                    {3, "ZP", "zaświadczenie o niepełnosprawności"}};

// Decision kinds: 1 grants; the others change a granted benefit; 20 and above are the
// application's own bookkeeping.
const int kChangeKinds[] = {3, 5, 16, 18, 19};
// Decisions of these kinds get one ZR schedule row from writeApplications.
const int kBookkeepingKinds[] = {20, 22, 31};

// ---------------------------------------------------------------------------------------------
// Rows.

using Value = std::variant<std::monostate, std::int32_t, std::string>;

// An absent value becomes std::monostate, which Insert::run binds as NULL.
Value text(const std::optional<std::string>& value) {
  if (!value) return std::monostate{};
  return *value;
}

// One INSERT statement, prepared once and run for every row.
class Insert {
public:
  // Builds INSERT INTO table (A,B) VALUES (:A,:B) once. run binds values by position, so the order
  // of columns and values must agree.
  Insert(FbDatabase& database, FbTransaction& transaction, const std::string& table,
         const std::vector<std::string>& columns)
      : columns_(static_cast<int>(columns.size())) {
    std::string names;
    std::string markers;
    for (const std::string& c : columns) {
      if (!names.empty()) {
        names += ",";
        markers += ",";
      }
      names += c;
      markers += ":" + c;
    }
    query_.setDatabase(&database);
    query_.setTransaction(&transaction);
    query_.setSQL("INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")");
  }

  // Throws std::logic_error before binding anything when the count is wrong. Each variant type
  // maps to one binding: int32 to integer, string to string, monostate to NULL.
  void run(const std::vector<Value>& values) {
    if (static_cast<int>(values.size()) != columns_) throw std::logic_error("wrong number of values");
    for (int i = 0; i < columns_; ++i) {
      const Value& v = values[static_cast<std::size_t>(i)];
      if (std::holds_alternative<std::int32_t>(v)) {
        query_.setParamAsInteger(i, std::get<std::int32_t>(v));
      } else if (std::holds_alternative<std::string>(v)) {
        query_.setParamAsString(i, std::get<std::string>(v));
      } else {
        query_.setParamNull(i);
      }
    }
    query_.execSQL();
    // Counts executed rows only; run() calls that throw leave the count unchanged. The counts feed
    // DemoDataCounts.
    ++count_;
  }

  int count() const { return count_; }

private:
  FbQuery query_;
  int columns_;
  int count_ = 0;
};

// Every field is optional; an unset field is written as NULL, so an unset Address fills its ten
// columns with NULL.
struct Address {
  std::optional<std::string> voivodeship, county, commune, postOffice, postalCode, town, street, house, flat, country;
};

struct Person {
  std::int32_t id = 0;
  int sex = 2;  // 1 man, 2 woman
  sys_days birth{};
  std::string surname;
  std::string firstName;
  std::optional<std::string> secondName, pesel, nip, maidenName, father, mother, birthDate, birthPlace, idCard, phone,
      accountLead, account;
  std::optional<std::int32_t> status;
  std::optional<std::int32_t> payment;
  // Written in this order under the column suffixes "", "T" and "P" of personColumns.
  Address addresses[3];  // registered, temporary, residence
};

// A person linked to the recipient's applications.
struct Member {
  Person person;
  // 0 child, 1 spouse, 2 a separately filed member, 3 another relative; 4 is written for the
  // recipient on his own applications.
  int kind = 0;                     // DZIECKO.typ
  std::optional<int> subKind;       // DZIECKO.typ2
  std::optional<std::string> note;  // DZIECKO.info
};

// ---------------------------------------------------------------------------------------------

class Generator {
public:
  // The member order matters: today_ must be initialised before thisMonth_, which is derived from
  // it. A malformed settings.today throws std::invalid_argument from parseDate. The transaction is
  // started before the Inserts are created, because each one binds its query to transaction_.
  Generator(FbDatabase& database, const DemoDataSettings& settings)
      : database_(database),
        settings_(settings),
        random_(settings.seed),
        today_(parseDate(settings.today.empty() ? Clock::today() : settings.today)),
        thisMonth_(firstOfMonth(today_)),
        transaction_(&database) {
    transaction_.start();
    persons_ = std::make_unique<Insert>(database, transaction_, "OSOBA", personColumns());
    applications_ = std::make_unique<Insert>(database, transaction_, "WNIOSEK",
                                             std::vector<std::string>{"IDWNIOSEK", "IDBENEF", "DATA"});
    links_ = std::make_unique<Insert>(database, transaction_, "DZIECKO",
                                      std::vector<std::string>{"IDOSOBA", "IDWNIOSEK", "TYP", "TYP2", "INFO"});
    disabilities_ =
        std::make_unique<Insert>(database, transaction_, "NIEPELN",
                                 std::vector<std::string>{"IDNIEPELN", "IDOSOBA", "NIEPELN", "NIEPELNOD", "NIEPELNDO"});
    decisions_ = std::make_unique<Insert>(database, transaction_, "ZDARZENIE",
                                          std::vector<std::string>{"IDZDARZENIE", "IDWNIOSEK", "TYP"});
    schedule_ = std::make_unique<Insert>(
        database, transaction_, "HARM",
        std::vector<std::string>{"IDHARM", "IDLISTAP", "IDWNIOSEK", "IDZDARZENIE", "WYPLATA", "DATAM", "DATAW"});
    amounts_ = std::make_unique<Insert>(database, transaction_, "HARMX",
                                        std::vector<std::string>{"IDHARM", "IDOSOBA", "KODS", "KWOTA"});
    dictionary_ = std::make_unique<Insert>(database, transaction_, "ELEMENT",
                                           std::vector<std::string>{"IDSLOWNIK", "KODS", "WARTOSC"});
  }

  // A negative count throws before anything is written, and zero writes only the office and the
  // dictionary. Example: 1200 recipients at 500 per transaction commit after recipients 500 and
  // 1000, and the final commit carries the last 200. The same transaction object is restarted, so
  // the prepared Inserts stay bound to it.
  DemoDataCounts run(int recipients) {
    if (recipients < 0) throw std::invalid_argument("the number of recipients must not be negative");
    writeOffice();
    writeDictionary();
    const int perTransaction = settings_.recipientsPerTransaction > 0 ? settings_.recipientsPerTransaction : 500;
    for (int i = 0; i < recipients; ++i) {
      writeRecipient(i);
      if ((i + 1) % perTransaction == 0) {
        transaction_.commit();
        transaction_.start();
      }
    }
    transaction_.commit();
    if (!settings_.staleStatistics) refreshIndexStatistics();

    DemoDataCounts counts;
    counts.persons = persons_->count();
    counts.applications = applications_->count();
    counts.links = links_->count();
    counts.disabilities = disabilities_->count();
    counts.decisions = decisions_->count();
    counts.scheduleRows = schedule_->count();
    counts.amounts = amounts_->count();
    counts.dictionary = dictionary_->count();
    return counts;
  }

private:
  // 18 base columns plus 10 address columns for each of the three suffixes, 48 in all. writePerson
  // emits its values in exactly this order.
  static std::vector<std::string> personColumns() {
    std::vector<std::string> columns = {"IDOSOBA", "NAZWISKO", "IMIE",  "IMIE2",  "PESEL", "NIP",
                                        "RODOWE",  "OJCIEC",   "MATKA", "DATAUR", "MUR",   "DOWOD",
                                        "TELEFON", "PLEC",     "STAN",  "KASA",   "LK",    "RACHUNEK"};
    for (const char* suffix : {"", "T", "P"}) {
      for (const char* base :
           {"WOJEW", "POWIAT", "GMINA", "POCZTA", "KOD", "MIASTO", "ULICA", "DOM", "LOKAL", "KRAJ"}) {
        columns.push_back(std::string(base) + suffix);
      }
    }
    return columns;
  }

  // The indexes were made on empty tables, and their selectivity still says so: the optimizer
  // would then scan HARMX whole for every decision. A live database has real figures; so has this one.
  void refreshIndexStatistics() {
    // Runs in a separate transaction after the main one is committed, so the statistics see all
    // rows. The index names are read and the cursor closed before any SET STATISTICS runs. TRIM
    // removes the padding of the name column, and the quotes keep each name exactly as stored.
    FbTransaction transaction(&database_);
    transaction.start();
    std::vector<std::string> indexes;
    {
      FbQuery names;
      names.setDatabase(&database_);
      names.setTransaction(&transaction);
      names.setSQL("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
      names.open();
      for (names.first(); !names.eof(); names.next()) indexes.push_back(names.fieldAsText(0));
      names.close();
    }
    for (const std::string& index : indexes) {
      FbQuery statistics;
      statistics.setDatabase(&database_);
      statistics.setTransaction(&transaction);
      statistics.setSQL("SET STATISTICS INDEX \"" + index + "\"");
      statistics.execSQL();
    }
    transaction.commit();
  }

  // One-row tables written through local Inserts, inside the first transaction together with the
  // dictionary. exchangeEnabled is stored as 1 or 0.
  void writeOffice() {
    Insert parameters(database_, transaction_, "PARAMETR", {"PUP", "PUPIDHARM", "PUPIDLISTAP", "PUPPOCZATEK"});
    parameters.run(
        {settings_.exchangeEnabled ? 1 : 0, settings_.pupIdHarm, settings_.pupIdListaP, settings_.pupPoczatek});
    Insert office(database_, transaction_, "URZAD", {"IDURZAD", "NAZWA", "KODLOKAL"});
    office.run({1, "Miejski Ośrodek Pomocy Społecznej w Zielonej Górze", settings_.officeCode});
  }

  void writeDictionary() {
    // 10 benefit names plus 3 entries of other dictionaries give 13 ELEMENT rows.
    for (const BenefitKind& kind : kBenefitKinds) dictionary_->run({5, kind.code, kind.name});
    for (const OtherEntry& entry : kOtherEntries) dictionary_->run({entry.dictionary, entry.code, entry.value});
  }

  // --- persons -------------------------------------------------------------------------------

  static const char* surnameOf(const Surname& s, int sex) { return sex == 1 ? s.male : s.female; }

  const char* firstNameFor(int sex) { return sex == 1 ? random_.pick(kMaleNames) : random_.pick(kFemaleNames); }

  // PESEL of a birth date and sex, with its check digit.
  std::string peselFor(sys_days birth, int sex) {
    // Worked example: born 2003-07-15 gives "032715", because the month gains 20 for births from
    // 2000. Three random digits follow, then a sex digit: below(5) * 2 gives 0, 2, 4, 6 or 8, and
    // men get the next odd digit.
    const int y = yearOf(birth);
    int m = static_cast<int>(monthOf(birth));
    if (y >= 2000) m += 20;
    char head[16];
    std::snprintf(head, sizeof head, "%02d%02d%02u", y % 100, m, dayOf(birth));
    std::string digits = head + random_.digits(3);
    int sexDigit = random_.below(5) * 2;
    if (sex == 1) ++sexDigit;
    digits.push_back(static_cast<char>('0' + sexDigit));
    static const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += (digits[static_cast<std::size_t>(i)] - '0') * weights[i];
    // The check digit makes the weighted sum end in 0: a sum of 123 gives (10 - 3) % 10 = 7, and a
    // sum of 120 gives 0.
    digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
    return digits;
  }

  // The first digit is 1..9 and the next eight are random. A weighted remainder of 10 cannot be a
  // digit, so that draw is repeated. Half the numbers come out plain and half as NNN-NNN-NN-NN.
  std::string nipNumber() {
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    for (;;) {
      std::string digits = std::to_string(random_.between(1, 9)) + random_.digits(8);
      int sum = 0;
      for (int i = 0; i < 9; ++i) sum += (digits[static_cast<std::size_t>(i)] - '0') * weights[i];
      if (sum % 11 == 10) continue;
      digits.push_back(static_cast<char>('0' + sum % 11));
      if (random_.chance(50)) return digits;
      return digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6, 2) + "-" + digits.substr(8, 2);
    }
  }

  // Letters count as A = 10 up to Z = 35. The letters take weights 7, 3, 1 and the five digits
  // weights[3..7], and the check digit goes between series and number, as in ABC1 followed by five
  // digits.
  std::string idCardNumber() {
    static const int weights[] = {7, 3, 1, 7, 3, 1, 7, 3};
    std::string series;
    for (int i = 0; i < 3; ++i) series.push_back(static_cast<char>('A' + random_.below(26)));
    const std::string number = random_.digits(5);
    int sum = 0;
    for (int i = 0; i < 3; ++i) sum += (series[static_cast<std::size_t>(i)] - 'A' + 10) * weights[i];
    for (int i = 0; i < 5; ++i) sum += (number[static_cast<std::size_t>(i)] - '0') * weights[i + 3];
    return series + std::to_string(sum % 10) + number;
  }

  // Two shapes: one in five is a two-digit prefix 12..95 and then NNN NN NN; the rest are nine
  // digits, starting 5..8, in three groups of three.
  std::string phoneNumber() {
    if (random_.chance(20)) {
      return std::to_string(random_.between(12, 95)) + " " + random_.digits(3) + " " + random_.digits(2) + " " +
             random_.digits(2);
    }
    return std::to_string(random_.between(5, 8)) + random_.digits(2) + " " + random_.digits(3) + " " +
           random_.digits(3);
  }

  // Check digits and the rest of an account number (NRB): lk and rachunek.
  std::pair<std::string, std::string> accountNumber(bool grouped) {
    // An 8-digit bank code plus 16 random digits gives the 24-digit basic number.
    const std::string basic = std::string(random_.pick(kBankCodes)) + random_.digits(16);
    // ISO 13616: the basic number, "PL" as 2521 and 00, modulo 97.
    const std::string check = basic + "252100";
    int rest = 0;
    // Reduces digit by digit, so the 30-digit number never has to fit an integer. 98 - rest is
    // padded to two digits: a rest of 96 gives "02".
    for (char c : check) rest = (rest * 10 + (c - '0')) % 97;
    char lead[4];
    std::snprintf(lead, sizeof lead, "%02d", 98 - rest);
    if (!grouped) return {lead, basic};
    std::string account;
    // The grouped form splits the 24 digits into six groups of four separated by single blanks.
    for (std::size_t i = 0; i < basic.size(); i += 4) {
      if (!account.empty()) account += " ";
      account += basic.substr(i, 4);
    }
    return {lead, account};
  }

  Address addressIn(const Town& town) {
    Address a;
    a.voivodeship = town.voivodeship;
    a.county = town.county;
    a.commune = town.commune;
    a.postOffice = town.postOffice;
    // Drawn within the town's range: 90001 becomes "90-001".
    const int code = town.postalFrom + random_.below(town.postalTo - town.postalFrom + 1);
    char postal[16];
    std::snprintf(postal, sizeof postal, "%02d-%03d", code / 1000, code % 1000);
    a.postalCode = postal;
    a.town = town.town;
    int streets = 0;
    // Counts streets up to the first null entry.
    while (streets < static_cast<int>(town.streets.size()) && town.streets[static_cast<std::size_t>(streets)])
      ++streets;
    // With streets, the house is 1..180, a tenth of them get a letter a..c, and 55% get a flat.
    // Without streets there is only a house number 1..140.
    if (streets > 0) {
      a.street = town.streets[static_cast<std::size_t>(random_.below(streets))];
      a.house = std::to_string(random_.between(1, 180));
      if (random_.chance(10)) a.house = *a.house + static_cast<char>('a' + random_.below(3));
      if (random_.chance(55)) a.flat = std::to_string(random_.between(1, 96));
    } else {
      a.house = std::to_string(random_.between(1, 140));
    }
    // Always set here; recipient() clears it now and then afterwards.
    a.country = "Polska";
    return a;
  }

  // Spoils an address the way hand-typed data is spoilt; the export leaves such an address out.
  void spoil(Address& a, int variant) {
    // The variant selects the damage modulo 5. Addresses from addressIn always have a postal code,
    // which the last case relies on.
    switch (variant % 5) {
      case 0: {  // postal code without the hyphen
        std::string code = a.postalCode.value_or("00-000");
        // Removes the hyphen at position 2: "90-001" becomes "90001".
        code.erase(2, 1);
        a.postalCode = code;
        break;
      }
      case 1:
        a.town.reset();
        break;
      case 2:
        a.house = "   ";
        break;
      case 3:
        a.postalCode = "  ";
        break;
      default:
        a.postalCode = *a.postalCode + "0";  // seven characters
        break;
    }
  }

  Person newPerson(int sex, const std::string& surname, sys_days birth) {
    Person p;
    // Ids follow creation order from 1. writeRecipient writes persons in the same order they were
    // created.
    p.id = ++lastPersonId_;
    p.sex = sex;
    p.surname = surname;
    p.firstName = firstNameFor(sex);
    p.birth = birth;
    p.birthDate = dateText(birth);
    p.pesel = peselFor(birth, sex);
    p.payment = 0;
    if (random_.chance(30)) {
      std::string second = firstNameFor(sex);
      // A second name equal to the first is dropped rather than redrawn.
      if (second != p.firstName) p.secondName = second;
    }
    return p;
  }

  sys_days birthForAge(int age) {
    // The age is exact on every day of this month. With thisMonth_ 2024-06-01 and age 30, going
    // back 12 * 30 + 5 months gives 1994-01-01, and up to 27 more days keep the birthday before
    // June, so the age is 30. The extra 1..11 months are what keep the birthday month earlier in
    // the year.
    return addMonths(thisMonth_, -12 * age - random_.between(1, 11)) + days{random_.below(28)};
  }

  // The recipient: an adult with identity data, account and addresses.
  Person recipient(int index) {
    // About 70% of recipients are women.
    const int sex = random_.chance(70) ? 2 : 1;
    const Surname& surname = random_.pick(kSurnames);
    Person p = newPerson(sex, surnameOf(surname, sex), birthForAge(random_.between(19, 66)));
    // Read later by family() for the relatives' surnames, so family() must follow recipient() for
    // the same head.
    surnameIndex_ = static_cast<int>(&surname - kSurnames);
    p.father = random_.chance(85) ? std::optional<std::string>(random_.pick(kMaleNames)) : std::nullopt;
    p.mother = random_.chance(85) ? std::optional<std::string>(random_.pick(kFemaleNames)) : std::nullopt;
    if (random_.chance(85)) p.birthPlace = random_.pick(kBirthPlaces);
    if (random_.chance(80)) p.idCard = idCardNumber();
    if (random_.chance(70)) p.phone = phoneNumber();
    if (random_.chance(12)) p.nip = nipNumber();

    // Marital status by sex, now and then a code the export does not know or a NULL.
    const int status = random_.weighted(kStatusWeights);
    p.status = sex == 1 ? kManStatus[status] : kWomanStatus[status];
    // These overrides come after the weighted draw, so the draw still consumes its random number
    // and later choices do not shift.
    switch (index % 23) {
      case 5:
        p.status.reset();
        break;
      case 11:
        p.status = 12;
        break;
      case 17:
        p.status = sex == 1 ? 4 : 3;
        break;  // the code of the other sex
      case 19:
        p.status = 0;
        break;
      default:
        break;
    }
    // Only women with status 4, 6 or 7 may get a maiden name, and the check uses the status after
    // the overrides.
    if (sex == 2 && (p.status == 4 || p.status == 6 || p.status == 7) && random_.chance(90)) {
      p.maidenName = surnameOf(random_.pick(kSurnames), 2);
    }

    // Identity gaps as real files have them.
    switch (index % 13) {
      case 3:
        p.pesel = "00000000000";
        break;
      case 7:
        p.pesel.reset();
        break;
      case 9:
        p.pesel = "           ";
        break;
      default:
        break;
    }
    if (index % 17 == 8) p.birthDate.reset();
    // When both rules hit one index, this later assignment wins over the NULL.
    if (index % 29 == 14) p.birthDate = kNoDate;
    if (index % 19 == 6) p.secondName = "  ";

    // Payment form and bank account.
    static const int paymentWeights[] = {76, 10, 11, 3};
    // The payment forms 0..3 are weighted 76, 10, 11 and 3.
    p.payment = random_.weighted(paymentWeights);
    if (index % 31 == 22) p.payment.reset();
    // Form 0, or an absent form read as 0, always gets an account; the others get one 15% of the
    // time. The damage switch applies only when an account was made.
    if (p.payment.value_or(0) == 0 || random_.chance(15)) {
      auto [lead, account] = accountNumber(random_.chance(70));
      p.accountLead = lead;
      p.account = account;
      switch (index % 11) {
        case 4:
          p.accountLead = " ";
          break;  // check digits missing
        case 8:
          p.account.reset();
          break;  // account missing
        case 10:
          p.account = " " + *p.account + " ";
          break;  // blanks around it
        default:
          break;
      }
    }

    // Addresses: registered nearly always, temporary and residence now and then.
    const Town& home = random_.pick(kTowns);
    p.addresses[0] = addressIn(home);
    // index / 9 walks through the damage variants: index 4 gets variant 0, index 13 variant 1,
    // index 22 variant 2.
    if (index % 9 == 4) spoil(p.addresses[0], index / 9);
    // Index 2 modulo 10 guarantees some temporary addresses even in small runs.
    if (random_.chance(12) || index % 10 == 2) p.addresses[1] = addressIn(random_.pick(kTowns));
    if (random_.chance(25) || index % 10 == 6) {
      // The residence is either a copy of the registered address, damage included, or a fresh
      // address in the same town.
      if (random_.chance(40)) {
        p.addresses[2] = p.addresses[0];
      } else {
        p.addresses[2] = addressIn(home);
      }
    }
    for (Address& a : p.addresses) {
      // Unset addresses have no country anyway, so for them this draw changes nothing but the
      // random sequence.
      if (random_.chance(8)) a.country.reset();
    }
    if (index % 14 == 9) p.addresses[0].country.reset();
    // Only a temporary address that exists is damaged; addressIn always sets the town, so the town
    // serves as the test.
    if (index % 21 == 12 && p.addresses[1].town) spoil(p.addresses[1], random_.below(5));
    // Copied after damage and country removal, so relatives living with the recipient share the
    // same address, faults included.
    homeAddress_ = p.addresses[0];
    return p;
  }

  // 18 values in personColumns order, then ten per address; persons_->run throws std::logic_error
  // if the two ever disagree in count.
  void writePerson(const Person& p) {
    std::vector<Value> v = {p.id,
                            p.surname,
                            p.firstName,
                            text(p.secondName),
                            text(p.pesel),
                            text(p.nip),
                            text(p.maidenName),
                            text(p.father),
                            text(p.mother),
                            text(p.birthDate),
                            text(p.birthPlace),
                            text(p.idCard),
                            text(p.phone),
                            p.sex,
                            p.status ? Value(*p.status) : Value(),
                            p.payment ? Value(*p.payment) : Value(),
                            text(p.accountLead),
                            text(p.account)};
    for (const Address& a : p.addresses) {
      for (const std::optional<std::string>* field :
           {&a.voivodeship, &a.county, &a.commune, &a.postOffice, &a.postalCode, &a.town, &a.street, &a.house, &a.flat,
            &a.country}) {
        v.push_back(text(*field));
      }
    }
    persons_->run(v);
  }

  // --- family --------------------------------------------------------------------------------

  std::vector<Member> family(const Person& head, int index) {
    std::vector<Member> members;
    // The head's age on today_ limits the spouse's and children's ages.
    const int age = ageOn(head.birth, today_);
    const Surname& surname = kSurnames[surnameIndex_];
    const int status = head.status.value_or(0);

    // Spouse or partner.
    const bool married = status == 3 || status == 4;
    const bool partner = status == 9 || status == 10;
    if ((married && random_.chance(85)) || (partner && random_.chance(70))) {
      const int sex = head.sex == 1 ? 2 : 1;
      Member m;
      const std::string name = married ? surnameOf(surname, sex) : surnameOf(random_.pick(kSurnames), sex);
      // The spouse is the head's age plus or minus 6 years, but at least 19.
      m.person = newPerson(sex, name, birthForAge(std::max(19, age + random_.between(-6, 6))));
      // The spouse mirrors the head: a husband 3, a wife 4, partners 9 and 10.
      m.person.status = married ? (sex == 1 ? 3 : 4) : (sex == 1 ? 9 : 10);
      if (sex == 2 && married && random_.chance(80)) m.person.maidenName = surnameOf(random_.pick(kSurnames), 2);
      m.person.addresses[0] = homeAddress_;
      m.kind = 1;
      if (partner) {
        m.kind = 3;
        m.subKind = 320;
      } else if (random_.chance(40)) {
        m.note = kSpouseNotes[noteCounter_++ % std::size(kSpouseNotes)];
      }
      members.push_back(std::move(m));
    }

    // Children.
    static const int childWeights[] = {14, 30, 30, 17, 9};
    // Zero to four children, weighted 14, 30, 30, 17 and 9, and none for a head under 20.
    int children = age >= 20 ? random_.weighted(childWeights) : 0;
    if (index % 12 == 1 && age >= 20) children = std::max(children, 3);  // a large family now and then
    // Children are at most 24 and at least 18 years younger than the head: a head of 20 gets
    // children aged 0..2.
    const int oldest = std::min(24, age - 18);
    for (int c = 0; c < children; ++c) {
      const int sex = random_.chance(50) ? 1 : 2;
      const int childAge = random_.between(0, std::max(0, oldest));
      // A baby is born within the last months, so that its birth grant falls into the schedule.
      const sys_days birth = childAge == 0 ? today_ - days{random_.between(20, 200)} : birthForAge(childAge);
      Member m;
      m.person = newPerson(sex, surnameOf(surname, sex), birth);
      m.person.addresses[0] = homeAddress_;
      // Adult children get status 2 for a son and 1 for a daughter.
      if (childAge >= 18) m.person.status = sex == 1 ? 2 : 1;
      m.kind = 0;
      // 6% get sub-kind 2; of the rest, 80% get 0 and the others 1. The second draw is made only
      // when the first fails.
      m.subKind = random_.chance(6) ? 2 : (random_.chance(80) ? 0 : 1);
      if (random_.chance(12)) {
        m.note = kChildNotes[childNoteCounter_++ % std::size(kChildNotes)];
        // A spouse's child carries another surname.
        if (*m.note == std::string("dziecko małżonka")) {
          m.person.surname = surnameOf(random_.pick(kSurnames), sex);
        }
      }
      if (index % 16 == 5 && c == 0) m.person.pesel = "00000000000";
      members.push_back(std::move(m));
    }

    // Another relative in the household.
    if (random_.chance(12) || index % 8 == 3) {
      static const int relatives[] = {301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
                                      312, 313, 314, 315, 316, 317, 318, 319, 320, 321};
      // Codes are taken in turn, so a run of 21 such households covers each code once.
      const int code = relatives[relativeCounter_++ % std::size(relatives)];
      static const int female[] = {302, 304, 306, 308, 310, 312, 314, 316, 318};
      bool isWoman = std::find(std::begin(female), std::end(female), code) != std::end(female);
      // Codes from 319 up are not tied to a sex and get a random one.
      if (code >= 319) isWoman = random_.chance(50);
      const int sex = isWoman ? 2 : 1;
      int relAge = age;
      // These codes give the relative an age 20..30 years above the head's, 305/306 are 40..50
      // years older, and 307/308 are 40..50 years younger but not below 0. The final age is
      // clamped to 0..95.
      if (code == 301 || code == 302 || code == 313 || code == 314 || code == 317 || code == 318)
        relAge = age + random_.between(20, 30);
      if (code == 305 || code == 306) relAge = age + random_.between(40, 50);
      if (code == 307 || code == 308) relAge = std::max(0, age - random_.between(40, 50));
      Member m;
      // Codes up to 308 share the head's surname; the others get a random one.
      const bool sameName = code <= 308;
      m.person = newPerson(sex, sameName ? surnameOf(surname, sex) : surnameOf(random_.pick(kSurnames), sex),
                           birthForAge(std::min(95, std::max(0, relAge))));
      m.person.addresses[0] = homeAddress_;
      if (random_.chance(30)) m.person.birthDate.reset();
      m.kind = 3;
      m.subKind = code;
      members.push_back(std::move(m));
    }

    // A household member the application files under a kind of its own.
    if (index % 25 == 7) {
      const int sex = random_.chance(50) ? 1 : 2;
      Member m;
      // This member gets no address, so all its address columns are NULL.
      m.person = newPerson(sex, surnameOf(random_.pick(kSurnames), sex), birthForAge(random_.between(18, 70)));
      m.kind = 2;
      members.push_back(std::move(m));
    }
    return members;
  }

  // Disability decisions of a person, placed around the given day.
  void disabilities(std::int32_t person, sys_days around, int variant) {
    // The draw gives degrees 0..4; variant 10 modulo 11 forces 5 instead.
    static const int degreeWeights[] = {3, 25, 30, 30, 12};  // 0, 1..4
    int degree = random_.weighted(degreeWeights);
    if (variant % 11 == 10) degree = 5;
    // The start lies 3..60 months before the month of around, plus 0..26 days, so case 2's earlier
    // record, ending the day before, never overlaps it.
    const sys_days since = addMonths(firstOfMonth(around), -random_.between(3, 60)) + days{random_.below(27)};
    switch (variant % 6) {
      case 0:  // in force, open end
        writeDisability(person, degree, dateText(since), kOpenEnd);
        break;
      case 1:  // in force until a day after today
        writeDisability(person, degree, dateText(since), dateText(around + days{random_.between(30, 900)}));
        break;
      case 2:  // ended, and a new one in force since
        writeDisability(person, degree, dateText(since - days{800}), dateText(since - days{1}));
        writeDisability(person, random_.between(1, 4), dateText(since), kOpenEnd);
        break;
      case 3:  // ended before
        writeDisability(person, degree, dateText(since - days{700}), dateText(around - days{random_.between(1, 60)}));
        break;
      case 4:  // starts later
        writeDisability(person, degree, dateText(around + days{random_.between(5, 90)}), kOpenEnd);
        break;
      default:  // for life
        writeDisability(person, degree, kNoDate, kOpenEnd);
        break;
    }
  }

  void writeDisability(std::int32_t person, int degree, const std::string& from, const std::string& to) {
    // Degree 0 is written as NULL.
    disabilities_->run({++lastDisabilityId_, person, degree == 0 ? Value() : Value(degree), from, to});
  }

  // --- applications, decisions, schedules ----------------------------------------------------

  struct Booking {
    std::int32_t person;
    const char* code;
    std::string amount;  // NUMERIC(15,2) as text
  };

  // Worked example: -1234 cents gives "-12.34" and 5 gives "0.05", the text written to the
  // NUMERIC(15,2) column.
  static std::string money(long cents) {
    char buffer[32];
    const char* sign = cents < 0 ? "-" : "";
    const long a = cents < 0 ? -cents : cents;
    std::snprintf(buffer, sizeof buffer, "%s%ld.%02ld", sign, a / 100, a % 100);
    return buffer;
  }

  // What one schedule month of a granting decision pays.
  std::vector<Booking> monthlyBookings(const Person& head, const std::vector<Member>& members, sys_days month,
                                       bool firstMonth, bool alone) {
    // Only children (kind 0) aged 0..24 in that month count; children not yet born have a negative
    // age and are skipped.
    std::vector<Booking> out;
    int childCount = 0;
    int youngest = -1;
    for (const Member& m : members) {
      if (m.kind != 0) continue;
      const int childAge = ageOn(m.person.birth, month);
      if (childAge < 0 || childAge > 24) continue;
      ++childCount;
      if (youngest < 0 || childAge < youngest) youngest = childAge;
      // Worked example: children of 3 and 10 in September with alone set get 95.00 and 193.00 for
      // the first, and 124.00, 193.00 and 100.00 for the second.
      const long rate = childAge < 5 ? 9500 : (childAge < 18 ? 12400 : 13500);
      out.push_back({m.person.id, "ZR", money(rate)});
      if (alone) out.push_back({m.person.id, "DS", money(19300)});
      if (firstMonth && childAge == 0) out.push_back({m.person.id, "DZ", money(100000)});
      if (monthOf(month) == 9 && childAge >= 5 && childAge < 21) out.push_back({m.person.id, "DR", money(10000)});
    }
    if (childCount >= 3) out.push_back({head.id, "DW", money(9500)});
    // headCare_ and parentalLeave_ are set per recipient by writeApplications before it calls
    // this.
    if (parentalLeave_ && youngest >= 0 && youngest < 4) out.push_back({head.id, "DO", money(40000)});
    if (childCount == 0) {
      // No child: a care benefit for the recipient.
      out.push_back(headCare_ ? Booking{head.id, "SP", money(245800)} : Booking{head.id, "ZP", money(21584)});
    }
    return out;
  }

  void writeScheduleRow(std::int32_t application, std::int32_t decision, sys_days month,
                        const std::vector<Booking>& bookings, int index) {
    // Months up to and including thisMonth_ count as paid and get a list id and a payment day
    // 9..24 days into the month.
    const std::int32_t id = ++lastScheduleId_;
    const bool paid = month <= thisMonth_;
    Value list;
    Value paidOn;
    if (paid) {
      // Worked example: 2024-03 is month (2024 - 2015) * 12 + 3 = 111, so the list id is 544..547.
      const int monthNo = (yearOf(month) - 2015) * 12 + static_cast<int>(monthOf(month));
      std::int32_t listId = 100 + monthNo * 4 + random_.below(4);
      // When chance(3) succeeds, the counter is not advanced; it counts only rows of recipients
      // with index 2 modulo 6, and every fifth of those gets the special list.
      if (random_.chance(3) || (index % 6 == 2 && ++specialLists_ % 5 == 1)) listId = 1000000;
      list = listId;
      paidOn = dateText(month + days{random_.between(9, 24)});
    } else if (random_.chance(30)) {
      // Unpaid months get list 0 30% of the time and NULL otherwise.
      list = 0;
    }
    schedule_->run({id, list, application, decision, paid ? 1 : 0, dateText(month), paidOn});
    // Each booking becomes one HARMX row under the schedule row's id.
    for (const Booking& b : bookings) amounts_->run({id, b.person, std::string(b.code), b.amount});
  }

  void writeApplications(const Person& head, const std::vector<Member>& members, int index) {
    static const int applicationWeights[] = {50, 35, 15};
    // One to three applications, weighted 50, 35 and 15.
    const int count = 1 + random_.weighted(applicationWeights);
    const int status = head.status.value_or(0);
    // Only heads without a spouse or partner status can be alone, and 60% of them are.
    const bool alone = !(status == 3 || status == 4 || status == 9 || status == 10) && random_.chance(60);
    headCare_ = random_.chance(40);
    parentalLeave_ = random_.chance(25);

    // Applications a year or so apart, the last one recent.
    sys_days date = addMonths(thisMonth_, -random_.between(1, 6) - 12 * (count - 1)) + days{random_.below(27)};
    // Worked example: 3 applications with a draw of 2 and thisMonth_ 2024-06-01 start at 2022-04
    // and follow in 2023-04 and 2024-04, each on a newly drawn day 0..26.
    for (int a = 0; a < count; ++a, date = addMonths(firstOfMonth(date), 12) + days{random_.below(27)}) {
      // Ends as the last application's date, which writeRecipient uses for the family's
      // disabilities even when that date is written as NULL.
      lastApplicationDate_ = date;
      const std::int32_t application = ++lastApplicationId_;
      Value dateValue = dateText(date);
      if (index % 47 == 23 && a == count - 1) dateValue = Value();  // date never typed in
      applications_->run({application, head.id, dateValue});

      // The recipient is on his own application too; the export leaves him out of the family.
      links_->run({head.id, application, 4, Value(), Value()});
      for (const Member& m : members) {
        // Only children are checked: a child born after this application's date is not linked to
        // it.
        if (m.kind == 0 && ageOn(m.person.birth, date) < 0) continue;  // not born yet
        links_->run({m.person.id, application, m.kind, m.subKind ? Value(*m.subKind) : Value(), text(m.note)});
      }

      // The granting decision with its monthly schedule.
      const std::int32_t grant = ++lastDecisionId_;
      decisions_->run({grant, application, 1});
      // The schedule starts the month after the application and runs 3..12 months; its first month
      // carries the birth grant.
      const sys_days start = addMonths(firstOfMonth(date), 1);
      const int months = random_.between(3, 12);
      for (int k = 0; k < months; ++k) {
        const sys_days month = addMonths(start, k);
        std::vector<Booking> bookings = monthlyBookings(head, members, month, k == 0, alone);
        if (k == 0 && random_.chance(8)) bookings.push_back({head.id, DemoData::kCodeWithoutName, money(50000)});
        writeScheduleRow(application, grant, month, bookings, index);
      }

      // Now and then a later decision that stops, restores or changes the benefit.
      if (random_.chance(35) || index % 5 == 3) {
        const int kind = kChangeKinds[changeCounter_++ % std::size(kChangeKinds)];
        const std::int32_t change = ++lastDecisionId_;
        decisions_->run({change, application, kind});
        // The month lies 1..months after the start, so it can also be the month right after the
        // grant's last schedule month.
        const sys_days month = addMonths(start, random_.between(1, months));
        std::vector<Booking> bookings = monthlyBookings(head, members, month, false, alone);
        // Kinds 3 and 18 negate every amount. Kind 16 reverses the first booking and adds a ZR of
        // 0.01..0.99, and kinds 5 and 19 repeat the row in the next month.
        if (kind == 3 || kind == 18) {
          for (Booking& b : bookings) b.amount = "-" + b.amount;  // paid back
        } else if (kind == 16 && !bookings.empty()) {
          bookings.push_back({bookings.front().person, bookings.front().code, "-" + bookings.front().amount});
          bookings.push_back({bookings.front().person, "ZR", money(random_.between(1, 99))});
        }
        if (index % 7 == 4) bookings.push_back({head.id, DemoData::kCodeWithoutName, money(30000)});
        writeScheduleRow(application, change, month, bookings, index);
        if (kind == 5 || kind == 19) writeScheduleRow(application, change, addMonths(month, 1), bookings, index);
      }

      // The application's own bookkeeping, which the export never takes.
      if (random_.chance(10) || index % 6 == 1) {
        const std::int32_t entry = ++lastDecisionId_;
        // A random kind of 20, 22 or 31, with one ZR booking of 1.00..50.00 in a month of the
        // grant schedule.
        decisions_->run({entry, application, kBookkeepingKinds[random_.below(3)]});
        writeScheduleRow(application, entry, addMonths(start, random_.below(months)),
                         {{head.id, "ZR", money(random_.between(100, 5000))}}, index);
      }
    }
  }

  void writeRecipient(int index) {
    // The order matters: recipient() sets surnameIndex_ and homeAddress_ for family(), persons are
    // written before the links that refer to them, and writeApplications sets lastApplicationDate_
    // for the disabilities below.
    Person head = recipient(index);
    std::vector<Member> members = family(head, index);
    writePerson(head);
    for (const Member& m : members) writePerson(m.person);
    writeApplications(head, members, index);

    // Disability decisions: the recipient's counted on today, the family's on the last application day.
    if (random_.chance(12) || index % 4 == 2) disabilities(head.id, today_, disabilityCounter_++);
    const sys_days reference = lastApplicationDate_;
    for (const Member& m : members) {
      // Other relatives get a disability 20% of the time and everyone else 8%. For index 0 modulo
      // 5, the first member gets one whenever there is a member.
      if (random_.chance(m.kind == 3 ? 20 : 8) || (index % 5 == 0 && &m == &members.front())) {
        disabilities(m.person.id, reference, disabilityCounter_++);
      }
    }
  }

  // The database must outlive the Generator; the settings are a copy.
  FbDatabase& database_;
  DemoDataSettings settings_;
  Random random_;
  sys_days today_;
  sys_days thisMonth_;
  // Declared before the Insert pointers, so the prepared queries are destroyed before the
  // transaction they are bound to.
  FbTransaction transaction_;

  std::unique_ptr<Insert> persons_, applications_, links_, disabilities_, decisions_, schedule_, amounts_, dictionary_;

  // Ids start from 0, so each table's first id is 1.
  std::int32_t lastPersonId_ = 0;
  std::int32_t lastApplicationId_ = 0;
  std::int32_t lastDecisionId_ = 0;
  std::int32_t lastScheduleId_ = 0;
  std::int32_t lastDisabilityId_ = 0;

  // Per recipient.
  int surnameIndex_ = 0;
  // The recipient's registered address, which family() gives to relatives living with the
  // recipient.
  Address homeAddress_;
  bool headCare_ = false;
  bool parentalLeave_ = false;
  sys_days lastApplicationDate_{};

  // Turns through the rarer variants so that a small database holds each of them.
  std::size_t noteCounter_ = 0;
  std::size_t childNoteCounter_ = 0;
  std::size_t relativeCounter_ = 0;
  std::size_t changeCounter_ = 0;
  // Advanced by one for every disability call, and selects the case of disabilities() modulo 6 and
  // the forced degree modulo 11.
  int disabilityCounter_ = 0;
  // Counts eligible paid rows for the special list in writeScheduleRow.
  int specialLists_ = 0;
};

}  // namespace

DemoData::DemoData(FbDatabase& database, DemoDataSettings settings)
    : database_(database), settings_(std::move(settings)) {}

// Each call builds a new Generator, so ids restart from 1 and the random sequence restarts from
// the seed.
DemoDataCounts DemoData::fill(int recipients) {
  Generator generator(database_, settings_);
  return generator.run(recipients);
}

}  // namespace brelunt
