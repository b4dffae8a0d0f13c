# The game as a web site: build-web/site/index.html with the script, the wasm module and the
# preloaded content it loads. The clips are synthesised in the browser at start-up (a WAV download
# would be most of the site), so the synthesiser is linked into the page's program.
set(BD_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(synth ${CMAKE_SOURCE_DIR}/tools/clip-synth)
target_sources(bullion-dash PRIVATE web_run.cpp
  ${synth}/synth.cpp ${synth}/instruments.cpp ${synth}/effects.cpp ${synth}/music.cpp ${synth}/clips.cpp)
set(web ${CMAKE_SOURCE_DIR}/web)
# The link packs the content too, so a changed content file links the page again.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_target_properties(bullion-dash PROPERTIES OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${BD_SITE_DIR}
  LINK_DEPENDS "${web}/shell.html;${web}/pre.js;${web}/library-funcs.json;${content_files}")
target_link_options(bullion-dash PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
  # This emscripten calls its HTML minifier wrongly; the page is small as it is.
  -sMINIFY_HTML=0
  "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/pre.js"
  # SDL's audio needs these runtime functions, which this emscripten does not pull in itself.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
