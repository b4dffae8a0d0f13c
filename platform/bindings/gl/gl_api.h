#pragma once
// The GL the renderer is written against: GLES 3.0 core, which desktop OpenGL 3.3 also offers.
// The web (and phones) link GLES 3 directly; the desktop loads the same functions through libepoxy.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(BD_GLES)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace bd {

// The current context's GL version as major * 10 + minor (33 for 3.3, 30 for ES 3.0); 0 when
// there is no context or its version string cannot be read.
int glContextVersion();

}  // namespace bd
