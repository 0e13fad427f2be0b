#include "data/TDataModuleTervol.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/IniFile.h"
#include "data/firebird/DbError.h"
#include "data/openpgp/PasswordCipher.h"
#include "util/CoreDumps.h"
#include "util/FileIo.h"
#include "util/FileRefusedError.h"
#include "util/TerminationSignal.h"
#include "util/Text.h"
#include "util/UserInterface.h"
#include "util/WipeOnExit.h"

namespace brelunt {

namespace {

const char* const kDefaultDatabase = "c:\\program files\\quorvin\\Tervol\\Tervol.fdb";
// A password file holds one short message; a larger file is refused like one that cannot be decrypted.
constexpr std::size_t kMaxPasswordFileSize = 1u << 20;

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The three connection parameters. The password line is built in place, so that the only copy of the
// password that stays is the one the connection wipes after its attempt.
std::vector<std::string> connectionParams(const std::string& password) {
  std::string trimmed = Text::trim(password);
  WipeOnExit wipeTrimmed(trimmed);
  std::string line;
  line.reserve(sizeof "password=" + trimmed.size());
  line.append("password=").append(trimmed);
  std::vector<std::string> params;
  params.reserve(3);
  params.emplace_back("user_name=SYSDBA");
  params.push_back(std::move(line));
  params.emplace_back("lc_ctype=WIN1250");
  return params;
}

}  // namespace

TDataModuleTervol::TDataModuleTervol(UserInterface& ui, const AppPaths& paths) : ui_(ui), paths_(paths) {
  // The password is about to be read: from here on no core file may keep it.
  CoreDumps::disable();
  IBTransactionTervol.setDefaultDatabase(&IBDatabaseTervol);
  IBTransactionTervol.setLockTimeout(kProcLockTimeoutSeconds);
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

  IBDatabaseTervol.setDatabaseName(databaseName);
  try {
    connectWithStoredPassword(IBDatabaseTervol);
    attachmentId_ = IBDatabaseTervol.attachmentId();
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

// Made straight in the caller's string, which wipes it: no other copy stays here.
std::string TDataModuleTervol::readPassword() const {
  try {
    return PasswordCipher::DecryptPassword(FileIo::read(paths_.pswPath(), kMaxPasswordFileSize), passphrase_);
  } catch (const PasswordFileError&) {
    return std::string();  // a message that cannot be decrypted: the connection will ask for the password
  } catch (const FileRefusedError&) {
    // Far too large, a FIFO or a device: no message to decrypt either, and the recovery puts a
    // regular file in its place. An error of the file system while reading it is not caught.
    return std::string();
  }
}

std::vector<std::string> TDataModuleTervol::storedConnectionParams() const {
  std::string password = readPassword();
  WipeOnExit wipePassword(password);
  return connectionParams(password);
}

void TDataModuleTervol::connectWithStoredPassword(FbDatabase& connection) const {
  connection.setParams(storedConnectionParams());
  // Nothing but its timeout cuts a connect short (FbDatabase::setConnectTimeout), and the connect
  // itself leaves nothing half done: a termination signal meanwhile ends the program at once.
  const TerminationSignal::EndAtOnce signalEndsTheWait;
  connection.connect();
}

void TDataModuleTervol::ConnectAnew(FbDatabase& connection, std::chrono::seconds connectTimeout) const {
  connection.setDatabaseName(IBDatabaseTervol.databaseName());
  connection.setConnectTimeout(connectTimeout);
  connectWithStoredPassword(connection);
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
  WipeOnExit wipeAnswer(answer.password);
  if (!answer.accepted) return;

  // Readable by its owner only; the old file stays whole until the new one is written.
  FileIo::replace(paths_.pswPath(), PasswordCipher::EncryptPassword(answer.password, passphrase_), 0600);
  ui_.messageBox("Hasło dostępu do serwera bazy danych zostało zapisane. Proszę ponownie uruchomić program.",
                 "Hasło dostępu", MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace brelunt
