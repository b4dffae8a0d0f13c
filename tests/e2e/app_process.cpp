/*
 * Launches the game binary for the e2e tests and gathers its results. runHeadless and runWindowed
 * both go through runGame, which builds the command line, has runProcess spawn the child and wait
 * for it, then reads back the output and trace files. All of them work in the scratch folder that
 * SetUp makes, so no run may start before it. runs_ numbers the files, which keeps several
 * launches within one test apart.
 */
#include "app_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace e2e {

namespace {
// Sets NAME=value in env; a value already there stays unless replace.
void setVariable(std::vector<std::string>& env, const std::string& assignment, bool replace) {
  // The name keeps its '=', so "A=" matches "A=1" but not "AB=1".
  const std::string name = assignment.substr(0, assignment.find('=') + 1);
  auto it = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; });
  if (it == env.end())
    env.push_back(assignment);
  else if (replace)
    *it = assignment;
}

// Order matters: the two SDL defaults yield to inherited values, then extra overrides both. An
// inherited SDL_VIDEODRIVER=x11 stays unless extra names that variable.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  setVariable(env, "SDL_AUDIODRIVER=dummy", false);
  setVariable(env, "SDL_VIDEODRIVER=offscreen", false);
  for (const std::string& assignment : extra) setVariable(env, assignment, true);
  return env;
}
}  // namespace

int runProcess(const std::vector<std::string>& args, const std::filesystem::path& outputFile, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = environment(extraEnv);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must stay unchanged and alive until the spawn
  // returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(BD_APP_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must come after the open: stderr then shares stdout's file offset, and the two streams
  // interleave instead of overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, BD_APP_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so strerror gets that value and not errno.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << BD_APP_PATH << ": " << std::strerror(spawned);
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Follows the shell convention for a child killed by a signal: signal 11 gives 139, which is
  // distinct from the app's own small exit codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::filesystem::path sourceFile(const std::string& name) { return std::filesystem::path(BD_E2E_DIR) / name; }

void AppTest::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have '/' in their names, which would otherwise split the folder name into
  // nested paths.
  for (char& c : name)
    if (c == '/') c = '_';
  scratch_ = std::filesystem::temp_directory_path() / ("bd-e2e-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(scratch_);
  std::filesystem::create_directories(scratch_);
}

void AppTest::TearDown() {
  // A failed test leaves its traces and output on disk for inspection.
  if (!HasFailure()) std::filesystem::remove_all(scratch_);
}

std::vector<std::string> AppTest::fixtureContent() { return {"--content", sourceFile("content").string()}; }

AppResult AppTest::runHeadless(const std::string& scenario, std::vector<std::string> extraArgs) {
  return runGame({"--headless"}, scenario, extraArgs, {});
}

AppResult AppTest::runWindowed(const std::string& scenario, std::vector<std::string> extraArgs) {
  // Mesa's software GL driver keeps a few blocks of its worker threads past shutdown, with stacks
  // that cannot be unwound: a sanitizer build checks the windowed app for memory errors, not leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return runGame({}, scenario, extraArgs, {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0"});
}

AppResult AppTest::runGame(std::vector<std::string> args, const std::string& scenario, const std::vector<std::string>& extraArgs,
                           const std::vector<std::string>& extraEnv) {
  const std::string run = std::to_string(++runs_);
  const std::filesystem::path trace = scratch("trace" + run + ".jsonl");
  const std::filesystem::path output = scratch("output" + run + ".txt");
  args.push_back("--trace");
  args.push_back(trace.string());
  if (!scenario.empty()) {
    args.push_back("--scenario");
    args.push_back(sourceFile("scenarios/" + scenario).string());
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());

  AppResult r;
  r.exitCode = runProcess(args, output, extraEnv);
  std::ifstream out(output);
  std::stringstream text;
  text << out.rdbuf();
  r.output = text.str();
  // After a non-zero exit the trace stays default-constructed, so check exitCode before drawing
  // conclusions from missing lines.
  if (r.exitCode == 0) r.trace = TraceFile::read(trace);
  return r;
}

}  // namespace e2e
