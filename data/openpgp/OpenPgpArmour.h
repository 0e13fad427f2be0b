#pragma once

#include <string>
#include <string_view>

namespace brelunt {

// The ASCII armour of an OpenPGP message (RFC 4880 6.2).
class OpenPgpArmour {
public:
  // The armoured form: header line, empty line, Base64 in lines of 64, checksum line, tail line;
  // every line ends with CR LF except the tail line.
  static std::string armour(std::string_view packets);

  // The packets of an armoured message. Accepts LF or CR LF line ends, blank lines around the
  // message, armour headers, trailing blanks on lines and a missing checksum line; throws
  // OpenPgpError for anything else, including a checksum that does not match.
  static std::string dearmour(std::string_view text);
};

}  // namespace brelunt
