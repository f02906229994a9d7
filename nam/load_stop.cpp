/*
 * Lets deep code give up by throwing, by asking the questions of the guards chained on its thread,
 * innermost first.
 */
#include "nam/load_stop.h"

namespace nam
{
namespace
{
thread_local const ScopedStopQuestion* gInnermostQuestion = nullptr;
} // namespace

void stop_if_requested (const std::function<bool()>& stop_requested)
{
    if (stop_requested && stop_requested())
        throw LoadStopped();
}

ScopedStopQuestion::ScopedStopQuestion (std::function<bool()> question)
    : asked (std::move (question)), outer (gInnermostQuestion)
{
    gInnermostQuestion = this;
}

// Guards must end in the reverse order of their making, or an ended one stays linked.
ScopedStopQuestion::~ScopedStopQuestion() { gInnermostQuestion = outer; }

void stop_point()
{
    for (const auto* question = gInnermostQuestion; question != nullptr; question = question->outer)
        stop_if_requested (question->asked);
}
} // namespace nam
