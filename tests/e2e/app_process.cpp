#include "app_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {

int runProcess(const std::vector<std::string>& args, const std::filesystem::path& outputFile) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(BD_APP_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, BD_APP_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << BD_APP_PATH << ": " << std::strerror(spawned);
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::filesystem::path sourceFile(const std::string& name) { return std::filesystem::path(BD_E2E_DIR) / name; }

void AppTest::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  scratch_ = std::filesystem::temp_directory_path() / ("bd-e2e-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(scratch_);
  std::filesystem::create_directories(scratch_);
}

void AppTest::TearDown() {
  if (!HasFailure()) std::filesystem::remove_all(scratch_);
}

std::vector<std::string> AppTest::fixtureContent() { return {"--content", sourceFile("content").string()}; }

AppResult AppTest::runHeadless(const std::string& scenario, std::vector<std::string> extraArgs) {
  const std::string run = std::to_string(++runs_);
  const std::filesystem::path trace = scratch("trace" + run + ".jsonl");
  const std::filesystem::path output = scratch("output" + run + ".txt");
  std::vector<std::string> args{"--headless", "--trace", trace.string()};
  if (!scenario.empty()) {
    args.push_back("--scenario");
    args.push_back(sourceFile("scenarios/" + scenario).string());
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());

  AppResult r;
  r.exitCode = runProcess(args, output);
  std::ifstream out(output);
  std::stringstream text;
  text << out.rdbuf();
  r.output = text.str();
  if (r.exitCode == 0) r.trace = TraceFile::read(trace);
  return r;
}

}  // namespace e2e
