#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "data/firebird/FbStatement.h"

namespace brelunt {

// The statements of one connection that no query holds at the moment, by their text, the most
// recently returned first. A query takes the statement of its text out (prepared if it was before)
// and gives it back when it moves on to another text; the cache then keeps at most its capacity
// and frees the statements used longest ago. Statements whose texts are new each time (values
// written into the text) thus pass through without crowding out those that run again and again.
class FbStatementCache {
public:
  explicit FbStatementCache(std::size_t capacity = 64) : capacity_(capacity) {}
  FbStatementCache(const FbStatementCache&) = delete;
  FbStatementCache& operator=(const FbStatementCache&) = delete;

  // The statement of that text: the cached one, or a new one (not yet prepared).
  std::unique_ptr<FbStatement> take(const std::string& sql);
  void give(std::unique_ptr<FbStatement> statement);
  // Frees every statement kept (before the attachment goes).
  void clear() noexcept;
  std::size_t size() const { return order_.size(); }

private:
  std::size_t capacity_;
  std::list<std::unique_ptr<FbStatement>> order_;  // most recent first
  std::unordered_map<std::string, std::list<std::unique_ptr<FbStatement>>::iterator> bySql_;
};

}  // namespace brelunt
