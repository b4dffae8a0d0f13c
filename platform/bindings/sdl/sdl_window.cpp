/*
 * Sets up SDL video, the window and its OpenGL context in the constructor, and takes them down in
 * reverse in the destructor. If the window or a recent enough context cannot be had, the
 * constructor undoes its earlier steps itself before throwing, because C++ runs no destructor for
 * an object whose constructor threw.
 */
#include "platform/bindings/sdl/sdl_window.h"

#include "platform/bindings/gl/gl_api.h"

namespace bd {

namespace {

// SDL applies these attributes when the window and context are created, so they must be set before
// SDL_CreateWindow.
void requestContext() {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(BD_GLES)
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

}  // namespace

SdlWindow::SdlWindow(const WindowOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw WindowError(std::string("no window can be opened (video: ") + SDL_GetError() + ")");
  requestContext();
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    // Copied before the cleanup, whose own SDL calls could replace the error text.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw WindowError("no OpenGL window can be opened (" + why + ")");
  }
  context_ = SDL_GL_CreateContext(window_);
  // The version is major * 10 + minor, so 21 is reported as 2.1; it is asked for only once a
  // context exists.
  if (!context_ || glContextVersion() < 30) {
    const std::string why = context_ ? "the driver offers OpenGL " + std::to_string(glContextVersion() / 10) + "." +
                                           std::to_string(glContextVersion() % 10)
                                     : std::string(SDL_GetError());
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw WindowError("the game needs OpenGL 3.3 (or OpenGL ES 3.0) and none can be had: " + why);
  }
  // Acts on the current context, so it comes after creation; a refused interval is ignored.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
}

SdlWindow::~SdlWindow() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace bd
