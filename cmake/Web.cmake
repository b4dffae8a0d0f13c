# The browser build (emcmake): exceptions on (the engine reports bad content and stores by throwing,
# and emscripten turns throws into aborts by default), no benchmarks, and programs that run under
# node (tools and test suites) see the host's files.
add_compile_options(-fexceptions)
# This libc++ has coroutines only as <experimental/coroutine>, which the engine falls back to.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
set(BD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# A program run by node on the build machine (the clip synthesiser, the test suites).
function(bd_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
endfunction()

# Tests that need what node lacks: an audio device for the mixer, a child process for the content
# checker's command line, and file permissions, locks, size limits and special files, which
# emscripten's file system does not carry over from the host; and the sprites drawn at build time,
# which the web build does without (a browser draws as it goes).
set(BD_NODE_SKIPPED_TESTS "MixerAudio.*:ContentCheckTool.*:DrawnAtBuildTime.*:StoreTest.APathThatIsNotARegularFileIsRefusedAndLeftAlone:StoreTest.AStoreHeldByAnotherWriterIsWaitedForThenLeftAsItIs:StoreTest.AStoreThatCannotBeWrittenIsLeftAsItIsAndPlayedFromWhatItHolds:StoreTest.AGameReadsBackEachOfItsWritesAfterAnEarlierRead:StoreTest.OneGameAtATimeOnAStoreFile:ContentCheck.AnEntryThatCannotBeLookedAtAndAFolderThatCannotBeReadAreReportedAndTheCheckGoesOn")
