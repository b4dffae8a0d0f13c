// Reads the header of a PCM WAV file: format chunk and data length.
#include <cstring>
#include <fstream>

#include "platform/audio/audio.h"

namespace bd {
namespace {

// Walks the chunks of a RIFF/WAVE file in order, passing over those it does not know, and stops at
// the data chunk, whose samples are never read: its declared length is enough. The format chunk
// has to come first, since the frame count is that length divided by the size of one frame.
// Failures share one helper that fills in the reason, if asked for, and returns an empty result.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::optional<WavInfo> fail(std::string* error, const std::string& file, const std::string& why) {
  if (error) *error = file + ": " + why;
  return std::nullopt;
}

}  // namespace

std::optional<WavInfo> readWavInfo(const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(error, file, "cannot open the file");
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return fail(error, file, "not a RIFF/WAVE file");

  WavInfo info;
  bool haveFormat = false;
  unsigned char head[8];
  while (in.read(reinterpret_cast<char*>(head), sizeof head)) {
    const uint32_t size = le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) return fail(error, file, "format chunk too short");
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return fail(error, file, "format chunk cut short");
      if (le16(fmt) != 1) return fail(error, file, "not PCM (format tag " + std::to_string(le16(fmt)) + ")");
      info.channels = le16(fmt + 2);
      info.sampleRate = static_cast<int>(le32(fmt + 4));
      info.bitsPerSample = le16(fmt + 14);
      // Whole bytes per sample and at least one channel keep the divisor of the frame count above
      // zero. A rate of 2^31 or more turns negative in the cast and is refused too.
      if (info.channels <= 0 || info.sampleRate <= 0 || info.bitsPerSample % 8 != 0 || info.bitsPerSample == 0)
        return fail(error, file, "bad format chunk");
      haveFormat = true;
      // Chunks are padded to an even length: a size of 17 leaves 1 byte and 1 of padding to skip.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) return fail(error, file, "data chunk before the format chunk");
      // Stereo at 16 bits takes 4 bytes a frame, so 176400 bytes give 44100 frames; a partial
      // frame at the end is dropped.
      info.frames = size / (info.channels * (info.bitsPerSample / 8));
      return info;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return fail(error, file, haveFormat ? "no data chunk" : "no format chunk");
}

}  // namespace bd
