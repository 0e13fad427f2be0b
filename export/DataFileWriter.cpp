/*
 * Names, opens and closes the numbered XML data files of an export run, keeping its counts in the
 * form's run variables. OpenDataFile raises FileNo and writes the opening lines. RotateDataFile,
 * called after each person, closes the file once InFile reaches MaxObjects, and CloseLastDataFile
 * closes a file still open after the last person. Both closings end the file with WriteMetryka,
 * which also closes Dane and Obiekty.
 */
#include "export/DataFileWriter.h"

#include <string>

#include "export/LineWriter.h"
#include "export/TFormPup.h"
#include "util/Clock.h"
#include "util/Rstring.h"

namespace brelunt {

std::string DataFileWriter::FileNumberText(std::int32_t fileNo) {
  std::string text = std::to_string(fileNo);
  // For example, 42 gives "000042", while a number of seven or more digits stays as it is.
  if (text.size() < 6) text.insert(0, 6 - text.size(), '0');
  return text;
}

std::string DataFileWriter::DataFileName(std::int32_t fileNo) const {
  // Only the first ".xml" is replaced: a BaseName ending "C0-7.xml" with file 3 gives
  // "C0-7000003.xml".
  return ReplaceFirst(form_.Run.BaseName, ".xml", FileNumberText(fileNo) + ".xml");
}

void DataFileWriter::OpenDataFile() {
  RunVariables& run = form_.Run;
  ++run.FileNo;
  // DataFolder ends with the separator (as read or as taken from the dialog). The file holds
  // personal data: for its owner only.
  form_.OutputFile.Create(form_.DataFolder + DataFileName(run.FileNo), LineWriter::Access::OwnerOnly);
  run.DataFileOpen = true;
  form_.WriteTag(0, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
  form_.WriteTag(0, "<Obiekty>");
  form_.WriteTag(1, "<Dane>");
}

void DataFileWriter::RotateDataFile() {
  RunVariables& run = form_.Run;
  // InFile counts the persons in the open file. With MaxObjects 2, the second person closes the
  // file with a count of 2 and InFile starts again at 1.
  if (run.InFile == run.MaxObjects) {
    WriteMetryka(run.InFile);
    form_.OutputFile.Close();
    run.DataFileOpen = false;
    run.InFile = 1;
  } else {
    ++run.InFile;
  }
}

void DataFileWriter::CloseLastDataFile() {
  RunVariables& run = form_.Run;
  if (!run.DataFileOpen) return;
  // After each person InFile was raised past that person, so the open file holds one fewer than
  // InFile.
  WriteMetryka(run.InFile - 1);
  form_.OutputFile.Close();
  run.DataFileOpen = false;
}

void DataFileWriter::WriteMetryka(std::int32_t count) {
  const RunVariables& run = form_.Run;
  const std::string kind(1, run.kindLetter());
  form_.WriteTag(1, "</Dane>");
  form_.WriteTag(1, "<Metryka>");
  form_.WriteElement(2, "KodSystemu", "SR/" + run.OfficeCode);
  form_.WriteElement(2, "CzasOdczytuObiektow", Clock::dateTime());
  form_.WriteElement(2, "RodzajPrzesylu", kind);
  form_.WriteTag(2, R"(<PoczatekDanych NrCyklu="0" Numer="0"/>)");
  form_.WriteTag(2, R"(<KoniecDanych NrCyklu="0" Numer="0"/>)");
  form_.WriteTag(2, R"(<OstPozLogaZmian NrCyklu="0" Numer="0"/>)");
  form_.WriteElement(2, "LiczbaObiektow", std::to_string(count));
  form_.WriteElement(2, "LiczbaOdrzuconychObiektow", "0");
  // Only a full (C) transfer writes its file number here.
  form_.WriteElement(2, "NrKolPrzCalosciowego", run.Kind == TransferKind::C ? std::to_string(run.FileNo) : "0");
  form_.WriteTag(1, "</Metryka>");
  form_.WriteTag(1, "<LogOdczytu>");
  form_.WriteTag(1, "</LogOdczytu>");
  form_.WriteTag(0, "</Obiekty>");
}

}  // namespace brelunt
