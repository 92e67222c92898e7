#pragma once
// The five seams between the runtime and the world. The real program (app/)
// and the tests (tests/support/) each provide their side of every one.
//   time           TimeSource, below
//   message boxes  MessageBoxes, below
//   keys           KeyEvent (keyboard.h): the window thread or a test hands
//                  each key-down to Runtime::key_down (runtime.h), which
//                  buffers it in the KeyBuffer (key_buffer.h)
//   sound          SoundOutput (sound_output.h), fed by SoundStream::feed
//   files          FileSystem (file_system.h), under the file table
#include <cstdint>
#include <optional>
#include <string>

#include "console/file_system.h"
#include "console/keyboard.h"
#include "console/sound_output.h"

namespace console {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Milliseconds since the process started (wraps at 32 bits).
  virtual std::uint32_t process_ms() = 0;
  // Wall clock in whole seconds since the epoch.
  virtual std::int64_t wall_seconds() = 0;
  // Local time of day of a wall clock reading, in whole seconds since midnight;
  // nothing when it cannot be formed.
  virtual std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) = 0;
  // Sleeps about ms milliseconds. A test clock may return early when something
  // happens (a key goes down, a stop is requested); callers that need the full
  // time loop on process_ms().
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Gives up the rest of the time slice. key_buffer_empty tells whether the
  // key poll that yields has found nothing (a test clock idles there).
  virtual void yield_slice(bool key_buffer_empty) = 0;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // System-modal box with Yes and No, no icon; true for Yes.
  virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
};

}  // namespace console
