// The program's start and end: one running copy, the main window and the About window
// created in order, the event loop, and the closing sequence.
#pragma once

namespace brenik::ui {

// The whole program; returns its exit status.
int RunBrenikSetup(int argc, char** argv);

}  // namespace brenik::ui
