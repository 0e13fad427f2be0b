#include "data/TDataModuleTervol.h"

#include <sys/stat.h>

#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/PasswordCipher.h"
#include "util/FileIo.h"
#include "util/Text.h"
#include "util/UserInterface.h"

namespace brelunt {

namespace {

const char* const kDefaultDatabase = "c:\\program files\\quorvin\\Tervol\\Tervol.fdb";
// A password file holds one short message; a larger file is refused like one that cannot be read.
constexpr std::size_t kMaxPasswordFileSize = 1u << 20;

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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
  passphrase_ = ini.readString("Baza", "FrazaHasla", "");
  if (passphrase_.empty()) passphrase_ = PasswordCipher::kDefaultPassphrase;  // missing, or present but empty

  const std::string pswPath = paths_.pswPath();
  if (!isFile(pswPath)) {
    ui_.messageBox("Program nie odnalazł pliku konfiguracyjnego : Brelunt.psw !", "Plik konfiguracyjny",
                   MessageIcon::Information, MessageButtons::Ok);
    return;
  }

  std::string password;
  try {
    password = PasswordCipher::DecryptPassword(FileIo::read(pswPath, kMaxPasswordFileSize), passphrase_);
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
    try {
      if (IBDatabaseTervol.connected()) IBDatabaseTervol.disconnect();
    } catch (const DbError&) {
      // A connection that broke right after it opened may fail to detach as well; it is released
      // in any case, and the clerk still gets the password recovery.
    }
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

  // Readable by its owner only; the old file stays whole until the new one is written.
  FileIo::replace(paths_.pswPath(), PasswordCipher::EncryptPassword(answer.password, passphrase_), 0600);
  answer.password.assign(answer.password.size(), '\0');
  ui_.messageBox("Hasło dostępu do serwera bazy danych zostało zapisane. Proszę ponownie uruchomić program.",
                 "Hasło dostępu", MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace brelunt
