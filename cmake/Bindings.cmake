# One object library per folder of platform/bindings/, linked with the library it binds. Each
# library is REQUIRED by the binding that needs it, so a missing one is named at configure time.
set(BD_BINDINGS "")

function(bd_binding name)
  cmake_parse_arguments(binding "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/bindings/${name}/*.cpp)
  add_library(bd_binding_${name} OBJECT ${sources})
  target_link_libraries(bd_binding_${name} PUBLIC bd_core ${binding_LIBS})
  set(BD_BINDINGS ${BD_BINDINGS} bd_binding_${name} PARENT_SCOPE)
endfunction()

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
# The desktop loads GL through libepoxy; the web links GLES 3 (WebGL 2) directly.
add_library(bd_gl INTERFACE)
if(NOT EMSCRIPTEN)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  target_link_libraries(bd_gl INTERFACE PkgConfig::EPOXY)
endif()
find_package(box2d CONFIG REQUIRED)
# Bullet's config package carries broken relative paths; the find module works.
find_package(Bullet MODULE REQUIRED)
add_library(bd_bullet INTERFACE)
target_include_directories(bd_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bd_bullet INTERFACE ${BULLET_LIBRARIES})
find_package(SQLite3 REQUIRED)

# Where the system ships a library's static archive as well, the desktop links that: each shared
# object costs every start-up its loading and symbol lookups. The web links archives anyway.
if(NOT EMSCRIPTEN)
  find_library(BD_SQLITE3_ARCHIVE NAMES libsqlite3.a)
  find_library(BD_STB_ARCHIVE NAMES libstb.a)
  if(BD_SQLITE3_ARCHIVE)
    set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${BD_SQLITE3_ARCHIVE} INTERFACE_LINK_LIBRARIES "m;${CMAKE_DL_LIBS}")
  endif()
  if(BD_STB_ARCHIVE)
    set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES "${BD_STB_ARCHIVE};m")
  endif()
endif()

bd_binding(headless)
bd_binding(local)
bd_binding(sqlite LIBS SQLite::SQLite3)
bd_binding(gl LIBS bd_gl PkgConfig::STB)
bd_binding(sdl LIBS SDL2::SDL2 bd_gl PkgConfig::STB)
bd_binding(mixer LIBS SDL2_mixer::SDL2_mixer SDL2::SDL2)
bd_binding(bullet LIBS bd_bullet)
bd_binding(box2d LIBS box2d::box2d)
if(EMSCRIPTEN)
  bd_binding(web)
endif()
