#pragma once

#include <functional>
#include <stdexcept>

namespace nam
{
/** A load given up because its caller asked it to stop (`DspLoadOptions::stop_requested`). */
class LoadStopped : public std::runtime_error
{
public:
    LoadStopped() : std::runtime_error ("The model load was stopped.") {}
};

/** Throws `LoadStopped` when `stop_requested` is set and says so. */
void stop_if_requested (const std::function<bool()>& stop_requested);

/**
    For its lifetime, `stop_point` on this thread also asks `question`, so that the long stages of building a model
    (its history, its partition spectra, its resampled responses) give up between their pieces when the load is no
    longer wanted; they have no options to carry the question. An empty question asks nothing. Nests.
*/
class ScopedStopQuestion
{
public:
    explicit ScopedStopQuestion (std::function<bool()> question);
    ~ScopedStopQuestion();

    ScopedStopQuestion (const ScopedStopQuestion&) = delete;
    ScopedStopQuestion& operator= (const ScopedStopQuestion&) = delete;

private:
    friend void stop_point(); // it alone walks the questions in force on its thread
    std::function<bool()> asked;
    const ScopedStopQuestion* outer;
};

/** Throws `LoadStopped` when a question in force on this thread says stop; nothing outside every question.
    Cheap enough for every piece of a few milliseconds' work. */
void stop_point();
} // namespace nam
