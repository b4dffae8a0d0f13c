// SDL2_mixer backend: chunks cached by file, channels owned by sources.
#include "platform/bindings/mixer/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/log.h"

namespace bd {
namespace {
constexpr int kClipRate = 22050;  // the rate the clip synthesiser writes
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 256;

int mixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

struct MixerAudio::Impl {
  struct Source {
    std::string name;
    int mainChannel = -1;
    std::vector<int> oneShots;
  };
  bool open = false;
  bool paused = false;
  std::map<std::string, Mix_Chunk*> chunks;  // by file; null when it failed to load
  // Prepared clips still to decode: one a frame, since decoding all the music at once held the
  // first frames for tens of milliseconds.
  std::vector<AudioClip> waiting;
  size_t nextWaiting = 0;
  std::map<SourceId, Source> sources;
  std::vector<SourceId> owner;  // by channel; 0 for none
  SourceId nextId = 1;

  bool owns(SourceId id, int channel) const {
    return channel >= 0 && channel < static_cast<int>(owner.size()) && owner[channel] == id;
  }

  Mix_Chunk* chunk(const AudioClip& clip) {
    auto it = chunks.find(clip.file);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* c = clip.file.empty() ? nullptr : Mix_LoadWAV(clip.file.c_str());
    if (!c)
      logLine("audio: cannot load clip '" + clip.name + "' from '" + clip.file + "': " +
              (clip.file.empty() ? std::string("the clip has no file") : std::string(Mix_GetError())));
    chunks[clip.file] = c;
    return c;
  }

  // Starts the chunk on a free channel, adding channels when all are busy; -1 when none.
  int start(SourceId id, Mix_Chunk* c, bool loop, float volume) {
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    while (ch < 0 && static_cast<int>(owner.size()) < kMaxChannels) {
      owner.resize(std::min<size_t>(owner.size() * 2, kMaxChannels), 0);
      Mix_AllocateChannels(static_cast<int>(owner.size()));
      ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0) {
      logLine(std::string("audio: no free mixer channel: ") + Mix_GetError());
      return -1;
    }
    if (ch >= static_cast<int>(owner.size())) owner.resize(ch + 1, 0);
    owner[ch] = id;
    Mix_Volume(ch, mixVolume(volume));
    if (paused) Mix_Pause(ch);
    return ch;
  }

  void halt(SourceId id, Source& s) {
    if (owns(id, s.mainChannel)) {
      Mix_HaltChannel(s.mainChannel);
      owner[s.mainChannel] = 0;
    }
    for (int ch : s.oneShots)
      if (owns(id, ch)) {
        Mix_HaltChannel(ch);
        owner[ch] = 0;
      }
    s.mainChannel = -1;
    s.oneShots.clear();
  }
};

MixerAudio::MixerAudio() : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logLine(std::string("audio: no audio device (") + SDL_GetError() + "); the game runs silent");
    return;
  }
  // Opened at the rate the clips are made at, so that loading a clip copies its samples instead
  // of resampling them (an 18 s music clip took 30 ms to load at 44.1 kHz); the device converts
  // as it plays. 512 frames keep the latency of 1024 at 44.1 kHz.
  if (Mix_OpenAudio(kClipRate, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
    logLine(std::string("audio: no audio device (") + Mix_GetError() + "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  impl_->open = true;
  impl_->owner.assign(kStartChannels, 0);
  Mix_AllocateChannels(kStartChannels);
}

MixerAudio::~MixerAudio() {
  if (!impl_->open) return;
  Mix_HaltChannel(-1);
  for (auto& [file, c] : impl_->chunks)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::deviceOpen() const { return impl_->open; }

AudioBackend::SourceId MixerAudio::addSource(const std::string& name) {
  const SourceId id = impl_->nextId++;
  Impl::Source& s = impl_->sources[id];
  s.name = name;
  s.oneShots.reserve(16);  // one-shots overlapping on one source, without growing in play
  return id;
}

void MixerAudio::prepare(const AudioClip& clip) {
  if (impl_->open && !impl_->chunks.count(clip.file)) impl_->waiting.push_back(clip);
}

size_t MixerAudio::clipsWaiting() const { return impl_->waiting.size() - impl_->nextWaiting; }

// A clip played before its turn was decoded by that play; its turn then finds it in the cache.
void MixerAudio::frameUpdate(Engine&) {
  if (impl_->nextWaiting == impl_->waiting.size()) return;
  impl_->chunk(impl_->waiting[impl_->nextWaiting++]);
  if (impl_->nextWaiting == impl_->waiting.size()) {
    impl_->waiting = {};
    impl_->nextWaiting = 0;
  }
}

void MixerAudio::removeSource(SourceId id) {
  stop(id);
  impl_->sources.erase(id);
}

void MixerAudio::play(SourceId id, const AudioClip& clip, bool loop, float volume) {
  auto it = impl_->sources.find(id);
  if (!impl_->open || it == impl_->sources.end()) return;
  Impl::Source& s = it->second;
  if (impl_->owns(id, s.mainChannel)) {
    Mix_HaltChannel(s.mainChannel);
    impl_->owner[s.mainChannel] = 0;
  }
  s.mainChannel = -1;
  if (Mix_Chunk* c = impl_->chunk(clip)) s.mainChannel = impl_->start(id, c, loop, volume);
}

void MixerAudio::playOneShot(SourceId id, const AudioClip& clip, float volume) {
  auto it = impl_->sources.find(id);
  if (!impl_->open || it == impl_->sources.end()) return;
  Impl::Source& s = it->second;
  // Forget one-shots that finished and whose channels went to other sounds.
  s.oneShots.erase(std::remove_if(s.oneShots.begin(), s.oneShots.end(),
                                  [&](int ch) { return !impl_->owns(id, ch) || !Mix_Playing(ch); }),
                   s.oneShots.end());
  if (Mix_Chunk* c = impl_->chunk(clip)) {
    const int ch = impl_->start(id, c, false, volume);
    if (ch >= 0) s.oneShots.push_back(ch);
  }
}

void MixerAudio::stop(SourceId id) {
  auto it = impl_->sources.find(id);
  if (impl_->open && it != impl_->sources.end()) impl_->halt(id, it->second);
}

void MixerAudio::setVolume(SourceId id, float volume) {
  auto it = impl_->sources.find(id);
  if (impl_->open && it != impl_->sources.end() && impl_->owns(id, it->second.mainChannel))
    Mix_Volume(it->second.mainChannel, mixVolume(volume));
}

bool MixerAudio::isPlaying(SourceId id) const {
  auto it = impl_->sources.find(id);
  if (!impl_->open || it == impl_->sources.end()) return false;
  const int ch = it->second.mainChannel;
  return impl_->owns(id, ch) && Mix_Playing(ch) != 0;
}

void MixerAudio::pauseAll() {
  impl_->paused = true;
  if (impl_->open) Mix_Pause(-1);
}

void MixerAudio::resumeAll() {
  impl_->paused = false;
  if (impl_->open) Mix_Resume(-1);
}

bool MixerAudio::paused() const { return impl_->paused; }

}  // namespace bd
