/*
 * Keeps returned statements in a list ordered from most to least recently given, with a map from
 * text to list position, so take and give each find a text with one lookup.
 */
#include "data/firebird/FbStatementCache.h"

namespace brelunt {

std::unique_ptr<FbStatement> FbStatementCache::take(const std::string& sql) {
  const auto found = bySql_.find(sql);
  if (found == bySql_.end()) return std::make_unique<FbStatement>(sql);
  std::unique_ptr<FbStatement> statement = std::move(*found->second);
  // Taking removes the entry, so one holder at a time owns a statement.
  order_.erase(found->second);
  bySql_.erase(found);
  return statement;
}

void FbStatementCache::give(std::unique_ptr<FbStatement> statement) {
  if (!statement || capacity_ == 0) return;
  const std::string& sql = statement->sql();
  if (bySql_.count(sql) != 0) return;  // a second statement of a text already kept is freed
  order_.push_front(std::move(statement));
  bySql_.emplace(order_.front()->sql(), order_.begin());
  // Example: with capacity 2, giving A, B, C keeps C and B and frees A.
  while (order_.size() > capacity_) {
    bySql_.erase(order_.back()->sql());
    order_.pop_back();
  }
}

void FbStatementCache::clear() noexcept {
  bySql_.clear();
  order_.clear();
}

}  // namespace brelunt
