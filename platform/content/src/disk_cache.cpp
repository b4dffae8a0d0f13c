#include "platform/content/src/disk_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace bd {

namespace {

constexpr char kMagic[8] = {'B', 'D', 'C', 'A', 'C', 'H', 'E', '1'};

struct Header {
  char magic[8];
  uint64_t key;
  uint64_t size;
  uint64_t checksum;
};
static_assert(sizeof(Header) == 32, "the header is written as it lies in memory");

constexpr uint64_t kOffset = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Named by a hash, so no name can reach outside the folder.
std::string fileName(const std::string& name) {
  char file[32];
  std::snprintf(file, sizeof file, "%016llx.cache", static_cast<unsigned long long>(cacheHash(name.data(), name.size())));
  return file;
}

bool readEntry(const std::filesystem::path& path, uint64_t key, std::vector<uint8_t>& bytes) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  Header h;
  if (std::fread(&h, sizeof h, 1, file.get()) != 1) return false;
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != key) return false;
  // A size past what the file holds is damage, not a reason to reserve memory.
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file.get());
  if (end < 0 || static_cast<uint64_t>(end) != sizeof h + h.size || std::fseek(file.get(), sizeof h, SEEK_SET) != 0) return false;
  std::vector<uint8_t> read(h.size);
  if (std::fread(read.data(), 1, read.size(), file.get()) != read.size() || cacheHash(read.data(), read.size()) != h.checksum)
    return false;
  bytes = std::move(read);
  return true;
}

}  // namespace

uint64_t cacheHash(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t lanes[4] = {kOffset ^ seed, (kOffset ^ seed) + 1, (kOffset ^ seed) + 2, (kOffset ^ seed) + 3};
  const size_t words = size / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, bytes + i * 8, 8);
    uint64_t& lane = lanes[i & 3];
    lane = ((lane ^ w) * kPrime) ^ (lane >> 29);
  }
  uint64_t h = kOffset ^ seed;
  for (size_t i = words * 8; i < size; ++i) h = (h ^ bytes[i]) * kPrime;
  for (uint64_t lane : lanes) h = ((h ^ lane) * kPrime) ^ (h >> 31);
  return ((h ^ size) * kPrime) ^ (h >> 33);
}

std::filesystem::path DiskCache::fileFor(const std::string& name) const { return folder_ / fileName(name); }

bool DiskCache::read(const std::string& name, uint64_t key, std::vector<uint8_t>& bytes) const {
  return readEntry(fileFor(name), key, bytes) || (!shipped_.empty() && readEntry(shipped_ / fileName(name), key, bytes));
}

void DiskCache::write(const std::string& name, uint64_t key, const void* bytes, size_t size) const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path target = fileFor(name);
  // Written aside and renamed into place, so a reader never meets half a file.
  std::filesystem::path partial = target;
  partial += "." + std::to_string(getpid()) + ".part";
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key;
  h.size = size;
  h.checksum = cacheHash(bytes, size);
  bool written = false;
  if (std::FILE* file = std::fopen(partial.c_str(), "wb")) {
    written = std::fwrite(&h, sizeof h, 1, file) == 1 && std::fwrite(bytes, 1, size, file) == size;
    written = std::fclose(file) == 0 && written;
  }
  if (written) std::filesystem::rename(partial, target, ec);
  if (!written || ec) std::filesystem::remove(partial, ec);
}

}  // namespace bd
