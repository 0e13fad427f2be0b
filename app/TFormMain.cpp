#include "app/TFormMain.h"

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "util/UserInterface.h"

namespace brelunt {

TFormMain::TFormMain(TDataModuleTervol& dataModule, UserInterface& ui) {
  IBQuery.setDatabase(&dataModule.IBDatabaseTervol);
  IBTransaction.setDefaultDatabase(&dataModule.IBDatabaseTervol);

  TDataModuleTervol::SetQuerySQL(IBQuery, "SELECT PUP FROM PARAMETR;");
  TDataModuleTervol::OpenQuery(IBQuery, IBTransaction);
  if (TDataModuleTervol::FieldAsInteger(IBQuery, "pup") == 1) {
    TFormPup formPup(dataModule, ui);
    formPup.RunExport();
  } else {
    ui.messageBox("Wymiana danych z PUP nie została aktywowana w oknie parametrów programu !", "Dane do PUP",
                  MessageIcon::Warning, MessageButtons::Ok);
  }
  // The transaction only read the flag: a rollback ends it, and does not report a second time a
  // connection that the export has already reported lost.
  IBQuery.close();
  if (IBTransaction.active()) IBTransaction.rollback();
}

}  // namespace brelunt
