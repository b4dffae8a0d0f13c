#pragma once
// The game's window with its OpenGL context: portrait, resizable, high-DPI aware; OpenGL 3.3 core
// on desktop, GLES 3.0 on phones and the web (see gl_api.h).
#include <stdexcept>
#include <string>

#include <SDL.h>

namespace bd {

class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  int width = 540;   // window points
  int height = 960;
  std::string title = "Bullion Dash";
  bool vsync = true;
};

class SdlWindow {
 public:
  // Throws WindowError with one clear message when there is no video device or no GL context.
  explicit SdlWindow(const WindowOptions& options);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* handle() const { return window_; }
  uint32_t id() const { return SDL_GetWindowID(window_); }
  // In window points, the unit of mouse and touch events.
  void size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }
  // In framebuffer pixels (larger than the size on high-DPI screens).
  void drawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }
  void swap() { SDL_GL_SwapWindow(window_); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace bd
