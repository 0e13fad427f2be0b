#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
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
  bool ReadOfficeCode();  // false: the code is empty, the warning was shown
  void ReadExportSettings();
  bool AskParamFilePath();  // false: Cancel
  bool AskDataFolder();     // false: Cancel
  void ReadExportPosition();
  void ShowProgress();
  void StoreExportPosition();
  // Steps 5 to 12, from the conversion of MaxObjectsText to the stored export position; every
  // failure in them ends the export with the one failure message.
  void WriteExport();

  // MaxObjectsText as an integer: decimal digits with an optional sign, within 32 bits.
  // Throws ConversionError for anything else, the empty text included.
  static std::int32_t ConvertMaxObjects(const std::string& text);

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

  // The office record; then the export-position row, read at the export's start and again for the parameter file.
  FbQuery IBQuery;
  FbTransaction IBTransaction;
  // The recipients: the run's outer loop.
  FbQuery IBQuery2;
  FbTransaction IBTransaction2;
  // The applications of the current recipient.
  FbQuery IBQuery3;
  FbTransaction IBTransaction3;
  // The current recipient's OSOBA row.
  FbQuery IBQuery4;
  FbTransaction IBTransaction4;
  // Disability records; sums of schedule amounts.
  FbQuery IBQuery5;
  FbTransaction IBTransaction5;
  // Family members; paid schedule rows; decisions.
  FbQuery IBQuery6;
  FbTransaction IBTransaction6;
  // Benefit names and the other look-ups of the benefits.
  FbQuery IBQuery7;
  FbTransaction IBTransaction7;

  LineWriter OutputFile;  // the one output file open for writing; WriteLine writes to it
  std::string ParamFileP;
  std::string ParamFileC;
  std::string DataFolder;  // ends with the separator once the run has read or asked it

  RunVariables Run;

  // Writes one line to OutputFile: every line of every output file passes through here.
  void WriteLine(const std::string& line) { OutputFile.WriteLine(line); }

  // The lines of the writers, each written through WriteLine by the line rules of LineWriter.
  // An element line: indent TABs, the start tag, the escaped value, the end tag.
  void WriteElement(int indent, const std::string& name, const std::string& value);
  // The same element line, or nothing at all for an empty value.
  void WriteElementIfSet(int indent, const std::string& name, const std::string& value);
  // A tag or fixed text after indent TABs.
  void WriteTag(int indent, const std::string& text);
};

}  // namespace brelunt
