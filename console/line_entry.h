#pragma once
// Typed-line decisions, free of the page and the keys: which entries a
// variable accepts, the value it then takes, and how each typed byte edits
// the entry. Runtime::input_line applies the effects to the page.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

enum class EntryKind { text, number };  // a text or a 32-bit float variable

struct EntryValue {
  std::string text;  // for a text variable
  float number = 0;  // for a number variable
  bool operator==(const EntryValue&) const = default;
};

// The whole entry checked for a variable of `kind`: the value it gives, or
// nothing when the entry is refused. One field only (a comma outside a quoted
// part starts a second one); a leading double quote opens a quoted part that
// the next double quote closes, with nothing after it. A number field is
// empty, "-", ".", "-.", an &H/&O/&B whole number, or a decimal within the
// digit and magnitude limits of a 32-bit float; its value is the decimal read
// as "%f" reads it, rounded to the nearest float.
std::optional<EntryValue> check_entry(std::string_view entry, EntryKind kind);

// What the page must show after one byte.
enum class EntryEffect {
  none,    // nothing changed (ignored byte, full entry, Tab queued, Backspace on empty)
  echo,    // the byte was added: print it at the cursor
  redraw,  // a byte was taken off, or a refused byte taken back: redraw the entry
  bell,    // wait 250 ms
  enter,   // the line is complete
};

class LineEntry {
 public:
  static constexpr std::size_t kMaxBytes = 255;

  explicit LineEntry(EntryKind kind) : kind_(kind) {}

  // True once for each blank that a Tab queued: the caller takes a blank as
  // the next key, without reading one.
  bool take_queued_blank();
  EntryEffect handle(char byte);

  const std::string& text() const { return text_; }
  // The value of the entry as it stands (every entry kept is an accepted one).
  const EntryValue& value() const { return value_; }

 private:
  EntryKind kind_;
  std::string text_;
  EntryValue value_{};
  int queued_blanks_ = 0;
};

}  // namespace console
