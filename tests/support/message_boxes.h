#pragma once
// Message boxes that answer at once, for runs where no test answers them
// (the scripted driver's boxes wait for the test: virtual_clock.h).
#include <string>
#include <vector>

#include "console/seams.h"

namespace testkit {

// Answers every box with the same answer and keeps the titles of the boxes
// shown. One game thread at a time.
class BoxesAnswering : public console::MessageBoxes {
 public:
  explicit BoxesAnswering(bool yes) : yes_(yes) {}
  bool ask_yes_no(const std::string& title, const std::string&) override {
    titles_.push_back(title);
    return yes_;
  }
  const std::vector<std::string>& titles() const { return titles_; }

 private:
  bool yes_;
  std::vector<std::string> titles_;
};

}  // namespace testkit
