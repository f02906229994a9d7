#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    Ends the pressed look of the buttons in a screen that was just hidden. After a click quicker than a frame JUCE
    shows the button pressed a moment longer, on a timer of the button's own (ten ticks a second) that stops only
    once the button has been painted again; a button whose click hid its own screen is not painted again until the
    screen shows, and its timer runs on all that time. A button's own hiding ends the pressed look at once.
    Message thread.
*/
void settleButtonsIn (juce::Component& hiddenScreen);
} // namespace ui
