#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class TFormPup;

// One recipient as one Osoba element: the identity data of the person row (IBQuery4), sex, marital
// status, the disability flag for today, then addresses, family members, paid and granted benefits,
// and the bank account and payment form.
class PersonWriter {
public:
  explicit PersonWriter(TFormPup& form) : form_(form) {}
  void WritePerson();

private:
  std::string DisabilityFlag(std::int32_t idosoba);

  TFormPup& form_;
};

}  // namespace brelunt
