#pragma once

#include <string>
#include <vector>

namespace brelunt {

class FbDatabase;

// Runs an SQL script such as db/schema.sql on a connection: statements end with ";" or with the
// terminator that a "SET TERM" line sets; "--" comments and blank lines are skipped. Each statement
// runs and is committed in turn.
class SchemaScript {
public:
  static std::vector<std::string> split(const std::string& script);
  static void run(FbDatabase& database, const std::string& script);
  static void runFile(FbDatabase& database, const std::string& path);
};

}  // namespace brelunt
