/*
 * Lists the runtime error numbers the console raises and pairs each with the message its box
 * shows; error_message looks a number up in that table, at compile time too.
 */
#pragma once
// The runtime error numbers and the message the error box shows for each.
namespace console {

constexpr int kIllegalFunctionCall = 5;
constexpr int kBadFileNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kAccessError = 75;
constexpr int kPathNotFound = 76;

struct ErrorText {
  int code;
  const char* message;
};

// Each number appears once; a duplicate would be hidden by the first match in error_message.
inline constexpr ErrorText kErrorTexts[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kBadFileNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kInputPastEnd, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

// A linear scan over the eleven entries; any number not in the table, 0 included, gets
// "Unprintable error".
constexpr const char* error_message(int code) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return e.message;
  }
  return "Unprintable error";
}

}  // namespace console
