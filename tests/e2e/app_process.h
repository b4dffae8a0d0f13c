#pragma once
// Starts the built game as a child process (no shell) and collects what it leaves behind: the
// exit code, what it printed and its trace. Each test gets a scratch folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "trace_file.h"

namespace e2e {

struct AppResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
  TraceFile trace;
};

// The app with these arguments and the test's environment, where silent audio and an off-screen
// window are the defaults and extraEnv ("NAME=value") replaces what it names; its output goes to
// outputFile.
int runProcess(const std::vector<std::string>& args, const std::filesystem::path& outputFile,
               const std::vector<std::string>& extraEnv = {});

// tests/e2e/<name> in the source tree.
std::filesystem::path sourceFile(const std::string& name);

class AppTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A headless run of scenarios/<scenario> (none when empty), traced to a file of the scratch
  // folder, with the extra arguments.
  AppResult runHeadless(const std::string& scenario, std::vector<std::string> extraArgs = {});
  // The same in a window (the offscreen video driver gives one with no display).
  AppResult runWindowed(const std::string& scenario, std::vector<std::string> extraArgs = {});
  // The arguments that put the fixture content (tests/e2e/content) first.
  static std::vector<std::string> fixtureContent();
  std::filesystem::path scratch(const std::string& name) const { return scratch_ / name; }

 private:
  AppResult runGame(std::vector<std::string> args, const std::string& scenario, const std::vector<std::string>& extraArgs,
                    const std::vector<std::string>& extraEnv);
  std::filesystem::path scratch_;
  int runs_ = 0;
};

}  // namespace e2e
