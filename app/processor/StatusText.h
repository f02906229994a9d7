#pragma once

#include "rig/model/Report.h"

namespace tv
{
/**
    One piece of news for the status line, as data: lines, each keys of the translation table (the Portuguese
    text, e.g. "Preset salvo:") and the detail that follows them as it is (a file name, a path, names the player
    chose). The view translates the keys where the news is shown and puts the detail after them, so a name that
    happens to read like a message is never translated and nothing takes a finished sentence apart. It has the
    shape of the rig's own reports (a block file's load, a preset's warnings, the data folder's notes), which
    are shown as they come.
*/
using StatusText = rig::Report;
} // namespace tv
