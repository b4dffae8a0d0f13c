#pragma once
// What the game makes at start-up and can make again (drawn sprites, the font's glyph atlas), kept
// on disk between runs so it is made once per machine rather than at every launch. An entry is a
// file named after a hash of the entry's name, holding the key of what it was made from and a
// checksum of its bytes: a file that is missing, stale (another key), short or damaged reads as
// missing, and its maker makes it again and rewrites it. The cache never changes what is drawn:
// it only gives back what making it gave. Entries made at build time (shipped with the game, read
// only) are a second place to look: what does not depend on the machine is then never made at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bd {

class DiskCache {
 public:
  explicit DiskCache(std::filesystem::path folder, std::filesystem::path shipped = {})
      : folder_(std::move(folder)), shipped_(std::move(shipped)) {}

  // The bytes kept for name when they were made from key, in the folder or else among the shipped
  // entries; false when there are none to trust.
  bool read(const std::string& name, uint64_t key, std::vector<uint8_t>& bytes) const;
  // Keeps bytes for name and key. A folder that cannot be written only means nothing is kept.
  void write(const std::string& name, uint64_t key, const void* bytes, size_t size) const;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& shipped() const { return shipped_; }
  std::filesystem::path fileFor(const std::string& name) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path shipped_;
};

// A 64-bit hash for cache keys and checksums: eight bytes at a time in four lanes, so a megabyte
// is hashed in a small fraction of what drawing it costs. Chain calls through seed.
uint64_t cacheHash(const void* bytes, size_t size, uint64_t seed = 0);

// cacheHash over bytes given in pieces: the same hash as one call over them all, as long as every
// piece but the last is a whole number of eight-byte words.
class CacheHasher {
 public:
  explicit CacheHasher(uint64_t seed = 0);
  void add(const void* bytes, size_t size);
  uint64_t finish() const;

 private:
  uint64_t lanes_[4];
  uint64_t tail_;
  size_t words_ = 0;
  size_t size_ = 0;
};

// An entry of a cache read a piece at a time, so that reading a large one can be spread over
// several frames. It is trusted as DiskCache::read trusts it, once whole: the folder's entry is
// tried first and then the shipped one.
class DiskCacheReading {
 public:
  DiskCacheReading(const DiskCache& cache, const std::string& name, uint64_t key);
  ~DiskCacheReading();
  DiskCacheReading(const DiskCacheReading&) = delete;
  DiskCacheReading& operator=(const DiskCacheReading&) = delete;

  // Reads about maxBytes more (whole words but the entry's last piece); the bytes read.
  size_t readSome(size_t maxBytes);
  // Whether there is still something to read; false once the entry is read whole or found missing.
  bool reading() const { return file_ != nullptr; }
  // Whether the entry was read whole and its checksum holds.
  bool finished() const { return whole_; }
  // Reads the rest and gives the entry's bytes; false (bytes left alone) when there are none to trust.
  bool finish(std::vector<uint8_t>& bytes);

 private:
  void openNext();

  std::vector<std::filesystem::path> places_;  // where the entry may lie, in the order tried
  size_t nextPlace_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0, checksum_ = 0;
  uint64_t key_;
  CacheHasher hasher_;
  std::vector<uint8_t> bytes_;
  bool whole_ = false;
};
template <typename T>
uint64_t cacheHashOf(const T& value, uint64_t seed) {
  return cacheHash(&value, sizeof value, seed);
}

}  // namespace bd
