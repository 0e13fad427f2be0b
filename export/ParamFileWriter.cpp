/*
 * Writes the run's parameter file. It rereads the position row from PARAMETR in the export's
 * snapshot and derives the run's BaseName from PUPPOCZATEK. It then creates the file at the C or P
 * path and writes the ParamProcOR lines through the form's output file, whose Close flushes and
 * syncs it.
 */
#include "export/ParamFileWriter.h"

#include <string>

#include "data/TDataModuleTervol.h"
#include "export/ExportRun.h"
#include "export/LineWriter.h"
#include "export/TFormPup.h"

namespace brelunt {

void ParamFileWriter::WriteParamFile() {
  using Dm = TDataModuleTervol;
  RunVariables& run = form_.Run;

  // The position row read again, in the export's snapshot.
  Dm::SetQuerySQL(form_.IBQuery, "SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;");
  Dm::OpenQuery(form_.IBQuery, form_.IBTransaction);
  const std::int32_t start = Dm::FieldAsInteger(form_.IBQuery, "puppoczatek");
  run.BaseName = ExportRun(form_).MakeBaseName(start);

  const bool full = run.Kind == TransferKind::C;
  const std::string& folder = form_.DataFolder;
  // Drops the last character, taken to be the trailing separator: "/data/pup/" gives "/data/pup",
  // and an empty folder stays empty.
  const std::string folderWithoutSeparator = folder.empty() ? folder : folder.substr(0, folder.size() - 1);

  // Paths and numbers only: readable as the user's files usually are.
  form_.OutputFile.Create(full ? form_.ParamFileC : form_.ParamFileP, LineWriter::Access::Usual);
  form_.WriteTag(0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
  form_.WriteTag(0, "<ParamProcOR>");
  form_.WriteElement(1, "NazwaObiektu", "Osoba");
  form_.WriteElement(1, "RodzajPrzesylu", std::string(1, run.kindLetter()));
  // Numer is "0" in a C transfer; in a P transfer it is the start read above, e.g. 42 gives
  // Numer="42".
  form_.WriteTag(
      1, R"(<PoczatekDanych NrCyklu="0" Numer=")" + (full ? std::string("0") : std::to_string(start)) + R"("/>)");
  form_.WriteElement(1, "KodSystemuDziedzinowego", "SR/" + run.OfficeCode);
  form_.WriteElement(1, "PlikObiekty", run.BaseName);
  form_.WriteElement(1, "KartotekaObiekty", folderWithoutSeparator);
  form_.WriteElement(1, "PlikLoguPodsZasilania", folder + "log/log.txt");
  form_.WriteElement(1, "MaksymalnaLiczbaObiektow", run.MaxObjectsText);
  form_.WriteTag(0, "</ParamProcOR>");
  form_.OutputFile.Close();
}

}  // namespace brelunt
