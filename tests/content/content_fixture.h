#pragma once
// A content root in a fresh temporary directory, filled by the test, removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/content/src/content_loader.h"

namespace bd::testing {

class TempContent {
 public:
  TempContent() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bd-content-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    root_ = pattern;
  }
  ~TempContent() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Writes root/<relative> (folders made as needed).
  void write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // A tiny valid WAV file (16-bit mono silence).
  void writeWav(const std::string& relative) const {
    std::string wav = std::string("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x08\0\0\0", 44);
    wav.append(8, '\0');
    write(relative, wav);
  }
  // Resources over this root only (clips in root/clips).
  std::unique_ptr<ContentResources> resources() const {
    return std::make_unique<ContentResources>(std::vector<std::filesystem::path>{root_}, root_ / "clips");
  }

 private:
  std::filesystem::path root_;
};

}  // namespace bd::testing
