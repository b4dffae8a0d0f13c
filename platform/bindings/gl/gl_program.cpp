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

GLuint compile(const std::string& name, GLenum stage, const char* defines, const char* body) {
  const GLuint shader = glCreateShader(stage);
  const char* sources[3] = {kVersion, defines, body};
  glShaderSource(shader, 3, sources, nullptr);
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
uint64_t GlProgram::binaryKey(const char* vertexBody, const char* fragmentBody, const char* defines) {
  const std::string driver = glString(GL_VENDOR) + "\n" + glString(GL_RENDERER) + "\n" + glString(GL_VERSION);
  uint64_t h = cacheHash(driver.data(), driver.size());
  h = cacheHash(kVersion, std::strlen(kVersion), h);
  h = cacheHash(defines, std::strlen(defines), h);
  h = cacheHash(vertexBody, std::strlen(vertexBody), h);
  return cacheHash(fragmentBody, std::strlen(fragmentBody), h);
}

GlProgram::GlProgram(const std::string& name, const char* vertexBody, const char* fragmentBody, const DiskCache* cache,
                     const char* defines) {
  const bool cached = cache && binariesOffered();
  const std::string entry = "program " + name;
  const uint64_t key = cached ? binaryKey(vertexBody, fragmentBody, defines) : 0;
  std::vector<uint8_t> kept;
  if (cached && cache->read(entry, key, kept) && loadBinary(kept)) return;
  compileAndLink(name, vertexBody, fragmentBody, defines, cached);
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

void GlProgram::compileAndLink(const std::string& name, const char* vertexBody, const char* fragmentBody, const char* defines,
                               bool keepBinary) {
  const GLuint vs = compile(name, GL_VERTEX_SHADER, defines, vertexBody);
  GLuint fs = 0;
  try {
    fs = compile(name, GL_FRAGMENT_SHADER, defines, fragmentBody);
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

// Lighting is flat and worked out per vertex: each vertex carries its face's normal, so the three
// corners of a face get the same light and the fragments only add the fog. Apart from textures, no
// fragment shader reads a uniform: the vertex shaders hand the fog, gauge and sky settings on as
// flat inputs, which software GL sets up once a triangle instead of fetching them for every block
// of pixels. The fog goes by depth along the view, not by distance: it is linear across a
// triangle, so each vertex works out how clear it stands and the fragments only clamp and mix.
// Off the view's centre a point lies further than it is deep (a fifth further in the corners of a
// tall 60 degree view), so far things there take a little less fog than by distance.
const char* meshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec3 aNormal;  // the face's outward normal, in the mesh's own space
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec4 uColor;
uniform vec3 uFogColor;
uniform float uFogEnd;    // with no fog, past any depth
uniform float uFogScale;  // 1 / (end - start)
out float vClear;         // 1 up to the fog's start, 0 from its end on; clamped per fragment
flat out vec4 vColor;
flat out vec3 vFogColor;
#ifdef GAUGE
uniform int uFillAxis;     // 0: the mesh's y, 1: its z (flat meshes)
uniform float uFill;
uniform int uFillReversed; // 1: the bar shows how far _Fill has come down from full, as progress
out float vLevel;
flat out float vFill;
flat out int vFillReversed;
#else
uniform int uLit;              // 0: the material's colour as it is
uniform vec3 uLightDirection;  // eye space, the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#endif
void main() {
  vec4 eye = uView * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
  vClear = (uFogEnd + eye.z) * uFogScale;  // the view looks down -z
  vec4 base = uColor * aColor;
  vFogColor = uFogColor;
#ifdef GAUGE
  vLevel = (uFillAxis == 0 ? aPosition.y : aPosition.z) + 0.5;
  vFill = uFill;
  vFillReversed = uFillReversed;
#else
  if (uLit == 1) {
    // Normals turn with the model matrix's cofactors, which keeps them square to the faces under
    // uneven scale, and point towards the viewer on every face that is not culled.
    vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
    vec3 world = aNormal.x * cross(c1, c2) + aNormal.y * cross(c2, c0) + aNormal.z * cross(c0, c1);
    vec3 normal = normalize(mat3(uView) * world);
    base.rgb *= uAmbient + uLightColor * max(dot(normal, -uLightDirection), 0.0);
  }
#endif
  vColor = base;
  gl_Position = uProjection * eye;
}
)";

const char* meshFragment = R"(
in float vClear;
flat in vec4 vColor;
flat in vec3 vFogColor;
out vec4 fragColor;
#ifdef GAUGE
in float vLevel;
flat in float vFill;
flat in int vFillReversed;

vec3 gauge(float level, float fill) {
  if (level > fill) return vec3(0.1, 0.1, 0.13);
  // A level (what is left) runs from red to green; progress from amber to gold-green, never red.
  vec3 bar = vFillReversed == 1 ? mix(vec3(1.0, 0.62, 0.12), vec3(0.45, 1.0, 0.3), clamp(fill, 0.0, 1.0))
                                : mix(vec3(0.95, 0.2, 0.1), vec3(0.3, 0.9, 0.2), clamp(fill * 1.4 - 0.2, 0.0, 1.0));
  bar *= 0.75 + 0.25 * step(0.5, fract(level * 10.0));  // segments of a power bar
  return fill - level < 0.025 ? mix(bar, vec3(1.0), 0.6) : bar;
}
#endif

void main() {
  vec3 rgb = vColor.rgb;
#ifdef GAUGE
  float fill = clamp(vFill, 0.0, 1.0);
  rgb *= gauge(vLevel, vFillReversed == 1 ? 1.0 - fill : fill);
#endif
  fragColor = vec4(mix(vFogColor, rgb, clamp(vClear, 0.0, 1.0)), vColor.a);
}
)";

const char* skyVertex = R"(
uniform vec4 uTop;
uniform vec4 uBottom;
out float vHeight;
flat out vec3 vTop;
flat out vec3 vBottom;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vHeight = corner.y;  // 0 at the bottom edge, 1 at the top
  vTop = uTop.rgb;
  vBottom = uBottom.rgb;
  gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* skyFragment = R"(
in float vHeight;
flat in vec3 vTop;
flat in vec3 vBottom;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(vBottom, vTop, clamp(vHeight, 0.0, 1.0)), 1.0);
}
)";

const char* quadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aCoverage;  // 1: the texture's alpha is coverage (glyphs)
uniform mat4 uMatrix;
out vec2 vUv;
flat out vec4 vColor;     // the same at a quad's four corners
flat out float vCoverage;
void main() {
  vUv = aUv;
  vColor = aColor;
  vCoverage = aCoverage;
  gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

const char* quadFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
flat in float vCoverage;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 texel = texture(uTexture, vUv);
  fragColor = vCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * texel.a) : vColor * texel;
}
)";

}  // namespace shaders

}  // namespace bd
