#include "data/TDataModuleTervol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/PasswordCipher.h"
#include "util/UserInterface.h"
#include "util/Text.h"

namespace brelunt {

namespace {

const char* const kDefaultDatabase = "c:\\program files\\quorvin\\Tervol\\Tervol.fdb";
const char* const kDefaultPassphrase = "wodospad";

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Cannot read " + path);
  return buffer.str();
}

[[noreturn]] void writeFailed(const std::string& path, int error) {
  throw std::runtime_error("Cannot write " + path + ": " + std::strerror(error));
}

// Writes the file whole, readable by its owner only, and only then puts it in place of the old one.
void writeSecretFile(const std::string& path, const std::string& content) {
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) writeFailed(path, errno);
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      writeFailed(path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    writeFailed(path, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    writeFailed(path, error);
  }
}

}  // namespace

TDataModuleTervol::TDataModuleTervol(UserInterface& ui, const AppPaths& paths) : ui_(ui), paths_(paths) {
  IBTransactionTervol.setDefaultDatabase(&IBDatabaseTervol);
  IBStoredProcUpdateParametrPup.setDatabase(&IBDatabaseTervol);
  IBStoredProcUpdateParametrPup.setTransaction(&IBTransactionTervol);
  IBStoredProcUpdateParametrPup.setStoredProcName("UPDATE_PARAMETR_PUP");
  startUp();
}

TDataModuleTervol::~TDataModuleTervol() = default;

void TDataModuleTervol::startUp() {
  const std::string iniPath = paths_.iniPath();
  if (!isFile(iniPath)) {
    ui_.messageBox("Program nie odnalazł pliku konfiguracyjnego : Brelunt.ini !", "Plik konfiguracyjny",
                   MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  const IniFile ini(iniPath);
  const std::string databaseName = ini.readString("Baza", "Tervol", kDefaultDatabase);
  passphrase_ = ini.readString("Baza", "FrazaHasla", kDefaultPassphrase);

  const std::string pswPath = paths_.pswPath();
  if (!isFile(pswPath)) {
    ui_.messageBox("Program nie odnalazł pliku konfiguracyjnego : Brelunt.psw !", "Plik konfiguracyjny",
                   MessageIcon::Information, MessageButtons::Ok);
    return;
  }

  std::string password;
  try {
    password = PasswordCipher::DecryptPassword(readWholeFile(pswPath), passphrase_);
  } catch (const PasswordFileError&) {
    password.clear();  // an unreadable password file: the connection will ask for the password
  }

  IBDatabaseTervol.setDatabaseName(databaseName);
  IBDatabaseTervol.setParams({"user_name=SYSDBA", "password=" + Text::trim(password), "lc_ctype=WIN1250"});
  password.assign(password.size(), '\0');

  try {
    IBDatabaseTervol.connect();
    IBTransactionTervol.start();
  } catch (const DbError&) {
    if (IBDatabaseTervol.connected()) IBDatabaseTervol.disconnect();
    recoverPassword();
    return;
  }
  startedUp_ = true;
}

void TDataModuleTervol::recoverPassword() {
  ui_.messageBox(
      "Hasło dostępu do serwera bazy danych jest nieprawidłowe. Proszę wprowadzić hasło dla użytkownika SYSDBA.",
      "Hasło dostępu", MessageIcon::Information, MessageButtons::Ok);

  PasswordDialogRequest request;
  request.user = "SYSDBA";
  request.userEnabled = false;
  request.passwordMaxLength = 25;
  PasswordDialogResult answer = ui_.passwordDialog(request);
  if (!answer.accepted) return;

  writeSecretFile(paths_.pswPath(), PasswordCipher::EncryptPassword(answer.password, passphrase_));
  answer.password.assign(answer.password.size(), '\0');
  ui_.messageBox("Hasło dostępu do serwera bazy danych zostało zapisane. Proszę ponownie uruchomić program.",
                 "Hasło dostępu", MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace brelunt
