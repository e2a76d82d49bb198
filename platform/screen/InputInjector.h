#pragma once
// Keys and pointer injected into an X11 session through XTest, on a connection of its own.
// Keysyms are X keysyms; a keysym the keyboard map has no keycode for is dropped. Keys
// and buttons still held down through it are let go when it closes: the X server keeps
// them down after the connection that pressed them is gone.
//
// Threads: one thread at a time.
#include <bitset>
#include <cstdint>

namespace platform {

class InputInjector {
 public:
  InputInjector() = default;
  ~InputInjector();
  InputInjector(const InputInjector&) = delete;
  InputInjector& operator=(const InputInjector&) = delete;

  // display: an X display name, or null/empty for $DISPLAY. False when the display
  // cannot be opened or lacks the XTEST extension.
  bool Open(const char* display);
  void Close();
  bool IsOpen() const { return m_display != nullptr; }

  // False when the keysym has no keycode (nothing is sent).
  bool Key(uint32_t keysym, bool down);
  // Moves the pointer to (x, y) on the screen.
  void Move(int x, int y);
  // One motion input at the pointer's own position (a zero move), sent at once, as a
  // user's touch that keeps the session awake. False when the position cannot be read.
  bool NudgeInPlace();
  // X button numbers: 1 to 3 the buttons, 4 and 5 the wheel.
  void Button(int button, bool down);
  // Sends what is queued to the server.
  void Flush();

 private:
  void ReleaseHeld();

  void* m_display = nullptr;  // Display*
  std::bitset<256> m_heldKeys;  // by keycode
  unsigned m_heldButtons = 0;   // bit n for button n
};

}  // namespace platform
