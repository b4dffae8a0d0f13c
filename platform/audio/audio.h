#pragma once
// Audio clips, sources and the sound backend.
//
//   auto& src = obj.addComponent<AudioSource>();
//   src.clip = resources.loadClip("Clips/firstbackground");
//   src.loop = true;
//   src.play();                                          // from the start
//   src.playOneShot(resources.loadClip("Clips/Coinsnd")); // over whatever is sounding
//   src.setEnabled(false);                               // silences everything it plays
//   src.prepare(resources.loadClip("Clips/Coinsnd"));    // at a build, so no play reads a file
//
// The engine holds one AudioBackend module (the mixer binding, or the headless recorder in tests
// and headless runs); a source with no backend stays silent. Every play, one-shot, stop, enable and
// disable is recorded in the trace as {"kind":"audio","source":...,"action":...,"clip":...}.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/describe.h"
#include "platform/engine.h"

namespace bd {

// A sound by name; `file` is the WAV file it plays (clips are synthesised into the build tree).
class AudioClip {
 public:
  std::string name;
  std::string file;
};

// What a WAV file holds, read from its header.
struct WavInfo {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  int64_t frames = 0;  // samples per channel
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};
// Reads the header of a PCM WAV file; on failure returns nothing and says why in *error.
std::optional<WavInfo> readWavInfo(const std::string& file, std::string* error = nullptr);

// Plays clips for sources. Each source has an id; a source plays one main clip (restarted by
// play) and any number of one-shots over it.
class AudioBackend : public Module {
 public:
  using SourceId = uint32_t;
  // A new source; the name is its object's, for messages and records.
  virtual SourceId addSource(const std::string& name) = 0;
  // Silences the source and forgets it.
  virtual void removeSource(SourceId id) = 0;
  // Readies what playing the clip needs, at once or a clip a frame in the frames that follow, so
  // that its first play in play reads no file.
  virtual void prepare(const AudioClip& clip) { (void)clip; }
  // Replaces the source's main clip and plays it from the start.
  virtual void play(SourceId id, const AudioClip& clip, bool loop, float volume) = 0;
  // Plays the clip once, over the main clip and earlier one-shots of the source.
  virtual void playOneShot(SourceId id, const AudioClip& clip, float volume) = 0;
  // Silences the main clip and every one-shot of the source.
  virtual void stop(SourceId id) = 0;
  virtual void setVolume(SourceId id, float volume) = 0;
  // Whether the source's main clip is sounding (a paused backend still counts it).
  virtual bool isPlaying(SourceId id) const = 0;
  // Holds and resumes every sound at once (the app goes to the background and back).
  virtual void pauseAll() = 0;
  virtual void resumeAll() = 0;
  virtual bool paused() const = 0;
};

class AudioSource : public Behaviour {
  BD_COMPONENT(AudioSource)
 public:
  static void describe(Describer<AudioSource>& d);
  ~AudioSource() override;

  AudioClipPtr clip;
  bool loop = false;
  float volume = 1.0f;  // 0..1, applied while sounding
  bool playOnAwake = false;  // plays `clip` each time the source is enabled

  // Readies the source, and a clip it will play, before play starts: the first play of either
  // then reads and sets up nothing.
  void prepare(const AudioClipPtr& willPlay);
  // Plays `clip` from the start; does nothing while the source is disabled or has no clip.
  void play();
  // Plays a clip once over whatever the source is sounding; nothing while disabled.
  void playOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
  void stop();
  bool isPlaying() const;

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  AudioBackend* backend() const;
  // The backend's id for this source, created on first use (null backend: nothing).
  std::optional<AudioBackend::SourceId> sourceId();
  void record(const char* action, const AudioClip* c) const;

  AudioBackend::SourceId id_ = 0;
  bool hasId_ = false;
  float appliedVolume_ = 1.0f;
};

}  // namespace bd
