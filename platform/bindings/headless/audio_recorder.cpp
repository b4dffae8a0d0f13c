// The headless audio backend: voices with start times and lengths, and a record of requests.
#include "platform/bindings/headless/audio_recorder.h"

#include <algorithm>

#include "platform/core/log.h"

namespace bd {

// Ids count up from 1 and are never handed out twice, so the id of a removed source finds nothing
// instead of reaching a newer source.
AudioBackend::SourceId HeadlessAudio::addSource(const std::string& name) {
  const SourceId id = nextId_++;
  Source& s = sources_[id];
  s.name = name;
  s.voices.reserve(16);  // one-shots overlapping on one source (ten coins at a win), without growing in play
  return id;
}

void HeadlessAudio::removeSource(SourceId id) { sources_.erase(id); }

HeadlessAudio::Source* HeadlessAudio::find(SourceId id) {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}
const HeadlessAudio::Source* HeadlessAudio::find(SourceId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

// Looks the length up by file name and reads the file only on the first request. prepare() calls
// this too, so a prepared clip does not touch the disk when it is played. A clip with no file gets
// -1 without a log line or a cache entry.
double HeadlessAudio::clipLength(const AudioClip& clip) {
  if (clip.file.empty()) return -1;
  auto it = lengths_.find(clip.file);
  if (it != lengths_.end()) return it->second;
  std::string error;
  double length = -1;
  if (auto info = readWavInfo(clip.file, &error))
    length = info->seconds();
  else
    logLine("audio: clip '" + clip.name + "': " + error + "; it counts as sounding until stopped");
  // A failed read is stored as -1 as well, so an unreadable file is tried and logged once, not at
  // each play.
  lengths_[clip.file] = length;
  return length;
}

// The start is time_, which moves only in frameUpdate, so voices started between two updates share
// the same startedAt.
HeadlessAudio::Voice HeadlessAudio::voice(const AudioClip& clip, bool oneShot, bool loop, float volume) {
  return Voice{std::string(), clip.name, oneShot, loop, volume, time_, clipLength(clip)};
}

// Builds the record only when it is kept: a source's name is often too long to copy for free.
void HeadlessAudio::record(const Source& s, const char* action, const std::string& clip) {
  if (keepHistory_) events_.push_back(Event{time_, s.name, action, clip});
}

void HeadlessAudio::play(SourceId id, const AudioClip& clip, bool loop, float volume) {
  Source* s = find(id);
  if (!s) return;
  record(*s, "play", clip.name);
  auto& v = s->voices;
  // A source has at most one voice that is not a one-shot. Starting a new one drops the old, while
  // overlapping one-shots carry on.
  v.erase(std::remove_if(v.begin(), v.end(), [](const Voice& x) { return !x.oneShot; }), v.end());
  v.push_back(voice(clip, false, loop, volume));
}

void HeadlessAudio::playOneShot(SourceId id, const AudioClip& clip, float volume) {
  Source* s = find(id);
  if (!s) return;
  record(*s, "oneshot", clip.name);
  s->voices.push_back(voice(clip, true, false, volume));
}

// Ends the one-shots too, unlike play(), which leaves them sounding.
void HeadlessAudio::stop(SourceId id) {
  Source* s = find(id);
  if (!s) return;
  record(*s, "stop", std::string());
  s->voices.clear();
}

// One-shots keep the volume they were started with.
void HeadlessAudio::setVolume(SourceId id, float volume) {
  if (Source* s = find(id))
    for (Voice& v : s->voices)
      if (!v.oneShot) v.volume = volume;
}

// One-shots do not count. The alive() test matters for a clip of length 0, which stays in the list
// until the next update but has already ended.
bool HeadlessAudio::isPlaying(SourceId id) const {
  const Source* s = find(id);
  if (!s) return false;
  return std::any_of(s->voices.begin(), s->voices.end(), [this](const Voice& v) { return !v.oneShot && alive(v); });
}

// Uses unscaled time, so a time scale of 0 does not stop the sounds; only pauseAll does. A 0.5 s
// clip started at 2.0 is dropped by the first update that brings time_ to 2.5 or later.
void HeadlessAudio::frameUpdate(Engine& engine) {
  if (paused_) return;
  time_ += engine.clock().unscaledDeltaTime();
  for (auto& [id, s] : sources_)
    s.voices.erase(std::remove_if(s.voices.begin(), s.voices.end(), [this](const Voice& v) { return !alive(v); }), s.voices.end());
}

std::vector<HeadlessAudio::Voice> HeadlessAudio::sounding() const {
  std::vector<Voice> out;
  for (auto& [id, s] : sources_)
    for (const Voice& v : s.voices)
      if (alive(v)) {
        out.push_back(v);
        out.back().source = s.name;
      }
  // Voices were gathered source by source, in id order. The stable sort keeps that order among
  // voices with equal start times, so the result is repeatable.
  std::stable_sort(out.begin(), out.end(), [](const Voice& a, const Voice& b) { return a.startedAt < b.startedAt; });
  return out;
}

std::vector<std::string> HeadlessAudio::soundingClips(const std::string& source) const {
  std::vector<std::string> out;
  for (const Voice& v : sounding())
    if (v.source == source) out.push_back(v.clip);
  return out;
}

}  // namespace bd
