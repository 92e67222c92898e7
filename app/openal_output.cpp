/*
 * Drives one OpenAL streaming source whose buffers are recycled: processed buffers are unqueued,
 * refilled with a stereo 16-bit block and queued again. Every call first makes the source and
 * buffers lazily.
 */
#include "app/openal_output.h"

namespace app {

void OpenAlOutput::make() {
  if (made_) return;
  made_ = true;
  alGenSources(1, &source_);
  alGenBuffers(console::kOutputBuffers, buffers_);
}

int OpenAlOutput::buffers_processed() {
  make();
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  return processed;
}

int OpenAlOutput::unqueue_buffer() {
  make();
  ALuint name = 0;
  alSourceUnqueueBuffers(source_, 1, &name);
  // Maps the unqueued AL name back to its index in buffers_, which is the index load_and_queue
  // takes.
  for (int i = 0; i < console::kOutputBuffers; ++i) {
    if (buffers_[i] == name) return i;
  }
  return 0;
}

void OpenAlOutput::load_and_queue(int buffer, const console::SoundBlock& block) {
  make();
  alBufferData(buffers_[buffer], AL_FORMAT_STEREO16, block.data(),
               static_cast<ALsizei>(sizeof(console::SoundBlock)), console::kSampleRateHz);
  alSourceQueueBuffers(source_, 1, &buffers_[buffer]);
}

bool OpenAlOutput::playing() {
  make();
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void OpenAlOutput::play() {
  make();
  alSourcePlay(source_);
}

}  // namespace app
