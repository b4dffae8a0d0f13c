// The key-value store on SQLite: one table, WAL journal, prepared statements only.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/services/store.h"
#include "platform/bindings/sqlite/sqlite_store.h"

namespace bd {

namespace {

class SqliteStore final : public KeyValueStore {
 public:
  // Returns null when the file is not a usable store.
  static std::unique_ptr<SqliteStore> open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
      error = db ? sqlite3_errmsg(db) : "cannot open";
      sqlite3_close(db);
      return nullptr;
    }
    auto s = std::unique_ptr<SqliteStore>(new SqliteStore(db));
    if (!s->prepare(error)) return nullptr;
    return s;
  }

  ~SqliteStore() override {
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    sqlite3_finalize(has_);
    sqlite3_finalize(all_);
    sqlite3_close(db_);
  }

  int getInt(const std::string& key) override {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int value = 0;
    if (sqlite3_step(get_) == SQLITE_ROW) value = sqlite3_column_int(get_, 0);
    sqlite3_reset(get_);
    return value;
  }

  void setInt(const std::string& key, int value) override {
    sqlite3_reset(set_);
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(set_, 2, value);
    if (sqlite3_step(set_) != SQLITE_DONE) logLine(std::string("store: could not write '") + key + "': " + sqlite3_errmsg(db_));
    sqlite3_reset(set_);
  }

  bool hasKey(const std::string& key) override {
    sqlite3_reset(has_);
    sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(has_) == SQLITE_ROW;
    sqlite3_reset(has_);
    return found;
  }

  std::vector<std::pair<std::string, int>> all() override {
    std::vector<std::pair<std::string, int>> out;
    sqlite3_reset(all_);
    while (sqlite3_step(all_) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(all_, 0)), sqlite3_column_int(all_, 1));
    sqlite3_reset(all_);
    return out;
  }

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}

  bool exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      error = msg ? msg : sqlite3_errmsg(db_);
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  bool prepare(std::string& error) {
    sqlite3_busy_timeout(db_, 2000);
    // Reading the schema is what tells a foreign or damaged file apart from a store.
    if (!exec("PRAGMA journal_mode=WAL;", error)) return false;
    if (!exec("PRAGMA synchronous=NORMAL;", error)) return false;
    if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;", error))
      return false;
    if (!exec("SELECT count(*) FROM prefs;", error)) return false;
    const char* sqls[] = {"SELECT value FROM prefs WHERE key = ?1;",
                          "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
                          "SELECT 1 FROM prefs WHERE key = ?1;", "SELECT key, value FROM prefs ORDER BY key;"};
    sqlite3_stmt** stmts[] = {&get_, &set_, &has_, &all_};
    for (int i = 0; i < 4; ++i)
      if (sqlite3_prepare_v3(db_, sqls[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
      }
    return true;
  }

  sqlite3* db_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
};

std::string asidePath(const std::string& path) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string candidate = path + ".corrupt-" + std::to_string(stamp);
  for (int n = 1; std::filesystem::exists(candidate); ++n) candidate = path + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
  return candidate;
}

}  // namespace

std::unique_ptr<KeyValueStore> openFileStore(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::string error;
  if (auto s = SqliteStore::open(path, error)) return s;

  const std::string aside = asidePath(path);
  fs::rename(p, aside, ec);
  if (ec) {
    logLine("store: '" + path + "' is not a usable store (" + error + ") and could not be moved aside (" + ec.message() +
            "); progress is kept in memory for this run");
    return makeMemoryStore();
  }
  // The journal files belong to the damaged database; keep them next to it.
  for (const char* suffix : {"-wal", "-shm"})
    if (fs::exists(path + suffix)) fs::rename(path + suffix, aside + suffix, ec);
  logLine("store: '" + path + "' is not a usable store (" + error + "); moved it to '" + aside + "' and started empty");
  std::string retryError;
  if (auto s = SqliteStore::open(path, retryError)) return s;
  logLine("store: cannot create '" + path + "' (" + retryError + "); progress is kept in memory for this run");
  return makeMemoryStore();
}

}  // namespace bd
