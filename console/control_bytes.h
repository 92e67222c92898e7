#pragma once
// Control bytes: what printing does with them, and how a typed line takes them.
namespace console {

constexpr unsigned char kBell = 7;             // print: 250 ms; typed line: the same
constexpr unsigned char kBackspace = 8;        // typed line: takes the last byte off
constexpr unsigned char kTab = 9;              // blanks up to the next tab stop
constexpr unsigned char kLineFeed = 10;        // print: line end; typed line: ignored
constexpr unsigned char kCursorHome = 11;      // print: top left of the print area
constexpr unsigned char kClearPage = 12;       // print: clears the print area
constexpr unsigned char kCarriageReturn = 13;  // print: line end; typed line: Enter
constexpr unsigned char kCursorRight = 28;     // print: cursor moves; typed line: ignored
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;

}  // namespace console
