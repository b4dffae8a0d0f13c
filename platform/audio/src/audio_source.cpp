// AudioSource: plays its clip and one-shots through the engine's audio backend.
#include "platform/audio/audio.h"

namespace bd {

BD_REGISTER(AudioSource)

void AudioSource::describe(Describer<AudioSource>& d) {
  d.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("volume", &AudioSource::volume)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .op("Play", &AudioSource::play)
      .op("Stop", &AudioSource::stop);
}

AudioSource::~AudioSource() = default;

// Looked up on each call instead of stored; callers test for null because there may be no backend.
AudioBackend* AudioSource::backend() const { return engine().module<AudioBackend>(); }

std::optional<AudioBackend::SourceId> AudioSource::sourceId() {
  AudioBackend* b = backend();
  if (!b) return std::nullopt;
  // Registration waits for the first play, one-shot or prepare. hasId_ is what says whether id_
  // means anything, not the value of id_.
  if (!hasId_) {
    id_ = b->addSource(gameObject().name());
    hasId_ = true;
  }
  return id_;
}

void AudioSource::record(const char* action, const AudioClip* c) const {
  Trace& trace = engine().trace();
  // Leaves before the record's values are built when tracing is off.
  if (!trace.enabled()) return;
  trace.record("audio", {{"source", gameObject().name()}, {"action", action}, {"clip", c ? TraceValue(c->name) : TraceValue(nullptr)}});
}

void AudioSource::prepare(const AudioClipPtr& willPlay) {
  // The id is asked for first, so the source is registered even when no clip is given.
  if (auto id = sourceId(); id && willPlay) backend()->prepare(*willPlay);
}

void AudioSource::play() {
  if (!isActiveAndEnabled() || !clip) return;
  // Recorded before the backend is looked up, so a run without one still leaves the same trace.
  record("play", clip.get());
  // Tells onUpdate that this volume has already been sent.
  appliedVolume_ = volume;
  if (auto id = sourceId()) backend()->play(*id, *clip, loop, volume);
}

void AudioSource::playOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!isActiveAndEnabled() || !oneShot) return;
  record("oneshot", oneShot.get());
  if (auto id = sourceId()) backend()->playOneShot(*id, *oneShot, volume * volumeScale);
}

void AudioSource::stop() {
  // A source without an id has never sounded through a backend, so nothing is stopped or recorded.
  if (!hasId_) return;
  record("stop", clip.get());
  if (AudioBackend* b = backend()) b->stop(id_);
}

bool AudioSource::isPlaying() const {
  AudioBackend* b = backend();
  return hasId_ && b && b->isPlaying(id_);
}

void AudioSource::onEnable() {
  record("enable", clip.get());
  // Runs after the record, so the trace shows "enable" before "play".
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  record("disable", clip.get());
  if (!hasId_) return;
  // Calls the backend directly and not stop(), which would add a "stop" record after "disable".
  if (AudioBackend* b = backend()) b->stop(id_);
}

void AudioSource::onUpdate() {
  // Exact comparison is fine here, as appliedVolume_ is a plain copy of volume; the backend hears
  // of a change once.
  if (!hasId_ || volume == appliedVolume_) return;
  appliedVolume_ = volume;
  if (AudioBackend* b = backend()) b->setVolume(id_, volume);
}

void AudioSource::onDestroy() {
  if (!hasId_) return;
  if (AudioBackend* b = backend()) b->removeSource(id_);
  // Makes later stop, update and isPlaying calls leave the removed id alone.
  hasId_ = false;
}

}  // namespace bd
