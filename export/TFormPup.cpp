#include "export/TFormPup.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "data/IniFile.h"
#include "data/TDataModuleTervol.h"
#include "data/firebird/DbError.h"
#include "export/DataFileWriter.h"
#include "export/ExportPositionCheck.h"
#include "export/ExportRun.h"
#include "export/ParamFileWriter.h"
#include "export/PersonWriter.h"
#include "export/RecipientSelection.h"
#include "util/ConversionError.h"
#include "util/Rstring.h"
#include "util/UserInterface.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

const char* const kExportFailed = "Plik z danymi nie został poprawnie zapisany.";

// When the server did not say in time whether it stored the export position: the files are complete,
// and the row tells an administrator later, once the old connection is gone.
std::string positionUnknown(const ExportPosition& passed) {
  return "Nie wiadomo, czy eksport został zapisany w bazie danych: serwer bazy danych nie odpowiedział na czas. "
         "Pliki z danymi i plik konfiguracyjny zostały zapisane w całości. Jeśli eksport został zapisany w bazie "
         "danych, tabela PARAMETR zawiera wartości PUPIDHARM = " +
         std::to_string(passed.PupIdHarm) + ", PUPIDLISTAP = " + std::to_string(passed.PupIdListaP) +
         ", PUPPOCZATEK = " + std::to_string(passed.PupPoczatek) + ". Proszę przekazać tę informację administratorowi.";
}

void bind(FbQuery& query, FbTransaction& transaction, FbDatabase& database) {
  query.setDatabase(&database);
  transaction.setDefaultDatabase(&database);
  query.setTransaction(&transaction);
}

// The text up to and including its last "/"; "" when it has none.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TFormPup::TFormPup(TDataModuleTervol& dataModule, UserInterface& ui) : DataModule(dataModule), Ui(ui) {
  FbDatabase& database = DataModule.IBDatabaseTervol;
  bind(IBQuery, IBTransaction, database);
  bind(IBQuery2, IBTransaction2, database);
  bind(IBQuery3, IBTransaction3, database);
  bind(IBQuery4, IBTransaction4, database);
  bind(IBQuery5, IBTransaction5, database);
  bind(IBQuery6, IBTransaction6, database);
  bind(IBQuery7, IBTransaction7, database);
  ExportSnapshot.setDefaultDatabase(&database);
  ExportSnapshot.setAccess(FbTransaction::Access::ReadOnly);
}

// The output file closes itself; each transaction ends its queries' results and rolls back.
TFormPup::~TFormPup() = default;

std::array<FbTransaction*, 7> TFormPup::ExportTransactions() {
  return {&IBTransaction,  &IBTransaction2, &IBTransaction3, &IBTransaction4,
          &IBTransaction5, &IBTransaction6, &IBTransaction7};
}

void TFormPup::BeginExportSnapshot() {
  for (FbTransaction* transaction : ExportTransactions()) {
    if (transaction->active()) transaction->commit();
    transaction->setHost(&ExportSnapshot);
  }
  ExportSnapshot.start();
}

void TFormPup::EndExportSnapshot() {
  ExportSnapshot.commit();  // ends the queries of the joined transactions as well
  for (FbTransaction* transaction : ExportTransactions()) transaction->setHost(nullptr);
}

void TFormPup::RunExport() {
  Run = RunVariables{};
  if (!ReadOfficeCode()) return;
  ReadExportSettings();
  if (!AskParamFilePath()) return;
  if (!AskDataFolder()) return;
  try {
    WriteExport();
  } catch (const std::exception&) {
    // Lines written so far stay as they are; the export position is not stored.
    OutputFile.CloseAfterFailure();
    Ui.messageBox(kExportFailed, "Dane dla PUP", MessageIcon::Information, MessageButtons::Ok);
  }
}

bool TFormPup::ReadOfficeCode() {
  Dm::SetQuerySQL(IBQuery, "SELECT * FROM URZAD;");
  Dm::OpenQuery(IBQuery, IBTransaction);
  const std::string code = Dm::FieldAsString(IBQuery, "kodlokal");
  Run.OfficeCode = ReplaceFirst(code, "SR", "");
  if (code.empty()) {
    Ui.messageBox("Należy uzupełnić kod lokalizacji w danych urzędu !", "Brak danych", MessageIcon::Warning,
                  MessageButtons::Ok);
    return false;
  }
  return true;
}

void TFormPup::ReadExportSettings() {
  const IniFile ini(DataModule.paths().iniPath());
  Run.Kind = ini.readString("Plik", "ZasilanieCalosciowe", "") == "Tak" ? TransferKind::C : TransferKind::P;
  Run.WithPaidBenefits = ini.readString("Plik", "PobraneSwiadczenia", "") != "Nie";
  ParamFileP = ini.readString("Plik", "paror_p", "");
  ParamFileC = ini.readString("Plik", "paror_c", "");
  DataFolder = ini.readString("Katalog", "Dane", "");
  // A folder configured without its closing separator still names that folder.
  if (!DataFolder.empty() && DataFolder.back() != '/') DataFolder += '/';
  Run.MaxObjectsText = ini.readString("Plik", "MaksymalnaLiczbaObiektow", "100");
}

namespace {

// The dialogs' start folder Eksport beside the executable, created when missing just before a
// dialog shows. Whether the creation succeeds is not looked at: the dialog opens all the same.
std::string prepareExportFolder(const AppPaths& paths) {
  const std::string folder = paths.exportFolder();
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored)) std::filesystem::create_directory(folder, ignored);
  return folder;
}

}  // namespace

bool TFormPup::AskParamFilePath() {
  const bool full = Run.Kind == TransferKind::C;
  std::string& path = full ? ParamFileC : ParamFileP;
  if (!path.empty()) return true;
  const std::string key = full ? "paror_c" : "paror_p";

  SaveDialogRequest request;
  request.fileName = key;
  request.initialDir = prepareExportFolder(DataModule.paths());
  request.title = "Zapisz plik konfiguracyjny";
  const std::optional<std::string> chosen = Ui.saveDialog(request);
  if (!chosen) return false;
  path = *chosen;

  if (Ui.messageBox("Czy zapisać położenie pliku konfiguracyjnego " + key + " ?", "Plik konfiguracyjny",
                    MessageIcon::Question, MessageButtons::YesNo) == MessageResult::Yes)
    IniFile(DataModule.paths().iniPath()).writeString("Plik", key, path);
  return true;
}

bool TFormPup::AskDataFolder() {
  if (!DataFolder.empty()) return true;

  SaveDialogRequest request;
  request.fileName = "dane";
  request.initialDir = prepareExportFolder(DataModule.paths());
  request.title = "Zapisz plik z danymi";
  const std::optional<std::string> chosen = Ui.saveDialog(request);
  if (!chosen) return false;
  DataFolder = folderOf(*chosen);

  if (Ui.messageBox("Czy zapisać położenie katalogu do którego zostanie zapisany plik z danymi ?",
                    "Katalog plików danych", MessageIcon::Question, MessageButtons::YesNo) == MessageResult::Yes)
    IniFile(DataModule.paths().iniPath()).writeString("Katalog", "Dane", DataFolder);
  return true;
}

std::int32_t TFormPup::ConvertMaxObjects(const std::string& text) {
  const char* begin = text.data();
  const char* const end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;  // from_chars takes "-" but not "+"
  std::int32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (begin == end || (begin != text.data() && *begin == '-') || error != std::errc() || stop != end)
    throw ConversionError("'" + text + "' is not a valid integer value");
  return value;
}

void TFormPup::ReadExportPosition() {
  Dm::SetQuerySQL(IBQuery, "SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;");
  Dm::OpenQuery(IBQuery, IBTransaction);
  Run.MaxIdHarm = Dm::FieldAsInteger(IBQuery, "pupidharm");
  Run.MaxIdListaP = Dm::FieldAsInteger(IBQuery, "pupidlistap");
}

void TFormPup::ShowProgress() {
  ProgressRequest request;
  request.text = "Trwa zapisywanie danych, zapisano " + std::to_string(Run.PersonNo) + " z " +
                 std::to_string(Run.RecipientCount) + " pozycji.";
  request.maximum = Run.RecipientCount;
  request.position = Run.PersonNo;
  Ui.showProgress(request);
}

void TFormPup::StoreExportPosition() {
  const ExportPosition passed{Run.MaxIdHarm, Run.MaxIdListaP, Run.PersonNo + 1};
  FbStoredProc& procedure = DataModule.IBStoredProcUpdateParametrPup;
  Dm::SetProcParamAsInteger(procedure, 0, passed.PupIdHarm);
  Dm::SetProcParamAsInteger(procedure, 1, passed.PupIdListaP);
  Dm::SetProcParamAsInteger(procedure, 2, passed.PupPoczatek);
  try {
    Dm::ExecStoredProc(procedure);
  } catch (const DbError& error) {
    // A lost connection leaves the outcome open: the server may have committed the position with its
    // answer lost on the way, or may still commit it when a request held on the way arrives. Unless
    // the server itself said that it ended the attachment, the clerk is told only what the server
    // shows, or that it did not answer in time.
    if (!DataModule.IBDatabaseTervol.lost() || ExportPositionCheck::ServerEndedTheAttachment(error)) throw;
    const auto windowEnd = std::chrono::steady_clock::now() + ExportPositionCheck::kWindow;
    switch (ExportPositionCheck(DataModule).Run(passed, DataModule.attachmentId(), windowEnd)) {
      case ExportPositionCheck::Outcome::Stored:
        return;
      case ExportPositionCheck::Outcome::NotStored:
        throw;
      case ExportPositionCheck::Outcome::Unknown:
        Ui.messageBox(positionUnknown(passed), "Dane dla PUP", MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    throw;
  }
}

void TFormPup::WriteExport() {
  Run.MaxObjects = ConvertMaxObjects(Run.MaxObjectsText);
  BeginExportSnapshot();
  ReadExportPosition();
  DataFileWriter files(*this);
  Run.BaseName = ExportRun(*this).MakeBaseName(Dm::FieldAsInteger(IBQuery, "puppoczatek"));

  RecipientSelection(*this).SelectRecipients();
  Run.PersonNo = 1;
  Run.InFile = 1;
  Run.FileNo = 0;
  PersonWriter person(*this);
  while (!IBQuery2.eof()) {
    if (Run.InFile == 1) files.OpenDataFile();
    person.WritePerson();
    if (Run.PersonNo % 10 == 0) ShowProgress();
    ++Run.PersonNo;
    files.RotateDataFile();
    IBQuery2.next();
  }
  files.CloseLastDataFile();

  ParamFileWriter(*this).WriteParamFile();
  EndExportSnapshot();
  // Every file was synced as it was closed; their names too must survive a power cut before the
  // position moves past their recipients.
  OutputFile.SyncFolders();
  StoreExportPosition();
}

void TFormPup::WriteElement(int indent, const std::string& name, const std::string& value) {
  WriteLine(LineWriter::Element(indent, name, value));
}

void TFormPup::WriteElementIfSet(int indent, const std::string& name, const std::string& value) {
  if (!value.empty()) WriteElement(indent, name, value);
}

void TFormPup::WriteTag(int indent, const std::string& text) { WriteLine(LineWriter::Tag(indent, text)); }

}  // namespace brelunt
