#include "platform/bindings/sqlite/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/bindings/sqlite/sqlite_store.h"

namespace bd {

namespace {

// An exclusive flock on the lock file while it lives; the system lets go of it when the game ends,
// however it ends.
class FileLock {
 public:
  explicit FileLock(const std::string& storePath) {
    const std::string lockPath = storePath + ".lock";
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(lockPath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      // A folder the game cannot write has nothing two games could race on.
      logLine("store: cannot create the lock file '" + lockPath + "' (" + std::strerror(errno) + "); playing without it");
      return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw StoreError("store: '" + storePath + "' is in use by another game (it holds '" + lockPath + "'); close that game first");
    logLine("store: cannot lock '" + lockPath + "' (" + std::strerror(error) + "); playing without the lock");
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

class LockedStore final : public KeyValueStore {
 public:
  explicit LockedStore(const std::string& path) : lock_((checkStorePath(path), path)), inner_(openFileStore(path)) {}
  // The lock makes this game the file's only writer while it plays, so a value once read stays
  // true until this store writes it: the sounds read their switches on every play, from memory.
  int getInt(const std::string& key) override {
    if (auto it = read_.find(key); it != read_.end()) return it->second;
    const int value = inner_->getInt(key);
    read_.emplace(key, value);
    return value;
  }
  bool setInt(const std::string& key, int value) override {
    const bool kept = inner_->setInt(key, value);
    // A value that could not be written is still read back for the rest of the run.
    if (auto it = read_.find(key); it != read_.end()) it->second = value;
    return kept;
  }
  bool hasKey(const std::string& key) override { return inner_->hasKey(key); }
  std::vector<std::pair<std::string, int>> all() override { return inner_->all(); }

 private:
  FileLock lock_;  // taken before the file is opened, let go after it is closed
  std::unique_ptr<KeyValueStore> inner_;
  std::map<std::string, int> read_;
};

}  // namespace

std::unique_ptr<KeyValueStore> openLockedFileStore(const std::string& path) { return std::make_unique<LockedStore>(path); }

}  // namespace bd
