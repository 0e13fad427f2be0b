#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/FbQuery.h"
#include "data/FbTransaction.h"
#include "export/LineWriter.h"
#include "export/RunVariables.h"

namespace brelunt {

class TDataModuleTervol;
class UserInterface;

// The export form: owner of the export's queries, each in a transaction of its own, and of the run.
// RunExport takes one export to the labour office from start to end.
class TFormPup {
public:
  TFormPup(TDataModuleTervol& dataModule, UserInterface& ui);
  ~TFormPup();
  TFormPup(const TFormPup&) = delete;
  TFormPup& operator=(const TFormPup&) = delete;

  void RunExport();

  // Steps of the run.
  bool ReadOfficeCode();      // false: the code is empty, the warning was shown
  void ReadExportSettings();
  bool AskParamFilePath();    // false: Cancel
  bool AskDataFolder();       // false: Cancel
  void ReadExportPosition();
  void ShowProgress();
  void StoreExportPosition();
  // Steps 5 to 12, from the conversion of MaxObjectsText to the stored export position; every
  // failure in them ends the export with the one failure message.
  void WriteExport();

  // MaxObjectsText as an integer: decimal digits with an optional sign, within 32 bits.
  // Throws ConversionError for anything else, the empty text included.
  static std::int32_t ConvertMaxObjects(const std::string& text);

  // The export position stored before the run (the row IBQuery stands on from ReadExportPosition on).
  std::int32_t StoredIdHarm() const;
  std::int32_t StoredIdListaP() const;
  // Sets that position as two parameters of a statement of a P transfer: StoredIdHarm at index
  // first, StoredIdListaP at index first + 1.
  void SetStoredPositionParams(FbQuery& query, int first) const;

  TDataModuleTervol& DataModule;
  UserInterface& Ui;

  // The one read-only snapshot in which every statement of the export runs, from the export
  // position to the parameter file: the transactions below join it when they start, so all the
  // export's statements see the database as it was at one moment, and the position it stores marks
  // exactly the rows that moment held. Declared first, so that it ends after their queries.
  FbTransaction ExportSnapshot;
  void BeginExportSnapshot();
  void EndExportSnapshot();
  std::array<FbTransaction*, 7> ExportTransactions();

  FbQuery IBQuery;
  FbTransaction IBTransaction;
  FbQuery IBQuery2;
  FbTransaction IBTransaction2;
  FbQuery IBQuery3;
  FbTransaction IBTransaction3;
  FbQuery IBQuery4;
  FbTransaction IBTransaction4;
  FbQuery IBQuery5;
  FbTransaction IBTransaction5;
  FbQuery IBQuery6;
  FbTransaction IBTransaction6;
  FbQuery IBQuery7;
  FbTransaction IBTransaction7;

  LineWriter OutputFile;   // the one output file open for writing; WriteLine writes to it
  std::string ParamFileP;
  std::string ParamFileC;
  std::string DataFolder;  // ends with the separator once the run has read or asked it

  RunVariables Run;

  // Writes one line to OutputFile.
  void WriteLine(const std::string& line) { OutputFile.WriteLine(line); }
};

}  // namespace brelunt
