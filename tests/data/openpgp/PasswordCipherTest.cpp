/*
 * Tests PasswordCipher::EncryptPassword and DecryptPassword, which store a password as an
 * armoured, passphrase-encrypted OpenPGP message. Written messages are taken apart with the
 * building blocks (armour, S2K, CFB, packet reader) to check their exact layout. That layout is a
 * CAST5 salted SHA-1 session-key packet, then a tag-9 encrypted data packet holding a text literal
 * named _CONSOLE with the password in code page 1250. Damaged input and wrong passphrases must
 * raise PasswordFileError. The GnuPgPeer fixture runs gpg in a fresh home folder to check that
 * each side reads what the other writes.
 */
#include "data/openpgp/PasswordCipher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/openpgp/OpenPgpAlgorithm.h"
#include "data/openpgp/OpenPgpArmour.h"
#include "data/openpgp/OpenPgpCfb.h"
#include "data/openpgp/OpenPgpPacketReader.h"
#include "data/openpgp/OpenPgpS2k.h"
#include "data/openpgp/WipedBytes.h"
#include "util/CodePage1250.h"

namespace brelunt {
namespace {

constexpr const char* kPassphrase = "wodospad";

std::vector<std::string> splitOnCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // The rest after the last separator is always pushed, so a text ending in CR LF yields a final
  // empty element.
  lines.push_back(text.substr(start));
  return lines;
}

std::uint32_t bigEndian(const std::string& octets, std::size_t at) {
  std::uint32_t value = 0;
  // at() throws when fewer than four octets remain, so a short message fails the test instead of
  // reading past the end.
  for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(octets.at(at + k));
  return value;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// The octets inside the encrypted packet of a message as EncryptPassword writes it, decrypted
// with the building blocks directly: the literal packet with its header.
std::string decryptedLiteralPacket(const std::string& packets, const std::string& passphrase) {
  OpenPgpS2k s2k;
  s2k.type = OpenPgpS2k::Type::Salted;
  s2k.hashAlgorithm = 2;
  // Session-key packet layout: the 0x8C 0x0C header (tag 3, 12 octets), version, cipher, S2K type
  // and hash, then the salt at offsets 6 to 13; the data header is octets 14 to 18 and its
  // ciphertext starts at 19.
  s2k.salt = packets.substr(6, 8);
  const OpenPgpAlgorithm::Cipher cast5 = *OpenPgpAlgorithm::cipher(3);
  const WipedBytes key = s2k.deriveKey(passphrase, cast5.keyLength);
  const std::string decrypted = OpenPgpCfb::decrypt(cast5, key, std::string_view(packets).substr(19), true);
  EXPECT_TRUE(OpenPgpCfb::quickCheck(decrypted, 8));
  // CAST5 has 8-octet blocks, so the 8-octet prefix and its 2 repeated octets make 10 octets to
  // skip.
  return decrypted.substr(10);
}

TEST(PasswordCipher, WritesTheMessageLayout) {
  // The seconds before and after bracket the date written in the literal packet.
  const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::string armoured = PasswordCipher::EncryptPassword("Hasło 12345678901234567890", kPassphrase);
  const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));

  // The armour: every line ends with CR LF except the tail line; no lone CR or LF anywhere.
  const std::vector<std::string> lines = splitOnCrLf(armoured);
  ASSERT_GE(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not plain ASCII";
  }
  EXPECT_EQ(lines.front(), "-----BEGIN PGP MESSAGE-----");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines.back(), "-----END PGP MESSAGE-----");  // no line end after it
  const std::string& checksum = lines[lines.size() - 2];
  // '=' followed by four Base64 characters carrying the 24-bit CRC.
  ASSERT_EQ(checksum.size(), 5u);
  EXPECT_EQ(checksum[0], '=');
  // Body lines sit between the blank line at index 1 and the checksum line; each must be 64
  // characters long, except the last, which may be shorter.
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
    if (i + 3 < lines.size()) {
      EXPECT_EQ(lines[i].size(), 64u) << "line " << i;
    } else {
      EXPECT_GE(lines[i].size(), 1u);
      EXPECT_LE(lines[i].size(), 64u);
    }
  }

  // Packet 1: the passphrase session-key packet, CAST5, salted SHA-1, no encrypted session key.
  const std::string packets = OpenPgpArmour::dearmour(armoured);
  ASSERT_GE(packets.size(), 19u);
  // 0x8C 0x0C is tag 3 with a one-octet length of 12. Then come version 4, cipher 3 (CAST5), S2K
  // type 1 (salted) and hash 2 (SHA-1).
  EXPECT_EQ(packets.substr(0, 6), std::string("\x8C\x0C\x04\x03\x01\x02", 6));
  // Packet 2: the encrypted data packet with a four-octet length covering the rest.
  EXPECT_EQ(static_cast<unsigned char>(packets[14]), 0xA6);
  EXPECT_EQ(bigEndian(packets, 15), packets.size() - 19);

  // Packet 3 inside: the literal packet.
  const std::string literal = decryptedLiteralPacket(packets, kPassphrase);
  ASSERT_GE(literal.size(), 19u);
  // 0xAE is tag 11 with a four-octet length. The body starts at 5 with format 't', name length 8
  // and "_CONSOLE", then the four-octet date at 15 and the data at 19.
  EXPECT_EQ(static_cast<unsigned char>(literal[0]), 0xAE);
  EXPECT_EQ(bigEndian(literal, 1), literal.size() - 5);
  EXPECT_EQ(literal.substr(5, 10), std::string("t\x08_CONSOLE"));
  const std::uint32_t date = bigEndian(literal, 15);
  EXPECT_GE(date, before);
  EXPECT_LE(date, after);
  // ł becomes the single code page 1250 octet 0xB3.
  EXPECT_EQ(literal.substr(19), "Has\xB3o 12345678901234567890");  // code page 1250, no line end added
}

TEST(PasswordCipher, EveryWriteDrawsNewSaltAndPrefix) {
  const std::string first = OpenPgpArmour::dearmour(PasswordCipher::EncryptPassword("sekret", kPassphrase));
  const std::string second = OpenPgpArmour::dearmour(PasswordCipher::EncryptPassword("sekret", kPassphrase));
  // The salt sits at offsets 6 to 13 and the ciphertext from 19; fixed header and literal lengths
  // keep both messages the same size.
  EXPECT_NE(first.substr(6, 8), second.substr(6, 8)) << "same salt";
  EXPECT_NE(first.substr(19), second.substr(19)) << "same ciphertext";
  EXPECT_EQ(first.size(), second.size());
}

struct RoundTripCase {
  const char* name;
  std::string password;
  std::string passphrase;
  std::string expected;
};

TEST(PasswordCipher, RoundTrips) {
  // Passwords are given in UTF-8; a character with no code page 1250 form comes back as '?'.
  const RoundTripCase cases[] = {
      {"Polish letters", "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", kPassphrase, "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"},
      {"empty password", "", kPassphrase, ""},
      {"25 characters", "Zażółć gęślą jaźń 1234567", kPassphrase, "Zażółć gęślą jaźń 1234567"},
      {"blanks kept", "  pass word \t", kPassphrase, "  pass word \t"},
      {"CR LF kept", "a\r\nb", kPassphrase, "a\r\nb"},
      {"outside the code page", "a日b", kPassphrase, "a?b"},
      {"Polish passphrase", "x", "źdźbło", "x"},
      {"empty passphrase", "hasło", "", "hasło"},
  };
  for (const RoundTripCase& c : cases) {
    const std::string armoured = PasswordCipher::EncryptPassword(c.password, c.passphrase);
    EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, c.passphrase), c.expected) << c.name;
  }
}

TEST(PasswordCipher, PassphraseIsUsedAsCodePageOctets) {
  // "źdźbło" in code page 1250 and in UTF-8 are different keys; the code-page form is the one used.
  const std::string armoured = PasswordCipher::EncryptPassword("x", "źdźbło");
  const std::string packets = OpenPgpArmour::dearmour(armoured);
  // Decrypting with the code page 1250 octets of the passphrase succeeds, which shows the UTF-8
  // form is converted before the S2K.
  const std::string literal = decryptedLiteralPacket(packets, CodePage1250::fromUtf8("źdźbło"));
  EXPECT_EQ(literal.substr(19), "x");
}

// Messages that must all be refused, made from one good message.
TEST(PasswordCipher, RefusesDamagedInput) {
  const std::string good = PasswordCipher::EncryptPassword("hasło", kPassphrase);
  ASSERT_EQ(PasswordCipher::DecryptPassword(good, kPassphrase), "hasło");
  const std::string packets = OpenPgpArmour::dearmour(good);
  // The writer puts no armour headers, so the Base64 body starts right after the first blank line;
  // crcStart is the first character after '='.
  const std::size_t bodyStart = good.find("\r\n\r\n") + 4;
  const std::size_t crcStart = good.find("\r\n=") + 3;

  // "-----BEGIN PGP " is 15 characters and "MESSAGE" 7, so the replace turns the armour type into
  // SIGNATURE; the tail-line case keeps everything up to and including the last CR LF.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text", "haslo123"},
      {"empty file", ""},
      {"blank lines only", "\r\n  \r\n"},
      {"only the armour lines", "-----BEGIN PGP MESSAGE-----\r\n\r\n-----END PGP MESSAGE-----"},
      {"another armour type", std::string(good).replace(15, 7, "SIGNATURE")},
      {"no tail line", good.substr(0, good.rfind("\r\n") + 2)},
      {"text after the tail", good + "\r\nP.S."},
  };
  std::string flipped = good;
  // Another valid Base64 character changes the decoded octets without leaving the alphabet.
  flipped[bodyStart + 20] = flipped[bodyStart + 20] == 'A' ? 'B' : 'A';
  cases.emplace_back("a flipped Base64 character", flipped);
  std::string badCharacter = good;
  badCharacter[bodyStart + 20] = '*';
  cases.emplace_back("a character that is not Base64", badCharacter);
  std::string wrongCrc = good;
  // crcStart + 1 is the second of the four checksum characters.
  wrongCrc[crcStart + 1] = wrongCrc[crcStart + 1] == 'A' ? 'B' : 'A';
  cases.emplace_back("a wrong checksum", wrongCrc);
  for (std::size_t cut : {good.size() / 4, good.size() / 2, good.size() - 30, good.size() - 1}) {
    cases.emplace_back("armoured text cut at " + std::to_string(cut), good.substr(0, cut));
  }
  // Every shorter packet sequence, armoured with a correct checksum: cut packets, never a password.
  for (std::size_t cut = 0; cut < packets.size(); ++cut) {
    if (cut == 0) continue;  // the empty sequence is the "only the armour lines" case
    cases.emplace_back("packets cut at " + std::to_string(cut), OpenPgpArmour::armour(packets.substr(0, cut)));
  }
  // The session packet followed by a tag-9 header with only one of its four length octets.
  cases.emplace_back("a truncated packet length", OpenPgpArmour::armour(packets.substr(0, 14) + "\xA6\x00"));
  std::string hugeLength = packets;
  hugeLength.replace(15, 4, "\xFF\xFF\xFF\xFF");
  cases.emplace_back("a huge declared length", OpenPgpArmour::armour(hugeLength));
  std::string longerByOne = packets;
  // Octet 18 is the lowest of the four data length octets, so adding one claims one octet more
  // than follows.
  longerByOne[18] = static_cast<char>(longerByOne[18] + 1);
  cases.emplace_back("a length one past the end", OpenPgpArmour::armour(longerByOne));
  // 0xAC 0x01 'x' is a one-octet literal packet appended after the data.
  cases.emplace_back("a trailing packet", OpenPgpArmour::armour(packets + "\xAC\x01x"));
  cases.emplace_back("the session-key packet alone", OpenPgpArmour::armour(packets.substr(0, 14)));
  cases.emplace_back("the encrypted packet alone", OpenPgpArmour::armour(packets.substr(14)));
  // A bare literal: 0x12 = 18 body octets made of 't', name length 8, "_CONSOLE", four zero date
  // octets and "hasl". The explicit length keeps the embedded zero octets.
  cases.emplace_back("plain literal packet",
                     OpenPgpArmour::armour(std::string("\xAC\x12t\x08_CONSOLE\0\0\0\0hasl", 20)));

  for (const auto& [name, input] : cases) {
    EXPECT_THROW(PasswordCipher::DecryptPassword(input, kPassphrase), PasswordFileError) << name;
  }
  // The passphrases differ only in the case of one letter.
  EXPECT_THROW(PasswordCipher::DecryptPassword(good, "Wodospad"), PasswordFileError) << "wrong passphrase";
  EXPECT_THROW(PasswordCipher::DecryptPassword(good, ""), PasswordFileError) << "empty passphrase";
}

TEST(PasswordCipher, ErrorTextsSayWhatIsWrong) {
  const std::string good = PasswordCipher::EncryptPassword("hasło", kPassphrase);
  // Returns the message of the PasswordFileError thrown, or "no error" when decryption succeeds.
  const auto errorOf = [](const std::string& input, const std::string& passphrase) -> std::string {
    try {
      PasswordCipher::DecryptPassword(input, passphrase);
    } catch (const PasswordFileError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(errorOf(good, "inne"),
            "The password file cannot be read: The message is encrypted with another passphrase");
  EXPECT_EQ(errorOf("hasło", kPassphrase),
            "The password file cannot be read: The text is not an armoured OpenPGP message");
  EXPECT_EQ(errorOf("", kPassphrase), "The password file cannot be read: The text is empty");
}

// A wrong passphrase passes the two-octet quick check about once in 65,536 tries; the demand
// for a well-formed literal packet that fills the data must still refuse it.
TEST(PasswordCipher, WrongPassphrasePassingTheQuickCheckIsRefused) {
  const std::string good = PasswordCipher::EncryptPassword("hasło", kPassphrase);
  const std::string packets = OpenPgpArmour::dearmour(good);
  OpenPgpS2k s2k;
  s2k.type = OpenPgpS2k::Type::Salted;
  s2k.salt = packets.substr(6, 8);
  const OpenPgpAlgorithm::Cipher cast5 = *OpenPgpAlgorithm::cipher(3);
  // The ciphertext starts after the 14-octet session packet and the 5-octet data header.
  const std::string_view encrypted = std::string_view(packets).substr(19);

  int found = 0;
  // Each wrong candidate passes with odds of about 1 in 65,536, so two are expected within roughly
  // 131,000 tries; the four-million limit bounds the loop if none pass.
  for (int n = 0; n < 4'000'000 && found < 2; ++n) {
    const std::string candidate = "wrong" + std::to_string(n);
    const WipedBytes key = s2k.deriveKey(candidate, cast5.keyLength);
    // Only the prefix matters for the quick check.
    if (!OpenPgpCfb::quickCheck(OpenPgpCfb::decrypt(cast5, key, encrypted.substr(0, 10), true), 8)) continue;
    ++found;
    // Every candidate that passes the quick check must still be refused by the full decryption.
    EXPECT_THROW(PasswordCipher::DecryptPassword(good, candidate), PasswordFileError) << candidate;
  }
  EXPECT_EQ(found, 2) << "no wrong passphrase passed the quick check";
}

// ---------------------------------------------------------------------------------------------
// GnuPG as the peer, both ways.

class GnuPgPeer : public ::testing::Test {
protected:
  void SetUp() override {
    // The test stops here when no gpg is on the path, before any folder is made.
    ASSERT_EQ(std::system("command -v gpg >/dev/null 2>&1"), 0) << "gpg is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "brelunt-gpg-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }

  void TearDown() override {
    // Empty when SetUp stopped before making the folder, so there is nothing to remove.
    if (home_.empty()) return;
    endAgent();
    std::error_code error;
    std::filesystem::remove_all(home_, error);
    EXPECT_FALSE(error) << "cannot remove " << home_ << ": " << error.message();
  }

  // gpgconf returns once the agent has been told to end, not once it has: it then removes its
  // sockets from the home folder, and a removal of the folder that runs meanwhile fails on them.
  void endAgent() {
    // The process id must be read before the kill, since afterwards there may be no agent left to
    // ask.
    const std::optional<pid_t> agent = agentPid();
    run("gpgconf --kill gpg-agent");
    if (!agent) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (processRuns(*agent)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "gpg-agent " << *agent << " did not end within 10 s";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The agent's process id, when one runs for this home folder.
  std::optional<pid_t> agentPid() const {
    // --no-autostart keeps the query from starting an agent when none runs; the pid comes back on
    // a line starting with "D ".
    const std::string line =
        "GNUPGHOME='" + home_.string() + "' gpg-connect-agent --no-autostart 'GETINFO pid' /bye 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::optional<pid_t> pid;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      if (buffer[0] == 'D' && buffer[1] == ' ') pid = static_cast<pid_t>(std::atol(buffer + 2));
    }
    pclose(pipe);
    return pid;
  }

  // Whether the process still runs; a zombie has ended (it is not reaped where nothing reaps).
  static bool processRuns(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself contain ')', so the state letter is taken after
    // the last one; a missing /proc entry reads as empty and counts as ended.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
  }

  // Runs a command with GNUPGHOME set to the temporary folder; its exit status.
  int run(const std::string& command) {
    // The standard error of every command is appended to one file, which gpgErrors reads back.
    const std::string line =
        "GNUPGHOME='" + home_.string() + "' " + command + " 2>>'" + (home_ / "stderr.txt").string() + "'";
    const int status = std::system(line.c_str());
    // A command ended by a signal reports -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string gpg(const std::string& passphrase) const {
    // Loopback pinentry with --batch makes gpg take the passphrase from the command line instead
    // of prompting for it.
    return "gpg --batch --no-tty --pinentry-mode loopback --passphrase '" + passphrase + "'";
  }

  std::string gpgErrors() const { return readFile(home_ / "stderr.txt"); }

  // What gpg --symmetric --armor writes for the plaintext, fed on standard input.
  std::string gpgEncrypt(const std::string& plaintext, const std::string& options) {
    writeFile(home_ / "plain.bin", plaintext);
    // Removing the old output keeps a failed run from returning an earlier message.
    std::filesystem::remove(home_ / "out.asc");
    const int status = run(gpg(kPassphrase) + " " + options + " --symmetric --armor --output '" +
                           (home_ / "out.asc").string() + "' < '" + (home_ / "plain.bin").string() + "'");
    EXPECT_EQ(status, 0) << gpgErrors();
    return readFile(home_ / "out.asc");
  }

  // What gpg decrypts from the armoured message; nothing when it fails.
  std::optional<std::string> gpgDecrypt(const std::string& armoured, const std::string& passphrase) {
    writeFile(home_ / "in.asc", armoured);
    std::filesystem::remove(home_ / "out.bin");
    // --ignore-mdc-error lets gpg decrypt the tag-9 data that EncryptPassword writes, which has no
    // modification code.
    const int status = run(gpg(passphrase) + " --ignore-mdc-error --decrypt --output '" + (home_ / "out.bin").string() +
                           "' '" + (home_ / "in.asc").string() + "'");
    if (status != 0) return std::nullopt;
    return readFile(home_ / "out.bin");
  }

  std::filesystem::path home_;
};

// The top-level packets of a message as (tag, body).
std::vector<OpenPgpPacket> packetsOf(const std::string& armoured) {
  const std::string octets = OpenPgpArmour::dearmour(armoured);
  OpenPgpPacketReader reader(octets);
  std::vector<OpenPgpPacket> packets;
  while (!reader.atEnd()) packets.push_back(reader.next());
  return packets;
}

TEST_F(GnuPgPeer, GnuPgDecryptsWhatEncryptPasswordWrites) {
  for (const std::string password : {"zażółć gęślą jaźń", "ĄĆĘŁŃÓŚŹŻ 12345678901234", "  blanks  ", ""}) {
    const std::optional<std::string> plain =
        gpgDecrypt(PasswordCipher::EncryptPassword(password, kPassphrase), kPassphrase);
    ASSERT_TRUE(plain.has_value()) << password << ": " << gpgErrors();
    // gpg returns the literal's octets as written, in code page 1250.
    EXPECT_EQ(*plain, CodePage1250::fromUtf8(password));
  }
  EXPECT_FALSE(gpgDecrypt(PasswordCipher::EncryptPassword("x", kPassphrase), "inna").has_value());
}

TEST_F(GnuPgPeer, ReadsGnuPgDefaultOutput) {
  const std::string plaintext = CodePage1250::fromUtf8("Hasło ŻÓŁW");
  const std::string armoured = gpgEncrypt(plaintext, "");
  // What gpg wrote: AES-256, iterated and salted S2K, integrity-protected data.
  const std::vector<OpenPgpPacket> packets = packetsOf(armoured);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].tag, 3);
  // Version 4, cipher 9 (AES-256), S2K type 3 (iterated and salted).
  EXPECT_EQ(packets[0].body.substr(0, 3), "\x04\x09\x03");
  EXPECT_EQ(packets[1].tag, 18);
  EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), "Hasło ŻÓŁW");
  EXPECT_THROW(PasswordCipher::DecryptPassword(armoured, "inna"), PasswordFileError);
}

TEST_F(GnuPgPeer, ReadsPartialBodyLengths) {
  std::string plaintext;
  // Around 4,000 octets of varied lines; the checks below require gpg to have used partial lengths
  // for them.
  for (int i = 0; i < 400; ++i) plaintext += "linia " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string armoured = gpgEncrypt(plaintext, "");
  const std::string octets = OpenPgpArmour::dearmour(armoured);
  // After the 15-octet session-key packet: a new-format tag-18 header with a partial length.
  ASSERT_GT(octets.size(), 17u);
  // 0xD2 is new-format tag 18, and 224 to 254 are the partial-length codes.
  EXPECT_EQ(static_cast<unsigned char>(octets[15]), 0xD2);
  EXPECT_GE(static_cast<unsigned char>(octets[16]), 224);
  EXPECT_LE(static_cast<unsigned char>(octets[16]), 254);
  EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), plaintext);
}

TEST_F(GnuPgPeer, ReadsTheOldLayoutAsGnuPgWritesIt) {
  // --rfc2440 first: after the S2K options it would reset them.
  const std::string armoured =
      gpgEncrypt(CodePage1250::fromUtf8("hasło"),
                 "--rfc2440 --cipher-algo CAST5 --s2k-mode 1 --s2k-digest-algo SHA1 --compress-algo none --textmode");
  const std::vector<OpenPgpPacket> packets = packetsOf(armoured);
  ASSERT_EQ(packets.size(), 2u);
  // Version 4, CAST5, salted S2K and SHA-1, with the data in a tag-9 packet that has no
  // modification code.
  EXPECT_EQ(packets[0].body.substr(0, 4), "\x04\x03\x01\x02");
  EXPECT_EQ(packets[1].tag, 9);
  EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), "hasło");
}

TEST_F(GnuPgPeer, ReadsOtherAlgorithms) {
  struct Case {
    const char* options;
    int cipher;
    int s2kType;
    int hash;
  };
  const Case cases[] = {
      {"--cipher-algo AES128", 7, 3, 2},
      {"--cipher-algo 3DES", 2, 3, 2},
      {"--cipher-algo BLOWFISH", 4, 3, 2},
      {"--cipher-algo TWOFISH", 10, 3, 2},
      {"--cipher-algo CAMELLIA256", 13, 3, 2},
      {"--cipher-algo AES192 --compress-algo zlib", 8, 3, 2},
      {"--cipher-algo CAMELLIA128 --compress-algo zip", 11, 3, 2},
      {"--s2k-digest-algo SHA512", 9, 3, 10},
      {"--s2k-digest-algo MD5 --s2k-count 1024", 9, 3, 1},
      {"--s2k-digest-algo RIPEMD160", 9, 3, 3},
      {"--s2k-digest-algo SHA256 --s2k-mode 0", 9, 0, 8},
  };
  const std::string plaintext = CodePage1250::fromUtf8("śćź żółw 42");
  for (const Case& c : cases) {
    const std::string armoured = gpgEncrypt(plaintext, c.options);
    const std::vector<OpenPgpPacket> packets = packetsOf(armoured);
    ASSERT_GE(packets.size(), 2u) << c.options;
    ASSERT_GE(packets[0].body.size(), 4u) << c.options;
    // Body octets 1, 2 and 3 hold the cipher, S2K type and hash numbers expected in each row.
    EXPECT_EQ(packets[0].body[1], c.cipher) << c.options;
    EXPECT_EQ(packets[0].body[2], c.s2kType) << c.options;
    EXPECT_EQ(packets[0].body[3], c.hash) << c.options;
    EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), "śćź żółw 42") << c.options;
  }
}

TEST_F(GnuPgPeer, ReadsBzip2Compression) {
  const std::string plaintext = CodePage1250::fromUtf8("hasło żółw ") + std::string(3000, 'z');
  const std::string armoured = gpgEncrypt(plaintext, "--compress-algo bzip2");
  writeFile(home_ / "in.asc", armoured);
  // --list-packets confirms that gpg really used BZip2 (algorithm 3) for the data.
  ASSERT_EQ(run(gpg(kPassphrase) + " --list-packets '" + (home_ / "in.asc").string() + "' > '" +
                (home_ / "packets.txt").string() + "'"),
            0)
      << gpgErrors();
  EXPECT_NE(readFile(home_ / "packets.txt").find("compressed packet: algo=3"), std::string::npos)
      << readFile(home_ / "packets.txt");
  EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), "hasło żółw " + std::string(3000, 'z'));
}

TEST_F(GnuPgPeer, RefusesABrokenModificationCode) {
  // Without compression, the encrypted data holds the literal packet followed directly by the
  // modification-detection packet.
  const std::string armoured = gpgEncrypt("hasło", "--compress-algo none");
  std::string octets = OpenPgpArmour::dearmour(armoured);
  // The last octets are the encrypted hash of the modification code; the armour stays valid.
  octets[octets.size() - 5] = static_cast<char>(octets[octets.size() - 5] ^ 0x01);
  try {
    PasswordCipher::DecryptPassword(OpenPgpArmour::armour(octets), kPassphrase);
    FAIL() << "a broken modification code was accepted";
  } catch (const PasswordFileError& error) {
    // The error text must name the integrity check rather than give a general failure.
    EXPECT_NE(std::string(error.what()).find("integrity"), std::string::npos) << error.what();
  }
}

TEST_F(GnuPgPeer, ReadsArmourWithHeadersAndLfLineEnds) {
  const std::string armoured = gpgEncrypt(CodePage1250::fromUtf8("hasło"), "--comment 'Zapisane przez gpg'");
  ASSERT_NE(armoured.find("\nComment: Zapisane przez gpg\n"), std::string::npos);
  // gpg writes LF line ends and a Comment header here, so the reader's handling of both is
  // exercised.
  ASSERT_EQ(armoured.find('\r'), std::string::npos);
  EXPECT_EQ(PasswordCipher::DecryptPassword(armoured, kPassphrase), "hasło");
}

}  // namespace
}  // namespace brelunt
