#pragma once
// The sound output on OpenAL Soft: one streaming source with four buffers on
// the current context. The device and context are opened at start-up; the
// source and its buffers are made at the first sound. Display thread only.
#include <AL/al.h>

#include "console/sound_output.h"

namespace app {

class OpenAlOutput : public console::SoundOutput {
 public:
  // Makes no AL calls: the source lives until the device is closed.
  ~OpenAlOutput() override = default;

  int buffers_processed() override;
  int unqueue_buffer() override;
  void load_and_queue(int buffer, const console::SoundBlock& block) override;
  bool playing() override;
  void play() override;

 private:
  void make();

  bool made_ = false;
  ALuint source_ = 0;
  ALuint buffers_[console::kOutputBuffers] = {};
};

}  // namespace app
