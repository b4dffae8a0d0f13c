// content-check: every file of every root is loaded and every error is reported at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "content_fixture.h"
#include "platform/content/src/content_check.h"
#include "test_components.h"

namespace bd::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST(ContentCheck, ReportsEveryBrokenFileAndPassesSoundOnes) {
  TempContent content;
  content.write("Scenes.json", R"({"scenes": ["Scenes/Game"]})");
  content.write("Scenes/Game.json", R"({"template": {"children": [{"template": "Prefabs/Coin"}]}})");
  content.write("Prefabs/Coin.json", R"({"template": {"components": [{"type": "LoaderProbe", "icon": "Sprites/Coin"}]}})");
  content.write("Sprites/Coin.json", R"({"sprite": {"shape": "circle", "size": [16, 16]}})");
  content.write("Animators/Fig.json", R"({"animator": {"states": [{"name": "Idle", "clip": "Idle"}], "initial": "Idle"}})");
  {
    auto resources = content.resources();
    const ContentReport report = checkContent(*resources);
    EXPECT_TRUE(report.sound()) << ::testing::PrintToString(report.errors);
    EXPECT_EQ(report.filesChecked, 5);
  }
  content.write("Levels/A.json", "{\"template\": {\"components\": [{\"type\": \"Nope\"}]}}");
  content.write("Levels/B.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"speed\": [1]}]}}");
  content.write("Notes/Todo.json", R"({"todo": "finish level 3"})");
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
  ASSERT_EQ(report.errors.size(), 1u) << ::testing::PrintToString(report.errors);
  EXPECT_THAT(report.errors[0], HasSubstr("scene 1 \"Scenes/Game\": no file Scenes/Game.json"));
}

// The executable the build runs on the game's content, on a root of broken files.
TEST(ContentCheckTool, ExitsOneAndListsEveryErrorOnStandardError) {
  const std::string command = std::string("\"") + BD_BINARY_DIR + "/tools/content-check/content-check\" --content \"" + BD_SOURCE_DIR +
                              "/tests/content/fixtures/broken\" 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string errors;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) errors.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
  EXPECT_THAT(errors, HasSubstr("Levels/BadJson.json:5: bad JSON"));
  EXPECT_THAT(errors, HasSubstr("Levels/BadField.json:5: field \"shape\" of MeshRenderer: \"Cube\" is not one of Box"));
  EXPECT_THAT(errors, HasSubstr("Prefabs/Loop.json:3: nested template \"Prefabs/Loop\""));
  EXPECT_THAT(errors, HasSubstr("Materials/BadShader.json:1: material key \"shader\""));
  EXPECT_THAT(errors, HasSubstr("scene 0 \"Scenes/NotWrittenYet\""));
}

}  // namespace
}  // namespace bd::testing
