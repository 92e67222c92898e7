#pragma once
// Message boxes of our own: small X windows with a title, lines of text and
// buttons, on a connection of their own so that any thread may show one while
// the window thread runs the event loop. A box stays above the game window and
// takes the keyboard until it is answered: Enter or Space presses the focused
// button (Yes or OK first), Tab and the arrow keys move the focus, Y and N
// answer a Yes/No box, Esc answers an OK box; a mouse click on a button
// answers too. While a box is open the game window takes no keys.
#include <string>

#include "console/seams.h"

namespace app {

enum class BoxButtons { ok, yes_no };

// Shows the box and waits for the answer; true for Yes or OK. When no box can
// be shown, the text goes to standard error and the answer is Yes.
bool show_box(const std::string& title, const std::string& text, BoxButtons buttons);

// The game window that owns the boxes (0: none yet).
void set_box_owner(unsigned long window);
bool any_box_open();

class XMessageBoxes : public console::MessageBoxes {
 public:
  bool ask_yes_no(const std::string& title, const std::string& text) override {
    return show_box(title, text, BoxButtons::yes_no);
  }
};

}  // namespace app
