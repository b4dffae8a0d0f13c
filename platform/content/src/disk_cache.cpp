/*
 * Stores byte blocks as files, each a fixed header followed by the body, and gives them back only
 * when key, length and checksum all agree. Writing goes through a temporary file and a rename.
 * Reading goes through one incremental reader, which the one-call read simply runs to its end.
 * That reader walks a list of places, and any failure, even a bad checksum after the last byte,
 * drops what was gathered and starts on the next place. The same hash serves for file names and
 * checksums.
 */
#include "platform/content/src/disk_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace bd {

namespace {

// Compared byte for byte on reading; changing it makes all existing entries read as missing.
constexpr char kMagic[8] = {'B', 'D', 'C', 'A', 'C', 'H', 'E', '1'};

// Written raw in the machine's byte order, with the body directly after it at byte 32.
struct Header {
  char magic[8];
  uint64_t key;
  uint64_t size;
  uint64_t checksum;
};
static_assert(sizeof(Header) == 32, "the header is written as it lies in memory");

constexpr uint64_t kOffset = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;

// Named by a hash, so no name can reach outside the folder.
std::string fileName(const std::string& name) {
  // Sixteen hex digits, ".cache" and the terminator need 23 bytes.
  char file[32];
  std::snprintf(file, sizeof file, "%016llx.cache", static_cast<unsigned long long>(cacheHash(name.data(), name.size())));
  return file;
}

}  // namespace

uint64_t cacheHash(const void* data, size_t size, uint64_t seed) {
  CacheHasher hasher(seed);
  hasher.add(data, size);
  return hasher.finish();
}

CacheHasher::CacheHasher(uint64_t seed)
    : lanes_{kOffset ^ seed, (kOffset ^ seed) + 1, (kOffset ^ seed) + 2, (kOffset ^ seed) + 3}, tail_(kOffset ^ seed) {}

void CacheHasher::add(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t words = size / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    // Copied because bytes need not be aligned for a 64-bit read.
    std::memcpy(&w, bytes + i * 8, 8);
    // Counting from words_ carries the lane rotation across calls: after a piece of 3 words, the
    // next word goes to lane 3, as it would in a single call.
    uint64_t& lane = lanes_[(words_ + i) & 3];
    lane = ((lane ^ w) * kPrime) ^ (lane >> 29);
  }
  words_ += words;
  // Bytes short of a word go to the tail. A piece that ends this way before the last one would
  // shift the later word boundaries and change the hash.
  for (size_t i = words * 8; i < size; ++i) tail_ = (tail_ ^ bytes[i]) * kPrime;
  size_ += size;
}

// Works on copies of the state, so calling it does not disturb the hasher.
uint64_t CacheHasher::finish() const {
  uint64_t h = tail_;
  for (uint64_t lane : lanes_) h = ((h ^ lane) * kPrime) ^ (h >> 31);
  return ((h ^ size_) * kPrime) ^ (h >> 33);
}

std::filesystem::path DiskCache::fileFor(const std::string& name) const { return folder_ / fileName(name); }

bool DiskCache::read(const std::string& name, uint64_t key, std::vector<uint8_t>& bytes) const {
  return DiskCacheReading(*this, name, key).finish(bytes);
}

void DiskCache::write(const std::string& name, uint64_t key, const void* bytes, size_t size) const {
  std::error_code ec;
  // The error is not looked at here: without a folder the open below fails and nothing is kept.
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path target = fileFor(name);
  // Written aside and renamed into place, so a reader never meets half a file.
  std::filesystem::path partial = target;
  // The process id keeps two running processes from writing into the same partial file.
  partial += "." + std::to_string(getpid()) + ".part";
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key;
  h.size = size;
  h.checksum = cacheHash(bytes, size);
  bool written = false;
  if (std::FILE* file = std::fopen(partial.c_str(), "wb")) {
    written = std::fwrite(&h, sizeof h, 1, file) == 1 && std::fwrite(bytes, 1, size, file) == size;
    // Buffered bytes may fail to reach the disk only at closing, so its result counts too. Closing
    // comes first in the expression so that it happens even after a failed write.
    written = std::fclose(file) == 0 && written;
  }
  if (written) std::filesystem::rename(partial, target, ec);
  if (!written || ec) std::filesystem::remove(partial, ec);
}

DiskCacheReading::DiskCacheReading(const DiskCache& cache, const std::string& name, uint64_t key) : key_(key) {
  places_.push_back(cache.fileFor(name));
  if (!cache.shipped().empty()) places_.push_back(cache.shipped() / fileName(name));
  openNext();
}

DiskCacheReading::~DiskCacheReading() {
  if (file_) std::fclose(file_);
}

void DiskCacheReading::openNext() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  while (nextPlace_ < places_.size()) {
    // The index moves on before any check, so each place is tried at most once and the search
    // ends.
    std::FILE* file = std::fopen(places_[nextPlace_++].c_str(), "rb");
    if (!file) continue;
    Header h;
    long end = -1;
    // A size past what the file holds is damage, not a reason to reserve memory.
    const bool fits = std::fread(&h, sizeof h, 1, file) == 1 && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.key == key_ &&
                      std::fseek(file, 0, SEEK_END) == 0 && (end = std::ftell(file)) >= 0 &&
                      static_cast<uint64_t>(end) == sizeof h + h.size && std::fseek(file, sizeof h, SEEK_SET) == 0;
    if (!fits) {
      std::fclose(file);
      continue;
    }
    file_ = file;
    size_ = h.size;
    checksum_ = h.checksum;
    // A place that failed midway may have left hash state and bytes behind; both start afresh for
    // this one.
    hasher_ = CacheHasher();
    bytes_.clear();
    bytes_.reserve(size_);
    return;
  }
}

size_t DiskCacheReading::readSome(size_t maxBytes) {
  if (!file_ || maxBytes == 0) return 0;
  const size_t at = bytes_.size(), remaining = size_ - at;
  // Whole words, so that the checksum can be taken piece by piece.
  const size_t n = maxBytes >= remaining ? remaining : std::min(std::max<size_t>(maxBytes / 8 * 8, 8), remaining);
  bytes_.resize(at + n);
  if (std::fread(bytes_.data() + at, 1, n, file_) != n) {
    openNext();
    // Bytes asked for from a failed place still count in the result, though they are no longer
    // held.
    return n;
  }
  hasher_.add(bytes_.data() + at, n);
  if (bytes_.size() == size_) {
    whole_ = hasher_.finish() == checksum_;
    if (whole_) {
      std::fclose(file_);
      file_ = nullptr;
    } else {
      openNext();
    }
  }
  return n;
}

bool DiskCacheReading::finish(std::vector<uint8_t>& bytes) {
  while (file_) readSome(size_ - bytes_.size() + 1);
  if (!whole_) return false;
  bytes = std::move(bytes_);
  // The bytes have been moved out, so a second call returns false.
  whole_ = false;
  return true;
}

}  // namespace bd
