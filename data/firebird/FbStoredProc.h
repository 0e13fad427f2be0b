#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace brelunt {

class FbDatabase;
class FbTransaction;

// An executable stored procedure with input parameters by index.
class FbStoredProc {
public:
  FbStoredProc();
  ~FbStoredProc();
  FbStoredProc(const FbStoredProc&) = delete;
  FbStoredProc& operator=(const FbStoredProc&) = delete;

  void setDatabase(FbDatabase* database);
  void setTransaction(FbTransaction* transaction);
  FbTransaction* transaction() const;
  void setStoredProcName(const std::string& name);

  void setParamAsInteger(int index, std::int32_t value);

  void close();
  void prepare();  // reads the procedure's inputs from the system tables
  void execProc();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
