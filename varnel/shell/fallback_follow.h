// varnel/shell/fallback_follow.h: the window's side of the fallback fonts: the characters its
// frames met that no font has go to the fonts' worker, and the fonts it found join the
// renderer between frames, with everything measured before them forgotten, so that text that
// waited for a font is drawn with it at once and laid out by its new widths.
#pragma once

namespace varnel {

struct App_State;
struct Native_Runner;

// Before a frame: the fonts the worker has ready added to the renderer; true when any was,
// and then the next build measures everything again.
bool fallback_fonts_take(Native_Runner& runner, App_State& app);
// After a frame: the characters it missed handed to the worker.
void fallback_fonts_ask(Native_Runner& runner);

// Forgets the widths and heights the views keep between frames (by snapshot, title or task
// index), as the fonts they were measured with have changed.
void measures_forget(App_State& app);

}  // namespace varnel
