// Cost of the sound requests the game makes every few frames: a one-shot through an AudioSource
// on the headless backend, with the trace off and on.
#include <benchmark/benchmark.h>

#include "platform/audio/audio.h"
#include "platform/bindings/headless/audio_recorder.h"

namespace {

void oneShots(benchmark::State& state, bool traced) {
  bd::Engine engine;
  engine.addModule<bd::HeadlessAudio>();
  if (traced) engine.trace().setSink([](const bd::TraceEvent& e) { benchmark::DoNotOptimize(e.fields.size()); });
  auto& source = engine.scene().createObject("Speaker").addComponent<bd::AudioSource>();
  auto clip = std::make_shared<bd::AudioClip>();
  clip->name = "Coinsnd";
  clip->file = std::string(BD_CLIPS_DIR) + "/Coinsnd.wav";
  int n = 0;
  for (auto _ : state) {
    source.playOneShot(clip);
    if (++n % 64 == 0) source.stop();  // keep the voice list the size a busy level reaches
  }
}

void BM_OneShotUntraced(benchmark::State& state) { oneShots(state, false); }
void BM_OneShotTraced(benchmark::State& state) { oneShots(state, true); }
BENCHMARK(BM_OneShotUntraced);
BENCHMARK(BM_OneShotTraced);

}  // namespace
