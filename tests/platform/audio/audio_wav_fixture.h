#pragma once
// Writes small PCM WAV files of a chosen length for audio tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace bd::testing {

// A silent mono 16-bit file of `seconds` at 1000 Hz (a tiny file with an exact length).
// Each test process writes its own folder: test programs run side by side and would
// otherwise rewrite a file another one is reading.
inline std::string writeSilentWav(const std::string& name, double seconds) {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("bd_audio_tests-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  const auto& dir = folder.path;
  const std::string path = (dir / (name + ".wav")).string();
  const auto frames = static_cast<uint32_t>(seconds * 1000 + 0.5);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
  auto u16 = [&](uint16_t v) { out.put(char(v)).put(char(v >> 8)); };
  out.write("RIFF", 4);
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(1000), u32(2000), u16(2), u16(16);
  out.write("data", 4);
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(0);
  return path;
}

}  // namespace bd::testing
