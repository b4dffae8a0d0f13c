// The UI's cost per frame on a screen like the game's: building the draw list, and the touch
// module's layout and hit test while a finger is down.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/src/ui_input.h"

namespace {

using namespace bd;

// A busy screen: panels with stretched backgrounds, coin images, gauges, texts and buttons.
struct GameScreen {
  Engine engine;
  UiInput& ui = engine.addModule<UiInput>();
  explicit GameScreen(int levelObjects) {
    // The level around the UI: objects with components of their own that the UI passes over.
    for (int i = 0; i < levelObjects; ++i) engine.scene().createObject("Bar").addComponent<MeshRenderer>();
    GameObject& canvas = engine.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    for (int panel = 0; panel < 5; ++panel) {
      GameObject& p = element("Panel" + std::to_string(panel), {0, 0}, {0, 0}, &canvas);
      UiRect& r = *p.getComponent<UiRect>();
      r.anchorMin = Vec3(0, 0, 0);
      r.anchorMax = Vec3(1, 1, 0);
      p.addComponent<Image>().color.a = 0.4f;
      for (int i = 0; i < 8; ++i) {
        Image& coin = element("Coin", {-400.0f + 100 * i, 600.0f - 200 * panel}, {80, 80}, &p).addComponent<Image>();
        coin.fillMethod = i % 2 ? Image::FillMethod::Radial360 : Image::FillMethod::Horizontal;
        coin.fillAmount = 0.1f * i;
      }
      Text& t = element("Score", {0, 500.0f - 200 * panel}, {600, 120}, &p).addComponent<Text>();
      t.text = "$" + std::to_string(1234 * panel) + "  x20";
      t.fontSize = panel % 2 ? 96.0f : 48.0f;
      for (int b = 0; b < 2; ++b) {
        GameObject& button = element("Button", {-200.0f + 400 * b, -700}, {300, 120}, &p);
        button.addComponent<Image>();
        button.addComponent<Button>();
      }
    }
  }
  GameObject& element(const std::string& name, Vec2 position, Vec2 size, GameObject* parent) {
    GameObject& o = engine.scene().createObject(name, &parent->transform());
    o.transform().setLocalPosition(Vec3(position, 0));
    o.addComponent<UiRect>().size = Vec3(size, 0);
    return o;
  }
};

// The argument is the number of level objects in the scene besides the UI.
void BM_BuildUiDrawList(benchmark::State& state) {
  GameScreen screen(static_cast<int>(state.range(0)));
  UiDrawList list;
  for (auto _ : state) {
    buildUiDrawList(screen.engine.scene(), Vec2(1080, 2400), list);
    benchmark::DoNotOptimize(list.quads.data());
  }
  state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_BuildUiDrawList)->Arg(0)->Arg(2000);

void BM_UiTouchWhileHeld(benchmark::State& state) {
  GameScreen screen(static_cast<int>(state.range(0)));
  Engine& engine = screen.engine;
  engine.input().feedDown(Vec2(540, 1700));
  engine.input().dispatch();
  for (auto _ : state) {
    screen.ui.frameUpdate(engine);
    benchmark::DoNotOptimize(screen.ui.pressedButton());
  }
}
BENCHMARK(BM_UiTouchWhileHeld)->Arg(0)->Arg(2000);

}  // namespace
