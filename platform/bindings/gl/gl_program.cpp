#include "platform/bindings/gl/gl_program.h"

#include <cstring>
#include <vector>

#include "platform/content/src/disk_cache.h"

namespace bd {

namespace {

// Phones and the web run GLES 3.0 / WebGL2; iOS builds define BD_GLES.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(BD_GLES)
constexpr const char* kVersion = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
constexpr const char* kVersion = "#version 330 core\n";
#endif

std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, text.data()) : glGetShaderInfoLog(object, length, nullptr, text.data());
  return text.data();
}

GLuint compile(const std::string& name, GLenum stage, const char* body) {
  const GLuint shader = glCreateShader(stage);
  const char* sources[2] = {kVersion, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = infoLog(shader, false);
    glDeleteShader(shader);
    throw RenderError("shader program '" + name + "': the " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                      " shader does not compile: " + log);
  }
  return shader;
}

// Program binaries are a desktop and phone driver feature; WebGL has none.
#ifdef __EMSCRIPTEN__
constexpr bool kBinariesOffered = false;
#else
constexpr bool kBinariesOffered = true;
#endif

std::string glString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

bool binariesOffered() {
  if (!kBinariesOffered) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

}  // namespace

// A kept binary is only good for the same sources on the same driver, in the same version.
uint64_t GlProgram::binaryKey(const char* vertexBody, const char* fragmentBody) {
  const std::string driver = glString(GL_VENDOR) + "\n" + glString(GL_RENDERER) + "\n" + glString(GL_VERSION);
  uint64_t h = cacheHash(driver.data(), driver.size());
  h = cacheHash(kVersion, std::strlen(kVersion), h);
  h = cacheHash(vertexBody, std::strlen(vertexBody), h);
  return cacheHash(fragmentBody, std::strlen(fragmentBody), h);
}

GlProgram::GlProgram(const std::string& name, const char* vertexBody, const char* fragmentBody, const DiskCache* cache) {
  const bool cached = cache && binariesOffered();
  const std::string entry = "program " + name;
  const uint64_t key = cached ? binaryKey(vertexBody, fragmentBody) : 0;
  std::vector<uint8_t> kept;
  if (cached && cache->read(entry, key, kept) && loadBinary(kept)) return;
  compileAndLink(name, vertexBody, fragmentBody, cached);
  if (cached) keepBinary(*cache, entry, key);
}

// Kept as the binary's format, then its bytes.
bool GlProgram::loadBinary(const std::vector<uint8_t>& kept) {
  GLenum format = 0;
  if (kept.size() <= sizeof format) return false;
  std::memcpy(&format, kept.data(), sizeof format);
  id_ = glCreateProgram();
  glProgramBinary(id_, format, kept.data() + sizeof format, static_cast<GLsizei>(kept.size() - sizeof format));
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  glDeleteProgram(id_);
  id_ = 0;
  return false;
}

void GlProgram::keepBinary(const DiskCache& cache, const std::string& entry, uint64_t key) const {
  GLint length = 0;
  glGetProgramiv(id_, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  GLenum format = 0;
  std::vector<uint8_t> bytes(sizeof format + static_cast<size_t>(length));
  GLsizei written = 0;
  glGetProgramBinary(id_, length, &written, &format, bytes.data() + sizeof format);
  if (written <= 0) return;
  std::memcpy(bytes.data(), &format, sizeof format);
  cache.write(entry, key, bytes.data(), sizeof format + static_cast<size_t>(written));
}

void GlProgram::compileAndLink(const std::string& name, const char* vertexBody, const char* fragmentBody, bool keepBinary) {
  const GLuint vs = compile(name, GL_VERTEX_SHADER, vertexBody);
  GLuint fs = 0;
  try {
    fs = compile(name, GL_FRAGMENT_SHADER, fragmentBody);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  if (keepBinary) glProgramParameteri(id_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = infoLog(id_, true);
    glDeleteProgram(id_);
    throw RenderError("shader program '" + name + "' does not link: " + log);
  }
}

GlProgram::~GlProgram() { glDeleteProgram(id_); }

namespace shaders {

const char* meshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
out vec3 vEye;
out vec3 vLocal;
out vec4 vColor;
void main() {
  vec4 eye = uView * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
  vEye = eye.xyz;
  vLocal = aPosition;
  vColor = aColor;
  gl_Position = uProjection * eye;
}
)";

const char* meshFragment = R"(
in vec3 vEye;
in vec3 vLocal;
in vec4 vColor;
uniform int uShading;      // 0 lit, 1 unlit, 2 gauge
uniform vec4 uColor;
uniform vec3 uLightDirection;  // eye space, the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uFill;
uniform int uFillAxis;     // 0: the mesh's y, 1: its z (flat meshes)
uniform int uFillReversed; // 1: the bar shows how far _Fill has come down from full, as progress
out vec4 fragColor;

vec3 gauge(float level, float fill) {
  if (level > fill) return vec3(0.1, 0.1, 0.13);
  // A level (what is left) runs from red to green; progress from amber to gold-green, never red.
  vec3 bar = uFillReversed == 1 ? mix(vec3(1.0, 0.62, 0.12), vec3(0.45, 1.0, 0.3), clamp(fill, 0.0, 1.0))
                                : mix(vec3(0.95, 0.2, 0.1), vec3(0.3, 0.9, 0.2), clamp(fill * 1.4 - 0.2, 0.0, 1.0));
  bar *= 0.75 + 0.25 * step(0.5, fract(level * 10.0));  // segments of a power bar
  return fill - level < 0.025 ? mix(bar, vec3(1.0), 0.6) : bar;
}

void main() {
  vec4 base = uColor * vColor;
  vec3 rgb = base.rgb;
  if (uShading == 0) {
    vec3 normal = normalize(cross(dFdx(vEye), dFdy(vEye)));
    float diffuse = max(dot(normal, -uLightDirection), 0.0);
    rgb *= uAmbient + uLightColor * diffuse;
  } else if (uShading == 2) {
    float level = (uFillAxis == 0 ? vLocal.y : vLocal.z) + 0.5;
    float fill = clamp(uFill, 0.0, 1.0);
    rgb *= gauge(level, uFillReversed == 1 ? 1.0 - fill : fill);
  }
  if (uFog != 0) {
    float visible = clamp((uFogEnd - length(vEye)) / max(uFogEnd - uFogStart, 0.0001), 0.0, 1.0);
    rgb = mix(uFogColor, rgb, visible);
  }
  fragColor = vec4(rgb, base.a);
}
)";

const char* skyVertex = R"(
out float vHeight;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vHeight = corner.y;  // 0 at the bottom edge, 1 at the top
  gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* skyFragment = R"(
in float vHeight;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(uBottom.rgb, uTop.rgb, clamp(vHeight, 0.0, 1.0)), 1.0);
}
)";

const char* quadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aCoverage;  // 1: the texture's alpha is coverage (glyphs)
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out float vCoverage;
void main() {
  vUv = aUv;
  vColor = aColor;
  vCoverage = aCoverage;
  gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

const char* quadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vCoverage;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 texel = texture(uTexture, vUv);
  fragColor = vCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * texel.a) : vColor * texel;
}
)";

}  // namespace shaders

}  // namespace bd
