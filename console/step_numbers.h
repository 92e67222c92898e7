#pragma once
// Step numbers: the number an error box gives a failing statement. step = ((its file's place in
// the source files the game handed to the Runtime, from 1) * 1000 + line) * 1000 + sub; sub is 0,
// or in pass k of a loop headed by a Loc on line h, k * 10 + (line - h), so a loop's steps rise
// pass by pass below line h + 1's. A file outside the list (a test) has place 0; step 0 is a wait
// inside the runtime.
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

namespace console {

// The source files whose statements are numbered, by path from the source root.
using SourceFiles = std::span<const std::string_view>;

inline constexpr unsigned kLinesPerFile = 1000;  // no listed file may have more lines
// A loop numbered by passes (Runtime::Loc::pass) keeps its statements within
// the nine lines below its head and makes at most kLoopPasses passes.
inline constexpr unsigned kLinesPerLoop = 10;
inline constexpr unsigned kLoopPasses = 100;
inline constexpr unsigned kStepsPerLine = kLoopPasses * kLinesPerLoop;
// The most files a list may hold before the last one's steps overflow.
inline constexpr std::size_t kMaxSourceFiles =
    std::numeric_limits<unsigned>::max() / (kLinesPerFile * kStepsPerLine) - 1;

// The place (from 1) of the listed file a compiler's path names, matched on
// whole path components at its end; 0 when it names none.
constexpr unsigned source_place(SourceFiles files, std::string_view path) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view name = files[i];
    if (path.size() < name.size() || path.substr(path.size() - name.size()) != name) continue;
    if (path.size() == name.size() || path[path.size() - name.size() - 1] == '/') {
      return static_cast<unsigned>(i + 1);
    }
  }
  return 0;
}

// The sub-step of the statement `offset` lines below a loop's head, in pass `pass`.
constexpr unsigned loop_sub_step(unsigned pass, unsigned offset) {
  return pass * kLinesPerLoop + offset;
}

constexpr unsigned step_number(SourceFiles files, std::string_view path, unsigned line,
                               unsigned sub = 0) {
  return (source_place(files, path) * kLinesPerFile + line) * kStepsPerLine + sub;
}

}  // namespace console
