# Game code is written against the engine's public headers only. For a game target, every library
# header the engine binds and every binding or engine-internal header is shadowed by one that
# stops the build with the reason, found before the real one on the include path.
set(BD_GUARD_DIR ${CMAKE_BINARY_DIR}/game-guard)
set(BD_GUARDED_LIBRARY_HEADERS
  SDL.h SDL2/SDL.h SDL_mixer.h SDL2/SDL_mixer.h epoxy/gl.h GL/gl.h GLES3/gl3.h
  btBulletDynamicsCommon.h bullet/btBulletDynamicsCommon.h box2d/box2d.h sqlite3.h
  stb_image.h stb_truetype.h stb/stb_image.h stb/stb_truetype.h stb/stb_image_write.h)
file(GLOB_RECURSE BD_GUARDED_ENGINE_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/platform/bindings/*.h ${CMAKE_SOURCE_DIR}/platform/*/src/*.h)

function(bd_write_guard header why)
  set(file ${BD_GUARD_DIR}/${header})
  set(text "#error \"game code may not include ${header}: ${why} (see docs/architecture.md)\"\n")
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} ${text})
endfunction()

foreach(header ${BD_GUARDED_LIBRARY_HEADERS})
  bd_write_guard(${header} "a library header belongs in a binding under platform/bindings/")
endforeach()
foreach(header ${BD_GUARDED_ENGINE_HEADERS})
  bd_write_guard(${header} "use the public headers of platform/<part>/ and platform/engine.h")
endforeach()

function(bd_guard_game_code target)
  target_include_directories(${target} BEFORE PRIVATE ${BD_GUARD_DIR})
endfunction()
