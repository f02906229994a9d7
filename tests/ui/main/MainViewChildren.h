/*
 * Hands a test a reference to one part of a main view by passing childById the part's type, its id
 * and a phrase naming the parent. The ids are spelled out here once, so an id renamed in the view
 * has to be renamed here as well. Both level strips have the same type and differ by id alone. The
 * view comes in const but the part goes out mutable, so tests can press, resize and repaint it.
 */
#pragma once

#include "tests/ui/support/ChildById.h"
#include "ui/main/MainView.h"

namespace testing_support
{
/** The main view's parts, found among its children by what they are, as a player finds them on the screen. */
inline ui::HeaderBar& headerOf (const ui::MainView& view) { return childById<ui::HeaderBar> (view, "view.header", "the main view"); }
inline ui::GridView& gridOf (const ui::MainView& view) { return childById<ui::GridView> (view, "view.grid", "the main view"); }
inline ui::Browser& browserOf (const ui::MainView& view) { return childById<ui::Browser> (view, "view.browser", "the main view"); }
inline ui::BlockPanel& blockPanelOf (const ui::MainView& view) { return childById<ui::BlockPanel> (view, "view.panel", "the main view"); }
inline ui::LevelStrip& inputStripOf (const ui::MainView& view) { return childById<ui::LevelStrip> (view, "strip.input", "the main view"); }
inline ui::LevelStrip& outputStripOf (const ui::MainView& view) { return childById<ui::LevelStrip> (view, "strip.output", "the main view"); }
inline ui::GigViewOverlay& stageViewOf (const ui::MainView& view) { return childById<ui::GigViewOverlay> (view, "overlay.stage", "the main view"); }
inline ui::TunerOverlay& tunerOverlayOf (const ui::MainView& view) { return childById<ui::TunerOverlay> (view, "overlay.tuner", "the main view"); }
inline ui::MidiOverlay& midiOverlayOf (const ui::MainView& view) { return childById<ui::MidiOverlay> (view, "overlay.midi", "the main view"); }
} // namespace testing_support
