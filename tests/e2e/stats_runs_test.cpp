// --stats: a CSV row per frame, headless and in a window, with the start-up as row 0.
#include <fstream>
#include <sstream>

#include "app_process.h"

namespace e2e {
namespace {

struct StatsRow {
  long frame = 0;
  double t = 0, updateUs = 0, physicsUs = 0, renderUs = 0;
  long allocs = 0, drawCalls = 0;
};

struct StatsFile {
  std::string header;
  std::vector<StatsRow> rows;
};

StatsFile readStats(const std::filesystem::path& file) {
  StatsFile s;
  std::ifstream in(file);
  std::getline(in, s.header);
  for (std::string line; std::getline(in, line);) {
    std::istringstream cells(line);
    StatsRow r;
    char c1, c2, c3, c4, c5, c6;
    // A row is seven numbers with one separator character between neighbours. A single failed read
    // leaves the stream failed, so the check of cells below covers the whole row.
    cells >> r.frame >> c1 >> r.t >> c2 >> r.updateUs >> c3 >> r.physicsUs >> c4 >> r.renderUs >> c5 >> r.allocs >> c6 >> r.drawCalls;
    const std::string commas{c1, c2, c3, c4, c5, c6};
    EXPECT_TRUE(cells && commas == ",,,,,,") << "bad row: " << line;
    // A malformed row is kept as well, so the row count still equals the number of lines after the
    // header.
    s.rows.push_back(r);
  }
  return s;
}

class StatsRun : public AppTest {};

TEST_F(StatsRun, AHeadlessRunWritesTheStartUpAndOneRowPerFrame) {
  const std::filesystem::path file = scratch("stats.csv");
  // The lambda is called on the spot to put the stats options after the fixture content's own
  // arguments.
  const AppResult r = runHeadless("fixture_consent.jsonl", [&] {
    std::vector<std::string> args = fixtureContent();
    args.insert(args.end(), {"--network", "offline", "--stats", file.string()});
    return args;
  }());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const StatsFile s = readStats(file);
  EXPECT_EQ(s.header, "frame,t,update_us,physics_us,render_us,allocs,draw_calls");
  // The run lasts 1.55 s: 93 frames after the start-up row.
  ASSERT_EQ(s.rows.size(), 94u);
  EXPECT_EQ(s.rows[0].frame, 0);
  EXPECT_EQ(s.rows[0].t, 0.0);
  EXPECT_GT(s.rows[0].updateUs, s.rows[1].updateUs) << "the start-up takes in the first frame";
  for (size_t i = 1; i < s.rows.size(); ++i) {
    const StatsRow& row = s.rows[i];
    EXPECT_EQ(row.frame, static_cast<long>(i));
    // Time advances by a sixtieth of a second a frame: row 33 is 33 / 60 = 0.55 s. The tolerance
    // allows for rounding in the written text.
    EXPECT_NEAR(row.t, static_cast<double>(i) / 60, 1e-5);
    EXPECT_GE(row.updateUs, row.physicsUs);
    // Nothing is drawn without a window, so these two columns must be exact zeros.
    EXPECT_EQ(row.renderUs, 0.0);
    EXPECT_EQ(row.drawCalls, 0);
  }
#ifndef __SANITIZE_ADDRESS__
  // The game scene replaces the consent scene at 0.55 s: that frame builds it.
  EXPECT_GT(s.rows[33].allocs, 0);
  EXPECT_GT(s.rows[0].allocs, 0);
#endif
}

TEST_F(StatsRun, AWindowedRunCountsDrawingToo) {
  const std::filesystem::path file = scratch("stats.csv");
  // Half a second at 60 frames a second is 30 frames, so with the start-up row the file must hold
  // 31.
  const AppResult r = runWindowed("", {"--set", "accept=1", "--store", scratch("prefs.db").string(), "--seconds", "0.5",
                                       "--stats", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const StatsFile s = readStats(file);
  ASSERT_EQ(s.rows.size(), 31u);
  // Row 0 is the start-up, so the drawing checks begin at the first ordinary frame.
  for (size_t i = 1; i < s.rows.size(); ++i) {
    EXPECT_GT(s.rows[i].renderUs, 0.0);
    EXPECT_GT(s.rows[i].drawCalls, 0);
  }
}

TEST_F(StatsRun, AStatsFileThatCannotBeWrittenIsAUsageError) {
  const AppResult r = runHeadless("", {"--seconds", "0.1", "--stats", scratch("no/such/folder/stats.csv").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("cannot write the stats file"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace e2e
