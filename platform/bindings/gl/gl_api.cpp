#include "platform/bindings/gl/gl_api.h"

#include <cctype>

namespace bd {

#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(BD_GLES)
// "OpenGL ES 3.0 (WebGL 2.0 ...)": the first "major.minor" of the version string.
int glContextVersion() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!text) return 0;
  for (const char* c = text; *c; ++c)
    if (std::isdigit(static_cast<unsigned char>(c[0])) && c[1] == '.' && std::isdigit(static_cast<unsigned char>(c[2])))
      return (c[0] - '0') * 10 + (c[2] - '0');
  return 0;
}
#else
int glContextVersion() { return epoxy_gl_version(); }
#endif

}  // namespace bd
