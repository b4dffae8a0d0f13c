#pragma once
// The headless audio backend: plays nothing and records what would sound. Clips last as long as
// their WAV file says (a clip whose file cannot be read sounds until stopped); time runs with the
// frames' real seconds and holds while paused.
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace bd {

class HeadlessAudio : public AudioBackend {
 public:
  // Keeping every request (for tests that read them back) grows for as long as the game runs: a
  // game keeps none, the trace already tells what sounded.
  enum class History { Off, Kept };
  explicit HeadlessAudio(History history = History::Off) : keepHistory_(history == History::Kept) {}

  struct Event {
    double time = 0;
    std::string source;
    std::string action;  // "play", "oneshot", "stop"
    std::string clip;    // empty for "stop"
  };
  struct Voice {
    std::string source;
    std::string clip;
    bool oneShot = false;
    bool loop = false;
    float volume = 1;
    double startedAt = 0;
    double length = -1;  // seconds; negative when unknown
  };

  SourceId addSource(const std::string& name) override;
  void removeSource(SourceId id) override;
  void prepare(const AudioClip& clip) override { clipLength(clip); }
  void play(SourceId id, const AudioClip& clip, bool loop, float volume) override;
  void playOneShot(SourceId id, const AudioClip& clip, float volume) override;
  void stop(SourceId id) override;
  void setVolume(SourceId id, float volume) override;
  bool isPlaying(SourceId id) const override;
  void pauseAll() override { paused_ = true; }
  void resumeAll() override { paused_ = false; }
  bool paused() const override { return paused_; }
  void frameUpdate(Engine& engine) override;

  // Every request since the start, when the history is kept.
  const std::vector<Event>& events() const { return events_; }
  // Every voice sounding now, in the order they started.
  std::vector<Voice> sounding() const;
  // The clips sounding now on the sources of that name.
  std::vector<std::string> soundingClips(const std::string& source) const;
  double time() const { return time_; }

 private:
  struct Source {
    std::string name;
    std::vector<Voice> voices;  // in the order they started; their `source` is left empty (it is `name`)
  };
  bool alive(const Voice& v) const { return v.loop || v.length < 0 || time_ < v.startedAt + v.length; }
  Source* find(SourceId id);
  const Source* find(SourceId id) const;
  double clipLength(const AudioClip& clip);
  Voice voice(const AudioClip& clip, bool oneShot, bool loop, float volume);

  std::map<SourceId, Source> sources_;
  std::map<std::string, double> lengths_;  // by file
  void record(const Source& s, const char* action, const std::string& clip);

  bool keepHistory_;
  std::vector<Event> events_;
  SourceId nextId_ = 1;
  double time_ = 0;
  bool paused_ = false;
};

}  // namespace bd
