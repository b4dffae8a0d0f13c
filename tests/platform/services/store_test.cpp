// The key-value store on a database file: values, persistence, and files that are not a store.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/services/store.h"
#include "platform/bindings/sqlite/sqlite_store.h"

namespace bd {
namespace {

namespace fs = std::filesystem;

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
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0 &&
          e.path().filename().string().find("-wal") == std::string::npos &&
          e.path().filename().string().find("-shm") == std::string::npos)
        out.push_back(e.path());
    return out;
  }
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
    store->setInt("CoinBarUp", INT_MAX);
    store->setInt("Stage", INT_MIN);
    store->setInt("Level", 8);  // overwrite
  }
  auto reopened = openFileStore(file);
  EXPECT_EQ(reopened->getInt("Level"), 8);
  EXPECT_EQ(reopened->getInt("level"), -3);
  EXPECT_EQ(reopened->getInt("CoinBarUp"), INT_MAX);
  EXPECT_EQ(reopened->getInt("Stage"), INT_MIN);
  EXPECT_TRUE(reopened->hasKey("Stage"));
  EXPECT_EQ(reopened->all().size(), 4u);
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(StoreTest, EveryWriteIsVisibleAtOnceToAnotherReader) {
  auto writer = openFileStore(file);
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
           auto s = openFileStore(f);
           for (int i = 0; i < 50; ++i) s->setInt("key" + std::to_string(i), i);
         }
         // Keep the header, wreck the schema that follows it.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(100);
         io << std::string(3000, '\x5a');
       }},
      {"folder in its place", [](const std::string& f) { fs::create_directories(fs::path(f) / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(file);
    const bool wasFile = fs::is_regular_file(file);
    const std::string original = wasFile ? read(file) : std::string();

    LogCapture log;
    auto store = openFileStore(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("key1"), 0) << "starts empty";
    store->setInt("Level", 2);

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << "kept, never deleted";
    if (wasFile) {
      EXPECT_EQ(read(aside[0]), original);
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(file), std::string::npos);
    EXPECT_NE(log.lines()[0].find(aside[0].string()), std::string::npos);
    store.reset();
    EXPECT_EQ(openFileStore(file)->getInt("Level"), 2) << "the fresh store is a real file";
  }
}

TEST(MemoryStore, BehavesLikeTheFileStore) {
  auto store = makeMemoryStore();
  EXPECT_EQ(store->getInt("Sound"), 0);
  store->setInt("Sound", 1);
  store->setInt("sound", 5);
  EXPECT_EQ(store->getInt("Sound"), 1);
  EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"Sound", 1}, {"sound", 5}}));
}

}  // namespace
}  // namespace bd
