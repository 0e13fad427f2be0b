#pragma once

#include <cstddef>
#include <string>

namespace brelunt {

class TFormPup;

// Writes, inside the person element, the recipient's registered, temporary and residence addresses (Adres), read from
// the person row on IBQuery4.
class AddressWriter {
public:
  // One kind of address: the suffix of its OSOBA columns and its RodzajAdresu text.
  struct AddressKind {
    const char* suffix;
    const char* text;
  };

  // The characters a postal code has, no more and no fewer.
  static constexpr std::size_t kPostalCodeLength = 6;

  explicit AddressWriter(TFormPup& form) : form_(form) {}

  // One Adres element for each kind whose town, postal code and house number are present.
  void WriteAddresses();
  // One whole Adres element of the kind, or nothing when the address is incomplete.
  void WriteAddress(const AddressKind& kind);

private:
  TFormPup& form_;
};

}  // namespace brelunt
