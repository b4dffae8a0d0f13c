// The camera after a level build made in the middle of a finish: whatever the old level's camera
// moves were doing, the next level starts with the camera pose and field of view of a fresh start.
// Each case plays level 1 along a good line (the play_*.jsonl scenarios), builds the next level at
// its moment of the finish and dumps the camera once the new runner has taken it, and again later.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app_process.h"

namespace e2e {
namespace {

double timeOf(const Json& line) { return line["t"].get<double>(); }

enum class Anchor { FinishLine, Landing, FlyAround, Finale };

struct MomentCase {
  const char* name;
  const char* scenario;
  Anchor anchor;
  double after;  // seconds after the anchor
};

class CameraAfterABuild : public AppTest, public ::testing::WithParamInterface<MomentCase> {
 protected:
  AppResult play(const std::string& scenarioPath, double seconds) {
    AppResult r = runHeadless("", {"--scenario", scenarioPath, "--set", "accept=1", "--seed", "11", "--seconds", std::to_string(seconds)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  }
  // The scenario's steps before `until`, then a build of the next level and the camera dumps.
  std::string withBuildAt(const std::string& scenario, double until, double build) {
    const std::filesystem::path path = scratch("build_at.jsonl");
    std::ifstream in(sourceFile("scenarios/" + scenario));
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      if (Json::parse(line)["at"].get<double>() < until) out << line << "\n";
    }
    out << Json{{"at", 2.0}, {"do", "dump"}, {"object", "Main Camera"}}.dump() << "\n";
    out << Json{{"at", 2.0}, {"do", "dump"}, {"component", "Camera"}}.dump() << "\n";
    out << Json{{"at", build}, {"do", "call"}, {"component", "GameManager"}, {"op", "NextLevel"}}.dump() << "\n";
    for (double later : {1.0, 4.0}) {
      out << Json{{"at", build + later}, {"do", "dump"}, {"object", "Main Camera"}}.dump() << "\n";
      out << Json{{"at", build + later}, {"do", "dump"}, {"component", "Camera"}}.dump() << "\n";
    }
    return path.string();
  }
};

// The moment of the anchor on a run of the scenario as it stands.
double anchorTime(const TraceFile& t, Anchor anchor) {
  const int finish = t.find("destroy", {{"object", "FinishLine"}});
  if (finish < 0) return -1;
  switch (anchor) {
    case Anchor::FinishLine: return timeOf(t.lines()[static_cast<size_t>(finish)]);
    case Anchor::Landing: {
      const int jump = t.find("anim", {{"object", "Model"}, {"trigger", "JumpEnd"}}, finish);
      return jump < 0 ? -1 : timeOf(t.lines()[static_cast<size_t>(jump)]);
    }
    case Anchor::FlyAround: {
      const int clap = t.find("audio", {{"clip", "Clap"}}, finish);
      return clap < 0 ? -1 : timeOf(t.lines()[static_cast<size_t>(clap)]);
    }
    case Anchor::Finale:
      for (const char* music : {"X2Bg", "Disco_Bg", "Pool_Bg", "LoveBgX5"}) {
        const int at = t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}, {"clip", music}}, finish);
        if (at >= 0) return timeOf(t.lines()[static_cast<size_t>(at)]);
      }
      return -1;
  }
  return -1;
}

void expectSamePose(const Json& fresh, const Json& now, const char* what) {
  for (const char* key : {"localPosition", "localEuler"})
    for (int i = 0; i < 3; ++i) {
      double a = fresh[key][i].get<double>(), b = now[key][i].get<double>();
      if (std::string(key) == "localEuler") {
        a = std::fmod(a + 360.0, 360.0);
        b = std::fmod(b + 360.0, 360.0);
        const double d = std::fabs(a - b);
        EXPECT_LT(std::min(d, 360.0 - d), 0.05) << what << " " << key << "[" << i << "]: fresh " << a << ", now " << b;
      } else {
        EXPECT_NEAR(a, b, 1e-3) << what << " " << key << "[" << i << "]";
      }
    }
}

TEST_P(CameraAfterABuild, GivesTheCameraOfAFreshStart) {
  const MomentCase& c = GetParam();
  const AppResult base = play(sourceFile("scenarios/" + std::string(c.scenario)).string(), 55);
  const double anchor = anchorTime(base.trace, c.anchor);
  ASSERT_GT(anchor, 0) << "the run never reached the moment";
  const double build = anchor + c.after;

  const AppResult r = play(withBuildAt(c.scenario, build, build), build + 5.0);
  const TraceFile& t = r.trace;
  ASSERT_TRUE(t.has("instantiate", {{"template", "Levels/Level 2"}})) << "the next level was not built";
  const auto poses = t.all("dump", {{"object", "Main Camera"}});
  const auto cameras = t.all("dump", {{"component", "Camera"}});
  ASSERT_EQ(poses.size(), 3u);
  ASSERT_EQ(cameras.size(), 3u);
  EXPECT_NEAR(poses[0]["localPosition"][1].get<double>(), 7.0, 1e-3) << "the fresh start behind the runner";
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE("dump at " + std::to_string(timeOf(poses[i])) + " s, build at " + std::to_string(build) + " s");
    expectSamePose(poses[0], poses[i], c.name);
    EXPECT_NEAR(cameras[i]["fields"]["fieldOfView"].get<double>(), cameras[0]["fields"]["fieldOfView"].get<double>(), 1e-3);
  }
  EXPECT_FALSE(t.has("active", {{"object", "GameWinScreen"}, {"value", true}})) << "the old level's win came after the build";
}

INSTANTIATE_TEST_SUITE_P(Moments, CameraAfterABuild,
                         ::testing::Values(MomentCase{"RightAfterTheFinishLine", "play_ordinary_win.jsonl", Anchor::FinishLine, 0.25},
                                           MomentCase{"DuringTheWalkOff", "play_ordinary_win.jsonl", Anchor::Landing, 2.75},
                                           MomentCase{"DuringTheX20FlyAround", "play_top_landing.jsonl", Anchor::FlyAround, 2.5},
                                           MomentCase{"DuringAFinale", "play_top_landing.jsonl", Anchor::Finale, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
