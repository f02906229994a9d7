#pragma once

#include "ui/setup/ConfirmRow.h"

namespace ui
{
/** Reads what a checklist row shows. */
struct ConfirmRowProbe
{
    const ConfirmRow& row;

    const juce::String& title() const { return row.title; }
    bool isConfirmed() const { return row.confirmed; }
};
} // namespace ui
