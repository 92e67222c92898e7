#pragma once
// The program's start: sound device, program folder, clock origin, page, the
// game and display threads, then the window and its event loop on this
// thread. Never returns; the process ends with status 0 through the display
// thread's shutdown, or at start-up with 111 (no sound device), 222 (no sound
// context) or 1 (no suitable display mode).
namespace app {

[[noreturn]] void runtime_main(int argc, char** argv);

}  // namespace app
