// The remembering cast answers as dynamic_cast does, before and after it has learnt which types
// fail, however many types share its memory.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/cast.h"

namespace bd {
namespace {

struct Thing {
  virtual ~Thing() = default;
};
struct Shiny {
  virtual ~Shiny() = default;
  int gleam = 7;
};
struct Bar : Thing {};
struct GoldBar : Bar, Shiny {};  // a Shiny through its second base: the pointer moves
struct Rock : Thing {};
template <int N>
struct Pebble : Thing {};

template <int... N>
void addPebbles(std::vector<std::unique_ptr<Thing>>& out, std::integer_sequence<int, N...>) {
  (out.push_back(std::make_unique<Pebble<N>>()), ...);
}

TEST(CastOrNull, AnswersAsDynamicCastOnceItHasLearntEveryFailure) {
  std::vector<std::unique_ptr<Thing>> things;
  things.push_back(std::make_unique<Rock>());
  things.push_back(std::make_unique<Bar>());
  things.push_back(std::make_unique<GoldBar>());
  addPebbles(things, std::make_integer_sequence<int, 150>());  // more failing types than it keeps
  things.push_back(std::make_unique<GoldBar>());
  for (int pass = 0; pass < 3; ++pass)
    for (const auto& t : things) {
      EXPECT_EQ(castOrNull<Bar>(*t), dynamic_cast<Bar*>(t.get())) << "pass " << pass;
      EXPECT_EQ(castOrNull<Shiny>(*t), dynamic_cast<Shiny*>(t.get())) << "pass " << pass;
      EXPECT_EQ(castOrNull<Thing>(*t), t.get());
    }
  Shiny* shiny = castOrNull<Shiny>(*things[2]);
  ASSERT_NE(shiny, nullptr);
  EXPECT_EQ(shiny->gleam, 7);
  EXPECT_NE(static_cast<void*>(shiny), static_cast<void*>(things[2].get()));
}

}  // namespace
}  // namespace bd
