// content-check: every file of every root is loaded and every error is reported at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <cstdio>

#include "content_fixture.h"
#include "platform/content/src/content_check.h"
#include "test_components.h"

namespace bd::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Drives the content check in three ways: by calling checkContent on a temporary root, by making
// the same call in a forked child without root's rights, and by running the built executable on
// fixture folders. The in-process tests write small JSON files, build resources over them and
// search the reported strings for fragments. The child has its own memory, so its errors come back
// through a pipe. The tool tests judge the exit status and the text on standard error.
TEST(ContentCheck, ReportsEveryBrokenFileAndPassesSoundOnes) {
  TempContent content;
  content.write("Scenes.json", R"({"scenes": ["Scenes/Game"]})");
  content.write("Scenes/Game.json", R"({"template": {"children": [{"template": "Prefabs/Coin"}]}})");
  content.write("Prefabs/Coin.json", R"({"template": {"components": [{"type": "LoaderProbe", "icon": "Sprites/Coin"}]}})");
  content.write("Sprites/Coin.json", R"({"sprite": {"shape": "circle", "size": [16, 16]}})");
  content.write("Animators/Fig.json", R"({"animator": {"states": [{"name": "Idle", "clip": "Idle"}], "initial": "Idle"}})");
  {
    // The inner scope ends this loader before the files change, so the second check starts with a
    // newly made one.
    auto resources = content.resources();
    const ContentReport report = checkContent(*resources);
    EXPECT_TRUE(report.sound()) << ::testing::PrintToString(report.errors);
    // The scene table counts as a file too: table, scene, prefab, sprite and animator make five.
    EXPECT_EQ(report.filesChecked, 5);
  }
  content.write("Levels/A.json", "{\"template\": {\"components\": [{\"type\": \"Nope\"}]}}");
  // LoaderProbe passed in the first check, so this error has to come from the field's value, an
  // array, and not from the type.
  content.write("Levels/B.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"speed\": [1]}]}}");
  content.write("Notes/Todo.json", R"({"todo": "finish level 3"})");
  // Replaces the sprite that passed above. Scenes/Game nests Prefabs/Coin, whose icon is this
  // sprite, so one bad shape must show both at its own file and at the scene.
  content.write("Sprites/Coin.json", R"({"sprite": {"shape": "star"}})");
  auto resources = content.resources();
  const ContentReport report = checkContent(*resources);
  auto anyError = [&](const std::string& fragment) {
    return std::any_of(report.errors.begin(), report.errors.end(), [&](const std::string& e) { return e.find(fragment) != std::string::npos; });
  };
  EXPECT_TRUE(anyError("A.json:1: unknown component type \"Nope\""));
  EXPECT_TRUE(anyError("B.json:1: field \"speed\""));
  EXPECT_TRUE(anyError("Todo.json:1: unknown kind of content \"todo\""));
  EXPECT_TRUE(anyError("Coin.json:1: sprite key \"shape\""));
  EXPECT_TRUE(anyError("scene 0 \"Scenes/Game\""));  // through the prefab that shows the sprite
}

TEST(ContentCheck, ASceneTableNamingMissingScenesIsAnError) {
  TempContent content;
  content.write("Scenes.json", R"({"scenes": ["Scenes/Consent", "Scenes/Game"]})");
  content.write("Scenes/Consent.json", R"({"template": {}})");
  auto resources = content.resources();
  const ContentReport report = checkContent(*resources);
  // Stops the test on any other count, since the next line indexes the first error. The scene that
  // exists must add none.
  ASSERT_EQ(report.errors.size(), 1u) << ::testing::PrintToString(report.errors);
  EXPECT_THAT(report.errors[0], HasSubstr("scene 1 \"Scenes/Game\": no file Scenes/Game.json"));
}

// Runs check in a child process that cannot read what its owner locked away (as root, the child
// drops to an ordinary user first); returns the errors it reported, one a line.
std::vector<std::string> errorsSeenUnprivileged(ContentResources& resources) {
  // fds[0] is read by the parent and fds[1] written by the child. The parent must close its copy
  // of the write end, or its read loop would never see the end of the text.
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Root would read a locked folder regardless of its permission bits. The group is changed
    // first, because after setuid the process may no longer do it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string out;
    for (const std::string& e : checkContent(resources).errors) out += e + "\n";
    // A short write becomes exit status 4. Leaving by _exit keeps the child from returning into
    // the test or flushing stream buffers copied from the parent.
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // The pipe is drained before the child is waited for: a child blocked on a full pipe would never
  // exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal fails here too, as do statuses 3 (rights not dropped) and 4 (text not fully
  // written).
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checking child failed";
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ContentCheck, AnEntryThatCannotBeLookedAtAndAFolderThatCannotBeReadAreReportedAndTheCheckGoesOn) {
  TempContent content;
  content.write("Levels/Good.json", R"({"template": {}})");
  content.write("Locked/Hidden.json", R"({"template": {"components": [{"type": "Nope"}]}})");
  content.write("Zed/Bad.json", R"({"template": {"components": [{"type": "Nope"}]}})");
  std::filesystem::create_symlink("Loop.json", content.root() / "Levels" / "Loop.json");  // points at itself
  // Locked only once Hidden.json is inside, as an ordinary owner could no longer create it
  // afterwards.
  std::filesystem::permissions(content.root() / "Locked", std::filesystem::perms::none);
  // mkdtemp gives the directory to its owner alone, so a child that changed user could not even
  // enter it.
  std::filesystem::permissions(content.root(), std::filesystem::perms::all);  // the child may walk the root
  auto resources = content.resources();
  const std::vector<std::string> errors = errorsSeenUnprivileged(*resources);
  // Given back before the expectations, so that TempContent can empty and remove the folder at the
  // end.
  std::filesystem::permissions(content.root() / "Locked", std::filesystem::perms::owner_all);
  auto anyError = [&](const std::string& fragment) {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(fragment) != std::string::npos; });
  };
  EXPECT_TRUE(anyError("Levels/Loop.json: cannot be looked at")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(anyError("Locked: the folder cannot be read")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(anyError("Bad.json:1: unknown component type \"Nope\"")) << "the check went on: " << ::testing::PrintToString(errors);
}

// The executable the build runs on the game's content, with a fixture folder of tests/content/fixtures
// first: its exit status and what it wrote on standard error.
std::pair<int, std::string> runContentCheck(const std::string& fixture) {
  // The order of the redirections matters: standard error is first pointed at the pipe, then
  // standard output alone goes to /dev/null. The other way round, both would be lost.
  const std::string command = std::string("\"") + BD_BINARY_DIR + "/tools/content-check/content-check\" --content \"" + BD_SOURCE_DIR +
                              "/tests/content/fixtures/" + fixture + "\" 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot start content-check"};
  std::string errors;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) errors.append(buffer, n);
  const int status = pclose(pipe);
  // An exit status lies in 0 to 255, so -1 cannot be mistaken for one.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

TEST(ContentCheckTool, RejectsEveryContentBombNamingFileAndField) {
  const auto [status, errors] = runContentCheck("bombs");
  EXPECT_EQ(status, 1) << errors;
  EXPECT_THAT(errors, HasSubstr("Prefabs/HugeCollider.json:4: field \"size\" of BoxCollider: a box collider of size [20000, 20000, 20000]"));
  EXPECT_THAT(errors, HasSubstr("Prefabs/SelfBurst.json:4: field \"piece\" of Burst: spawns template \"Prefabs/SelfBurst\" again"));
  // 1e+308 still fits a double, so the number itself can be read and the refusal is the field's.
  EXPECT_THAT(errors, HasSubstr("Prefabs/FastBurst.json:4: field \"speedMax\" of Burst: number 1e+308 is out of range"));
  EXPECT_THAT(errors, HasSubstr("Animators/Overflow.json:3: bad JSON"));
  EXPECT_THAT(errors, HasSubstr("Sprites/Huge.png: a picture of 20000 x 20000 pixels is larger than 4096 x 4096"));
}

// The executable the build runs on the game's content, on a root of broken files.
TEST(ContentCheckTool, ExitsOneAndListsEveryErrorOnStandardError) {
  const auto [status, errors] = runContentCheck("broken");
  EXPECT_EQ(status, 1) << errors;
  // These fixtures span several lines, so the fragments also pin the line number, which the
  // one-line JSON written above cannot do.
  EXPECT_THAT(errors, HasSubstr("Levels/BadJson.json:5: bad JSON"));
  EXPECT_THAT(errors, HasSubstr("Levels/BadField.json:5: field \"shape\" of MeshRenderer: \"Cube\" is not one of Box"));
  EXPECT_THAT(errors, HasSubstr("Prefabs/Loop.json:3: nested template \"Prefabs/Loop\""));
  EXPECT_THAT(errors, HasSubstr("Materials/BadShader.json:1: material key \"shader\""));
  EXPECT_THAT(errors, HasSubstr("scene 0 \"Scenes/NotWrittenYet\""));
}

}  // namespace
}  // namespace bd::testing
