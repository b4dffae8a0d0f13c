#pragma once
// The audio backend over SDL2_mixer: every clip is decoded once into memory and played on a
// mixer channel; a source owns the channel of its main clip and those of its one-shots. When no
// audio device opens, one log line says so and every call stays silent.
#include <cstddef>
#include <memory>

#include "platform/audio/audio.h"

namespace bd {

class MixerAudio : public AudioBackend {
 public:
  MixerAudio();
  ~MixerAudio() override;
  // Whether an audio device is open (false: the game runs silent).
  bool deviceOpen() const;

  SourceId addSource(const std::string& name) override;
  void removeSource(SourceId id) override;
  // Queues the clip to be decoded in a later frame, one clip a frame.
  void prepare(const AudioClip& clip) override;
  // Prepared clips not decoded yet.
  size_t clipsWaiting() const;
  void frameUpdate(Engine& engine) override;
  void play(SourceId id, const AudioClip& clip, bool loop, float volume) override;
  void playOneShot(SourceId id, const AudioClip& clip, float volume) override;
  void stop(SourceId id) override;
  void setVolume(SourceId id, float volume) override;
  bool isPlaying(SourceId id) const override;
  void pauseAll() override;
  void resumeAll() override;
  bool paused() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bd
