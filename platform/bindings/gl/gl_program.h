#pragma once
// A linked GL shader program and the game's shader sources (one GLSL body for desktop GL 3.3 and
// GLES 3.0 / WebGL2; only the version line differs).
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bindings/gl/gl_api.h"

namespace bd {

class DiskCache;

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GlProgram {
 public:
  // Compiles and links, with the defines (whole lines) ahead of both bodies; a failure throws
  // RenderError naming the program and the driver's log. With a cache, a program this driver
  // linked before from the same sources is loaded from its kept binary instead, and one it links
  // is kept; a binary the driver refuses is compiled anew.
  GlProgram(const std::string& name, const char* vertexBody, const char* fragmentBody, const DiskCache* cache = nullptr,
            const char* defines = "");
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint id() const { return id_; }
  // What a kept binary must have been made from: these sources on the current context's driver.
  static uint64_t binaryKey(const char* vertexBody, const char* fragmentBody, const char* defines = "");
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  void compileAndLink(const std::string& name, const char* vertexBody, const char* fragmentBody, const char* defines,
                      bool keepBinary);
  bool loadBinary(const std::vector<uint8_t>& kept);
  void keepBinary(const DiskCache& cache, const std::string& entry, uint64_t key) const;

  GLuint id_ = 0;
};

namespace shaders {
extern const char* meshVertex;    // instanced primitives: model matrix and colour per instance
extern const char* meshFragment;  // lit or unlit with linear fog; the gauge with GAUGE defined
extern const char* skyVertex;     // a full-screen triangle from gl_VertexID
extern const char* skyFragment;   // vertical gradient
extern const char* quadVertex;    // textured, coloured quads (UI and world text)
extern const char* quadFragment;
}  // namespace shaders

}  // namespace bd
