// The headers nearly every file of a JUCE-linked target reads, compiled once per target. JUCE's module headers
// are found only by targets that link tarvolen_juce; elsewhere this header is empty.
#pragma once

#if __has_include(<juce_audio_utils/juce_audio_utils.h>)
  #include <juce_audio_utils/juce_audio_utils.h>
  #include <juce_dsp/juce_dsp.h>
#endif
