// The key-value store on SQLite: one table, WAL journal, prepared statements only.
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/store.h"
#include "platform/bindings/sqlite/sqlite_store.h"

namespace bd {

namespace {

// Why a file could not be opened as a store: SQLite's result code and its message.
struct OpenFailure {
  int code = SQLITE_OK;
  std::string message;
};

class SqliteStore final : public KeyValueStore {
 public:
  // Returns null when the file is not a usable store.
  static std::unique_ptr<SqliteStore> open(const std::string& path, int busyMilliseconds, OpenFailure& failure) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
      failure = {db ? sqlite3_extended_errcode(db) : code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
      sqlite3_close(db);
      return nullptr;
    }
    auto s = std::unique_ptr<SqliteStore>(new SqliteStore(db, path));
    sqlite3_busy_timeout(db, busyMilliseconds);
    if (!s->prepare(failure)) return nullptr;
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
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    sqlite3_reset(get_);
    // The key outlives the step (the statement is reset before returning), so it is not copied.
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int value = 0;
    if (sqlite3_step(get_) == SQLITE_ROW) value = sqlite3_column_int(get_, 0);
    sqlite3_reset(get_);
    return value;
  }

  bool setInt(const std::string& key, int value) override {
    sqlite3_reset(set_);
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(set_, 2, value);
    const bool written = sqlite3_step(set_) == SQLITE_DONE;
    sqlite3_reset(set_);
    if (written) {
      unsaved_.erase(key);
      return true;
    }
    // The run goes on with the value; the file keeps what it had, for a launch with space again.
    if (!reported_)
      logLine("store: could not write '" + key + "' to '" + path_ + "' (" + sqlite3_errmsg(db_) +
              "); this run's changes are kept in memory and the file keeps what it had");
    reported_ = true;
    unsaved_[key] = value;
    return false;
  }

  bool hasKey(const std::string& key) override {
    if (unsaved_.count(key)) return true;
    sqlite3_reset(has_);
    sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(has_) == SQLITE_ROW;
    sqlite3_reset(has_);
    return found;
  }

  std::vector<std::pair<std::string, int>> all() override {
    std::map<std::string, int> out;
    sqlite3_reset(all_);
    while (sqlite3_step(all_) == SQLITE_ROW)
      out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(all_, 0)), sqlite3_column_int(all_, 1));
    sqlite3_reset(all_);
    for (const auto& [key, value] : unsaved_) out[key] = value;
    return {out.begin(), out.end()};
  }

 private:
  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

  bool exec(const char* sql, OpenFailure& failure) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      failure = {sqlite3_extended_errcode(db_), msg ? msg : sqlite3_errmsg(db_)};
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  bool prepare(OpenFailure& failure) {
    // Reading the schema is what tells a foreign or damaged file apart from a store.
    if (!exec("PRAGMA journal_mode=WAL;", failure)) return false;
    if (!exec("PRAGMA synchronous=NORMAL;", failure)) return false;
    if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;", failure))
      return false;
    if (!exec("SELECT count(*) FROM prefs;", failure)) return false;
    const char* sqls[] = {"SELECT value FROM prefs WHERE key = ?1;",
                          "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
                          "SELECT 1 FROM prefs WHERE key = ?1;", "SELECT key, value FROM prefs ORDER BY key;"};
    sqlite3_stmt** stmts[] = {&get_, &set_, &has_, &all_};
    for (int i = 0; i < 4; ++i)
      if (sqlite3_prepare_v3(db_, sqls[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr) != SQLITE_OK) {
        failure = {sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
        return false;
      }
    return true;
  }

  sqlite3* db_;
  std::string path_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  std::map<std::string, int> unsaved_;  // values whose write failed, newest first in every read
  bool reported_ = false;
};

// A read-only connection, or null.
sqlite3* openReadOnly(const std::string& path, int busyMilliseconds) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyMilliseconds);
  return db;
}

// The file as a URI that reads it as it stands, with no journal or shared-memory file: what is
// left when the disk has no room for those.
std::string immutableUri(const std::string& path) {
  std::string uri = "file:";
  const std::string absolute = std::filesystem::absolute(path).string();
  for (const unsigned char c : absolute) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

sqlite3* openImmutable(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(immutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// Every key of the prefs table, or nothing when it cannot be read over this connection.
bool readAll(sqlite3* db, std::map<std::string, int>& values) {
  if (!db) return false;
  sqlite3_stmt* all = nullptr;
  bool done = false;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs;", -1, &all, nullptr) == SQLITE_OK) {
    int step;
    while ((step = sqlite3_step(all)) == SQLITE_ROW)
      if (const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0))) values[key] = sqlite3_column_int(all, 1);
    done = step == SQLITE_DONE;
  }
  sqlite3_finalize(all);
  sqlite3_close(db);
  if (!done) values.clear();
  return done;
}

// SQLite's own check of every page; a file that passes it is not damaged, whatever a first read said.
bool passesIntegrityCheck(const std::string& path) {
  sqlite3* db = openReadOnly(path, 0);
  if (!db) return false;
  sqlite3_stmt* check = nullptr;
  bool ok = false;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    ok = text && std::string(text) == "ok" && sqlite3_step(check) == SQLITE_DONE;
  }
  sqlite3_finalize(check);
  sqlite3_close(db);
  return ok;
}

// Every key a file that cannot be opened for writing still gives up. A file held by another
// writer is only read through its locks: as it stands on disk it may be half written.
std::map<std::string, int> readWhatCan(const std::string& path, int busyMilliseconds, bool busy) {
  std::map<std::string, int> values;
  if (!readAll(openReadOnly(path, busyMilliseconds), values) && !busy) readAll(openImmutable(path), values);
  return values;
}

bool isDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusy(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Opens the store, trying again while another writer holds the file, up to the busy time.
std::unique_ptr<SqliteStore> openWaiting(const std::string& path, int busyMilliseconds, OpenFailure& failure) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMilliseconds);
  for (;;) {
    if (auto s = SqliteStore::open(path, busyMilliseconds, failure)) return s;
    if (!isBusy(failure.code) || std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string asidePath(const std::string& path) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string candidate = path + ".corrupt-" + std::to_string(stamp);
  for (int n = 1; std::filesystem::exists(candidate); ++n) candidate = path + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
  return candidate;
}

std::string kindOfFile(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a pipe";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    default: return "not a regular file";
  }
}

std::unique_ptr<KeyValueStore> moveAside(const std::string& path, const OpenFailure& failure, int busyMilliseconds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string aside = asidePath(path);
  fs::rename(path, aside, ec);
  if (ec) {
    logLine("store: '" + path + "' is damaged (" + failure.message + ") and could not be moved aside (" + ec.message() +
            "); progress is kept in memory for this run");
    return makeMemoryStore();
  }
  // The journal files belong to the damaged database; keep them next to it.
  for (const char* suffix : {"-wal", "-shm"})
    if (fs::is_regular_file(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
  logLine("store: '" + path + "' is damaged (" + failure.message + "); moved it to '" + aside + "' and started empty");
  OpenFailure retry;
  if (auto s = openWaiting(path, busyMilliseconds, retry)) return s;
  logLine("store: cannot create '" + path + "' (" + retry.message + "); progress is kept in memory for this run");
  return makeMemoryStore();
}

}  // namespace

void checkStorePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw StoreError("store: '" + path + "' is " + kindOfFile(status.type()) + ", not a store file; it is left as it is");
}

std::unique_ptr<KeyValueStore> openFileStore(const std::string& path, int busyMilliseconds) {
  namespace fs = std::filesystem;
  checkStorePath(path);
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  OpenFailure failure;
  if (auto s = openWaiting(path, busyMilliseconds, failure)) return s;
  if (isDamage(failure.code) && !passesIntegrityCheck(path)) return moveAside(path, failure, busyMilliseconds);

  std::map<std::string, int> values = readWhatCan(path, busyMilliseconds, isBusy(failure.code));
  logLine("store: cannot use '" + path + "' (" + failure.message + "); playing on the " + std::to_string(values.size()) +
          " values read from it, kept in memory for this run; the file is left as it is");
  return makeMemoryStore(std::move(values), /*keepsWrites=*/false);
}

}  // namespace bd
