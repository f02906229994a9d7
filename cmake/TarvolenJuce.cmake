# JUCE is compiled once, into tarvolen_juce; every target of ours links it and never a juce:: module
# directly, so the modules' sources are not compiled a second time.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(tarvolen_juce STATIC)
# Without juce::juce_recommended_config_flags: it only repeats the build type's optimisation level, and passed on
# to every target after the target's own options, it would override the lighter level the tests are built at.
target_link_libraries(tarvolen_juce
  PRIVATE juce::juce_audio_utils juce::juce_dsp
          juce::juce_audio_plugin_client)
# Without JUCE's JACK type: the program's own (services/audio/jack/JackDeviceType.h) is the only one, and JUCE's would
# open and close a client of its own at every start, before the program could put its own in its place.
target_compile_definitions(tarvolen_juce PUBLIC
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
  JUCE_ALSA=1 JUCE_JACK=0 JUCE_PLUGINHOST_VST3=1 JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  )
# The module targets are INTERFACE libraries; re-export their include paths and definitions by hand.
# SYSTEM keeps JUCE's own warnings out of ours.
target_include_directories(tarvolen_juce SYSTEM INTERFACE $<TARGET_PROPERTY:tarvolen_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tarvolen_juce INTERFACE $<TARGET_PROPERTY:tarvolen_juce,COMPILE_DEFINITIONS>)

# Debian's JUCE uses the system codecs but never links flac and vorbis itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TARVOLEN_JUCE_SYSLIBS REQUIRED IMPORTED_TARGET
  libpng libjpeg flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(tarvolen_juce PUBLIC PkgConfig::TARVOLEN_JUCE_SYSLIBS)
set_target_properties(tarvolen_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# A thread-sanitized tree instruments JUCE as well. Its lock-free hand-overs (juce::SpinLock, the convolution's
# engine hand-over, the start and stop of a juce::Thread) are compiled inside JUCE: unseen, ThreadSanitizer would
# take everything they guard for a race.
if(TARVOLEN_THREAD_TESTS_ONLY)
  target_compile_options(tarvolen_juce PRIVATE -fsanitize=thread)
endif()
