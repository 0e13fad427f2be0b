#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace brelunt {

enum class TransferKind : char { P = 'P', C = 'C' };

// The variables of one export run, with their start values.
struct RunVariables {
  std::string OfficeCode;               // the office's location code with its first "SR" removed
  TransferKind Kind = TransferKind::P;  // P: incremental transfer; C: full transfer
  bool WithPaidBenefits = true;
  std::string MaxObjectsText = "100";  // as read from the configuration file
  std::int32_t MaxObjects = 0;         // MaxObjectsText converted
  std::int32_t MaxIdHarm = 0;          // running maxima of the export position
  std::int32_t MaxIdListaP = 0;
  std::string BaseName;  // pattern of the data file names
  std::int32_t RecipientCount = 0;
  std::int32_t PersonNo = 1;   // 1-based number of the person being written
  std::int32_t InFile = 1;     // 1-based number of the person within the data file
  std::int32_t FileNo = 0;     // data files opened so far
  std::string ApplicationIds;  // ids of the current recipient's applications, joined by ","
  bool DataFileOpen = false;
  // The dictionary's benefit names by code, as read in this run: the run reads one snapshot of the
  // database, so a code's name does not change while it runs.
  std::unordered_map<std::string, std::string> BenefitNames;

  char kindLetter() const { return static_cast<char>(Kind); }
};

}  // namespace brelunt
