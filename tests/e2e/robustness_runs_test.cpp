// What the command line names and cannot be used ends the run at once with exit 2 and a message
// naming it: store paths that are not files, a store another game holds, a trace that cannot be
// written, a scenario that is a device or holds numbers past any run, and run lengths past any run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app_process.h"

namespace e2e {
namespace {

class RefusedRun : public AppTest {
 protected:
  // A short headless run with exactly these arguments: its exit code and output.
  std::pair<int, std::string> run(std::vector<std::string> args) {
    args.insert(args.begin(), "--headless");
    const std::filesystem::path output = scratch("output.txt");
    const int code = runProcess(args, output);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return {code, text.str()};
  }
};

TEST_F(RefusedRun, WhatTheCommandLineNamesAndCannotBeUsedIsAUsageError) {
  std::filesystem::create_directories(scratch("folder") / "inside");
  std::ofstream(scratch("folder") / "inside" / "keep.txt") << "keep";
  ASSERT_EQ(::mkfifo(scratch("pipe").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string scenarios = sourceFile("scenarios").string();
  const Case cases[] = {
      {{"--store", scratch("folder").string()}, "'" + scratch("folder").string() + "' is a folder"},
      {{"--store", scratch("pipe").string()}, "'" + scratch("pipe").string() + "' is a pipe"},
      {{"--store", "/dev/null"}, "'/dev/null' is a device"},
      {{"--trace", "/dev/full", "--seconds", "0.5"}, "cannot write the trace file '/dev/full'"},
      {{"--scenario", "/dev/urandom"}, "'/dev/urandom' is not a regular file or a pipe"},
      {{"--scenario", scenarios + "/bad_number_overflow.jsonl"}, "bad_number_overflow.jsonl:2: not valid JSON"},
      {{"--scenario", scenarios + "/bad_at_past_any_run.jsonl"}, "bad_at_past_any_run.jsonl:1: \"at\" must be within 1e+06"},
      {{"--scenario", scenarios + "/bad_point_past_a_float.jsonl"}, "bad_point_past_a_float.jsonl:1: \"y\" must be within"},
      {{"--seconds", "nan"}, "--seconds: 'nan'"},
      {{"--seconds", "1e300"}, "--seconds: '1e300'"},
      {{"--seconds", "inf"}, "--seconds: 'inf'"},
      {{"--seconds", "-1"}, "--seconds: '-1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto [code, output] = run(c.args);
    EXPECT_EQ(code, 2) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
  std::ifstream kept(scratch("folder") / "inside" / "keep.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep") << "the folder is left as it was";
  EXPECT_TRUE(std::filesystem::is_fifo(scratch("pipe")));
  for (const auto& e : std::filesystem::directory_iterator(scratch("")))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

TEST_F(RefusedRun, ASecondGameOnTheSameStoreIsRefusedAndAnotherStoreIsNot) {
  const std::string store = scratch("prefs.db").string();
  const int held = ::open((store + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "this test plays the first game";
  const auto [refused, says] = run({"--store", store, "--seconds", "0.2"});
  EXPECT_EQ(refused, 2);
  EXPECT_NE(says.find("'" + store + "' is in use by another game"), std::string::npos) << says;
  const auto [other, _] = run({"--store", scratch("other.db").string(), "--seconds", "0.2"});
  EXPECT_EQ(other, 0);
  ::close(held);
  const auto [afterwards, output] = run({"--store", store, "--seconds", "0.2"});
  EXPECT_EQ(afterwards, 0) << output;
}

}  // namespace
}  // namespace e2e
