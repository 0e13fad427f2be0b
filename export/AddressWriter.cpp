#include "export/AddressWriter.h"

#include <array>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "util/Utf8.h"

namespace brelunt {

namespace {

// The three kinds, in the order they are written: registered, temporary, residence.
constexpr std::array<AddressWriter::AddressKind, 3> kAddressKinds{{
    {"", "zameldowania"},
    {"t", "tymczasowy"},
    {"p", "pobytu"},
}};

// The children of Adres after RodzajAdresu, in their order: the element and the base of its column.
struct AddressPart {
  const char* element;
  const char* column;
};

constexpr std::array<AddressPart, 10> kAddressParts{{
    {"Wojewodztwo", "wojew"},
    {"Powiat", "powiat"},
    {"Gmina", "gmina"},
    {"Poczta", "poczta"},
    {"KodPocztowy", "kod"},
    {"Miejscowosc", "miasto"},
    {"Ulica", "ulica"},
    {"NrDomu", "dom"},
    {"NrLokalu", "lokal"},
    {"Kraj", "kraj"},
}};

}  // namespace

void AddressWriter::WriteAddresses() {
  for (const AddressKind& kind : kAddressKinds) WriteAddress(kind);
}

void AddressWriter::WriteAddress(const AddressKind& kind) {
  const FbQuery& person = form_.IBQuery4;
  const std::string suffix = kind.suffix;
  auto value = [&](const char* base) { return TDataModuleTervol::FieldAsString(person, base + suffix); };

  // An address counts only with its town, a postal code of exactly six characters and its house number.
  if (value("miasto").empty()) return;
  if (Utf8::length(value("kod")) != kPostalCodeLength) return;
  if (value("dom").empty()) return;

  form_.WriteTag(3, "<Adres>");
  form_.WriteElement(4, "RodzajAdresu", kind.text);
  for (const AddressPart& part : kAddressParts) form_.WriteElementIfSet(4, part.element, value(part.column));
  form_.WriteTag(3, "</Adres>");
}

}  // namespace brelunt
