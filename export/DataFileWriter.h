#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class TFormPup;

// The export's data files: their names, the lines that open each file, the closing block with
// Metryka, and the change to the next file once MaxObjects persons stand in the open one.
class DataFileWriter {
public:
  explicit DataFileWriter(TFormPup& form) : form_(form) {}

  // The name of data file number fileNo: BaseName (ExportRun::MakeBaseName) with the number, padded
  // to six digits, before ".xml".
  std::string DataFileName(std::int32_t fileNo) const;
  // FileNo as the names carry it: at least six digits, padded with "0" on the left.
  static std::string FileNumberText(std::int32_t fileNo);

  void OpenDataFile();       // the next data file, with its opening lines
  void RotateDataFile();     // after each person: closes a full file, otherwise counts the person
  void CloseLastDataFile();  // after the last person: closes the file still open
  void WriteMetryka(std::int32_t count);

private:
  TFormPup& form_;
};

}  // namespace brelunt
