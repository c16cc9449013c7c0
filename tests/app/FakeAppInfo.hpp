/*
 * Answers from a map in memory that a test can change between reads, with nullopt for a key it
 * does not hold.
 */
#pragma once

#include <map>

#include "app/AppInfo.hpp"

namespace vorna::test {

// App information given by a test, counting every read.
class FakeAppInfo final : public AppInfo {
 public:
  FakeAppInfo() = default;
  explicit FakeAppInfo(std::map<AppInfoKey, QString> values) : values_(std::move(values)) {}

  std::optional<QString> value(AppInfoKey key) const override {
    // Counted before the lookup, so a miss counts too; mutable because value() is const.
    ++reads_;
    const auto found = values_.find(key);
    if (found == values_.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  void set(AppInfoKey key, const QString& text) { values_[key] = text; }
  void remove(AppInfoKey key) { values_.erase(key); }
  int reads() const { return reads_; }

 private:
  std::map<AppInfoKey, QString> values_;
  mutable int reads_ = 0;
};

}  // namespace vorna::test
