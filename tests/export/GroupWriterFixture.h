#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "tests/export/ExportHarness.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace brelunt::test {

// An export form over a fresh embedded database, started from a program folder whose configuration
// names that database, with its output going to a file of the test's own folder. The helpers put the
// form's queries where the person element has them when the groups are written.
class GroupWriterFixture : public ::testing::Test {
public:
  // The expected lines: indent TABs; an element line with its value as written.
  static std::string tabs(int n) { return std::string(static_cast<std::size_t>(n), '\t'); }
  static std::string element(int indent, const std::string& name, const std::string& value) {
    return tabs(indent) + "<" + name + ">" + value + "</" + name + ">";
  }
  static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

protected:
  void SetUp() override {
    program_.writeIni("[Baza]\nTervol=" + db_.name() + "\n");
    program_.writePassword("masterkey");
    module_ = std::make_unique<TDataModuleTervol>(ui_, program_.paths);
    ASSERT_TRUE(module_->startedUp()) << "the data module did not connect";
    form_ = std::make_unique<TFormPup>(*module_, ui_);
    form_->OutputFile.Create(outputPath());
  }

  void TearDown() override {
    form_.reset();
    module_.reset();
  }

  std::string outputPath() const { return program_.dir.file("out.xml"); }

  // Runs statements (";"-separated, UTF-8) on the test's own connection and commits them.
  void exec(const std::string& script) { db_.exec(script); }

  // The stored export position: one PARAMETR row, read as the run reads it at its start.
  void storePosition(std::int32_t idharm, std::int32_t idlistap) {
    exec("DELETE FROM PARAMETR; INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (1, " +
         std::to_string(idharm) + ", " + std::to_string(idlistap) + ", 1);");
    form_->ReadExportPosition();
  }

  // IBQuery4 on the person row, as the person element opens it.
  void openPerson(std::int32_t idosoba) {
    TDataModuleTervol::SetQuerySQL(form_->IBQuery4, "SELECT * FROM OSOBA WHERE IDOSOBA=:IDOSOBA;");
    TDataModuleTervol::SetQueryParamAsInteger(form_->IBQuery4, 0, idosoba);
    TDataModuleTervol::OpenQuery(form_->IBQuery4, form_->IBTransaction4);
  }

  // The recipient's applications on IBQuery3 in ascending IDWNIOSEK, walked to the end and joined
  // into ApplicationIds, as the selection leaves them.
  void selectApplications(std::int32_t idbenef) {
    FbQuery& query = form_->IBQuery3;
    TDataModuleTervol::SetQuerySQL(query, "SELECT * FROM WNIOSEK WHERE IDBENEF=:IDBENEF ORDER BY IDWNIOSEK;");
    TDataModuleTervol::SetQueryParamAsInteger(query, 0, idbenef);
    TDataModuleTervol::OpenQuery(query, form_->IBTransaction3);
    form_->Run.ApplicationIds.clear();
    for (query.first(); !query.eof(); query.next()) {
      if (!form_->Run.ApplicationIds.empty()) form_->Run.ApplicationIds += ",";
      form_->Run.ApplicationIds += TDataModuleTervol::FieldAsString(query, "idwniosek");
    }
  }

  // The lines written since the last call, without their CR LF; the output starts again empty.
  std::vector<std::string> takeLines() {
    form_->OutputFile.Close();
    const std::string bytes = TempFolder::read(outputPath());
    form_->OutputFile.Create(outputPath());
    return linesOf(bytes);
  }

  // "NULL" or the text as an SQL literal.
  static std::string sql(const char* value) {
    if (value == nullptr) return "NULL";
    std::string quoted = "'";
    for (const char* c = value; *c != '\0'; ++c) {
      if (*c == '\'') quoted += '\'';
      quoted += *c;
    }
    return quoted + "'";
  }
  static std::string sql(const std::string& value) { return sql(value.c_str()); }

  // Inserts a row of the given columns and values (each already an SQL literal).
  void insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& columns) {
    std::string names;
    std::string values;
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + value;
    }
    exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ");");
  }

  TestDatabase db_;
  ProgramFolder program_;
  ScriptedUi ui_;
  std::unique_ptr<TDataModuleTervol> module_;
  std::unique_ptr<TFormPup> form_;
};

}  // namespace brelunt::test
