#pragma once

#include "app/BrevoxProcessor.h"

/** Reaches what no view is handed: the sample clock the tests move by hand, and what the application lent. */
struct BrevoxProcessorProbe
{
    BrevoxProcessor& processor;

    tv::SampleClock& clock() { return processor.clock; }
    const tv::EditorHost& editorHost() const { return processor.editorHost; }
};
