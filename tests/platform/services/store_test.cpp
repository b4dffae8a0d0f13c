// The key-value store on a database file: values, persistence, and files that are not a store.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/core/log.h"
#include "platform/services/store.h"
#include "platform/bindings/sqlite/sqlite_store.h"
#include "platform/bindings/sqlite/store_lock.h"
#include "platform/core/trace.h"

namespace bd {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder named after the test and the process. SetUp clears what an earlier run
// left but does not create the folder, so opening a store has to do that itself; tests that write
// files directly create it first.
class StoreTest : public ::testing::Test {
 protected:
  fs::path dir;
  std::string file;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / (std::string("bd-store-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    file = (dir / "prefs.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Files next to the store that were moved aside.
  std::vector<fs::path> asideFiles() const {
    // The -wal and -shm companions are passed over, so one store moved aside counts once. The
    // folder must exist, as directory_iterator throws otherwise.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0 &&
          e.path().filename().string().find("-wal") == std::string::npos &&
          e.path().filename().string().find("-shm") == std::string::npos)
        out.push_back(e.path());
    return out;
  }
  // Reads the bytes unconverted, so comparing two results shows any change. A file that cannot be
  // opened reads as empty.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(StoreTest, AbsentKeysReadZeroAndValuesRoundTripAcrossReopen) {
  {
    auto store = openFileStore(file);  // the folder is created
    EXPECT_EQ(store->getInt("Level"), 0);
    EXPECT_FALSE(store->hasKey("Level"));
    store->setInt("Level", 7);
    store->setInt("level", -3);  // keys are case-sensitive
    // The two ends of the int range show that neither size nor sign is lost in the file.
    store->setInt("CoinBarUp", INT_MAX);
    store->setInt("Stage", INT_MIN);
    store->setInt("Level", 8);  // overwrite
  }
  // The first store has gone out of scope by now, so these values come from the file and not from
  // its memory.
  auto reopened = openFileStore(file);
  EXPECT_EQ(reopened->getInt("Level"), 8);
  EXPECT_EQ(reopened->getInt("level"), -3);
  EXPECT_EQ(reopened->getInt("CoinBarUp"), INT_MAX);
  EXPECT_EQ(reopened->getInt("Stage"), INT_MIN);
  EXPECT_TRUE(reopened->hasKey("Stage"));
  // Five writes but four keys: "Level" was written twice, while "level" is a key of its own.
  EXPECT_EQ(reopened->all().size(), 4u);
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(StoreTest, EveryWriteIsVisibleAtOnceToAnotherReader) {
  auto writer = openFileStore(file);
  // The reader is open before the first write, so it cannot have picked the value up while
  // opening. The second round then shows that it does not hold on to the 1 it has already read.
  auto reader = openFileStore(file);
  writer->setInt("accept", 1);
  EXPECT_EQ(reader->getInt("accept"), 1) << "committed without a flush or a close";
  writer->setInt("accept", 0);
  EXPECT_EQ(reader->getInt("accept"), 0);
}

TEST_F(StoreTest, FileThatIsNotAStoreIsMovedAsideAndReported) {
  struct Case {
    const char* what;
    void (*make)(const std::string& file);
  };
  const Case cases[] = {
      {"text file",
       [](const std::string& f) {
         std::ofstream(f, std::ios::binary) << "these are not the prefs you are looking for\n" << std::string(3000, 'x');
       }},
      {"damaged database",
       [](const std::string& f) {
         {
           // The inner scope closes the store before the bytes are overwritten. SQLite folds its
           // write-ahead log into the main file when the last connection closes, so the damage
           // hits the data itself.
           auto s = openFileStore(f);
           for (int i = 0; i < 50; ++i) s->setInt("key" + std::to_string(i), i);
         }
         // Keep the header, wreck the schema that follows it.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // SQLite's file header is 100 bytes long, so the file still passes for a database at
         // first glance and the damage appears only when the schema is read.
         io.seekp(100);
         io << std::string(3000, '\x5a');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(file);
    const bool wasFile = fs::is_regular_file(file);
    // Taken before the open, to prove that the file moved aside is the same byte for byte.
    const std::string original = wasFile ? read(file) : std::string();

    LogCapture log;
    auto store = openFileStore(file);
    ASSERT_NE(store, nullptr);
    // The damaged database held key1 = 1, so a 0 here means nothing was carried over from it.
    EXPECT_EQ(store->getInt("key1"), 0) << "starts empty";
    store->setInt("Level", 2);

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << "kept, never deleted";
    if (wasFile) {
      EXPECT_EQ(read(aside[0]), original);
    }
    // A single message has to name both the store and the place its old file went, so that a
    // player can find it.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(file), std::string::npos);
    EXPECT_NE(log.lines()[0].find(aside[0].string()), std::string::npos);
    // Closed first, so that the 2 is read back from disk.
    store.reset();
    EXPECT_EQ(openFileStore(file)->getInt("Level"), 2) << "the fresh store is a real file";
  }
}

// A store file as an older build left it: rollback journal, not WAL.
void writeOldFormatStore(const std::string& file, const std::vector<std::pair<std::string, int>>& values) {
  // Plain SQLite calls are used because openFileStore would switch the file to WAL. A failed
  // ASSERT returns from this helper only; the calling test carries on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  for (const auto& [key, value] : values)
    ASSERT_EQ(sqlite3_exec(db, ("INSERT INTO prefs VALUES ('" + key + "', " + std::to_string(value) + ");").c_str(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
  sqlite3_close(db);
}

// While it lives no file of this process may grow past the size it names, as on a full disk.
class FullDisk {
 public:
  explicit FullDisk(uintmax_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the store can handle.
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the signal handler is put back, so no write can meet the limit with
  // the default handler in place.
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(StoreTest, AStoreThatCannotBeWrittenIsLeftAsItIsAndPlayedFromWhatItHolds) {
  struct Case {
    const char* what;
    bool oldFormat;  // the open itself must write (the switch to WAL)
  };
  for (const Case c : {Case{"older-format file", true}, Case{"current store", false}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.oldFormat)
      writeOldFormatStore(file, {{"Level", 7}, {"CoinBarUp", 900}});
    else {
      auto s = openFileStore(file);
      s->setInt("Level", 7);
      s->setInt("CoinBarUp", 900);
    }
    {
      LogCapture log;
      // The limit is the store's own size at this moment. Being declared before the store, it also
      // outlives it, so closing the store happens under the limit too.
      FullDisk full(fs::file_size(file));
      auto store = openFileStore(file);
      EXPECT_EQ(store->getInt("Level"), 7) << "every key that could be read";
      EXPECT_EQ(store->getInt("CoinBarUp"), 900);
      // The result tells whether the file kept the value, not whether the store took it: the reads
      // below still return the new one.
      EXPECT_FALSE(store->setInt("Level", 8)) << "the write is not kept";
      EXPECT_FALSE(store->setInt("Stage", 8));
      EXPECT_EQ(store->getInt("Level"), 8) << "this run plays on with it";
      EXPECT_TRUE(store->hasKey("Stage"));
      // The list joins both sources in key order: CoinBarUp comes from the file, Level is the
      // refused 8 in place of the stored 7, and Stage was never in the file at all.
      EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"CoinBarUp", 900}, {"Level", 8}, {"Stage", 8}}));
      // Two writes failed, and in the older-format case the switch to WAL as well, yet there is
      // one message.
      ASSERT_EQ(log.lines().size(), 1u) << "said once";
      EXPECT_NE(log.lines()[0].find(file), std::string::npos);
    }
    EXPECT_TRUE(asideFiles().empty()) << "the file is left where it is";
    auto later = openFileStore(file);  // space again
    // The refused 8 lived only in the store that is gone, so the file still says 7; with room
    // again, writes are kept.
    EXPECT_EQ(later->getInt("Level"), 7);
    EXPECT_EQ(later->getInt("CoinBarUp"), 900);
    EXPECT_TRUE(later->setInt("Level", 9));
  }
}

TEST_F(StoreTest, AStoreHeldByAnotherWriterIsWaitedForThenLeftAsItIs) {
  struct Case {
    const char* what;
    int holdMilliseconds;  // how long the other writer keeps its lock
    int expectLevel;
    bool kept;
  };
  // The store is opened with a wait of 600 ms. A lock held for 150 ms ends within it and the
  // stored 3 is read; one held for 1500 ms outlasts it and the key reads 0.
  const Case cases[] = {{"let go of within the wait", 150, 3, true}, {"held past the wait", 1500, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeOldFormatStore(file, {{"Level", 3}});
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // With a rollback journal an exclusive transaction shuts out readers too; in WAL mode they
    // could read on. That is why this test starts from an older-format file.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMilliseconds));
      sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
    });
    LogCapture log;
    auto store = openFileStore(file, 600);
    // The lock is gone from here on in both cases. The store that gave up waiting must still read
    // 0 and refuse to write, so it does not pick the file up again later. The join also has to
    // come before the close, since the thread uses the connection.
    release.join();
    sqlite3_close(writer);
    EXPECT_EQ(store->getInt("Level"), c.expectLevel);
    EXPECT_EQ(store->setInt("Level", 4), c.kept);
    EXPECT_TRUE(asideFiles().empty()) << "a busy store is not damaged";
    store.reset();
    // The file ends with 4 where the write was kept and with its first 3 where it was refused.
    EXPECT_EQ(openFileStore(file)->getInt("Level"), c.kept ? 4 : 3) << "nothing lost";
  }
}

TEST_F(StoreTest, APathThatIsNotARegularFileIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string path;
    void (*make)(const std::string& path);
  };
  fs::create_directories(dir);
  const Case cases[] = {
      {"folder with contents", (dir / "folder").string(),
       [](const std::string& p) {
         fs::create_directories(fs::path(p) / "inside");
         std::ofstream(fs::path(p) / "inside" / "keep.txt") << "keep";
       }},
      {"pipe", (dir / "pipe").string(), [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"device", "/dev/null", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(c.path);
    // Noted before the opens and compared after them, so replacing the pipe or the folder with a
    // regular file would be noticed.
    const auto type = fs::status(c.path).type();
    // Both ways of opening must refuse. The leading + turns each lambda into a plain function
    // pointer, giving the two list entries one common type.
    for (auto open : {+[](const std::string& p) { openFileStore(p); }, +[](const std::string& p) { openLockedFileStore(p); }}) {
      try {
        open(c.path);
        ADD_FAILURE() << "opened";
      } catch (const StoreError& e) {
        // The message must name the path; an exception of another type is not caught here and
        // fails the test.
        EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(fs::status(c.path).type(), type);
    // A refusal by the locked opener must not leave its lock file next to the path.
    EXPECT_FALSE(fs::exists(c.path + ".lock"));
    for (const auto& e : fs::directory_iterator(fs::path(c.path).parent_path()))
      EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
  }
  EXPECT_EQ(read(dir / "folder" / "inside" / "keep.txt"), "keep");
}

TEST_F(StoreTest, OneGameAtATimeOnAStoreFile) {
  auto first = openLockedFileStore(file);
  first->setInt("Level", 4);
  try {
    // Both opens happen in this one process, so the lock has to tell two holders apart even there.
    openLockedFileStore(file);
    ADD_FAILURE() << "a second game opened the store";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("in use by another game"), std::string::npos) << e.what();
  }
  EXPECT_EQ(openLockedFileStore((dir / "other.db").string())->getInt("Level"), 0) << "another store is free";
  // Destroying the store is what frees the lock. The 4 read next also shows that the refused open
  // did no harm to the file.
  first.reset();
  EXPECT_EQ(openLockedFileStore(file)->getInt("Level"), 4) << "free again once the first game ends";
}

// The game's store keeps what it read; what the game writes afterwards is what it reads next, also
// when the write could not be kept in the file.
TEST_F(StoreTest, AGameReadsBackEachOfItsWritesAfterAnEarlierRead) {
  {
    auto game = openLockedFileStore(file);
    // Reading the absent key first matters: if the store remembers that 0, the write has to
    // replace it or the next read would be stale.
    EXPECT_EQ(game->getInt("Sound"), 0);
    EXPECT_TRUE(game->setInt("Sound", 1));
    EXPECT_EQ(game->getInt("Sound"), 1) << "read, written, read again";
    EXPECT_TRUE(game->setInt("Level", 3));
    EXPECT_EQ(game->getInt("Level"), 3);
  }
  {
    LogCapture log;
    // The same holds when the write is refused: the game reads its 9, while the file keeps the 3
    // that the last line of the test finds.
    FullDisk full(fs::file_size(file));
    auto game = openLockedFileStore(file);
    EXPECT_EQ(game->getInt("Level"), 3) << "kept in the file";
    EXPECT_FALSE(game->setInt("Level", 9));
    EXPECT_EQ(game->getInt("Level"), 9) << "this run plays on with it";
  }
  EXPECT_EQ(openLockedFileStore(file)->getInt("Level"), 3);
}

// Keeps nothing: every write fails, as on a full disk.
class RefusingStore final : public KeyValueStore {
 public:
  int getInt(const std::string&) override { return 0; }
  bool setInt(const std::string&, int) override { return false; }
  bool hasKey(const std::string&) override { return false; }
  std::vector<std::pair<std::string, int>> all() override { return {}; }
};

TEST(TracedStore, AWriteThatFailedIsTracedAsFailed) {
  Trace trace;
  std::vector<TraceEvent> events;
  trace.setSink([&](const TraceEvent& e) { events.push_back(e); });
  // Both wrappers report to the same trace, so events[0] is the refused write and events[1] the
  // kept one.
  traced(std::make_unique<RefusingStore>(), trace)->setInt("Level", 3);
  traced(makeMemoryStore(), trace)->setInt("Level", 4);
  ASSERT_EQ(events.size(), 2u);
  // Checked with ASSERT because fields[2] is read next and would be out of range for an event with
  // two fields.
  ASSERT_EQ(events[0].fields.size(), 3u);
  EXPECT_EQ(events[0].fields[2].first, "ok");
  EXPECT_EQ(std::get<bool>(events[0].fields[2].second.value), false);
  EXPECT_EQ(events[1].fields.size(), 2u) << "a kept write carries no flag";
}

TEST(MemoryStore, BehavesLikeTheFileStore) {
  auto store = makeMemoryStore();
  EXPECT_EQ(store->getInt("Sound"), 0);
  store->setInt("Sound", 1);
  store->setInt("sound", 5);
  EXPECT_EQ(store->getInt("Sound"), 1);
  // Entries come in byte order of their keys, where capital S sorts before small s.
  EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"Sound", 1}, {"sound", 5}}));
}

}  // namespace
}  // namespace bd
