// The user-interface services of the player beside its window: messages
// (focus, paint, characters, keys without a character, left button, double
// click, move, resize, dropped file, destroy, quit), message boxes, the
// cursor and opening a web address.
//
// Real windows take their messages from SDL's event queue; headless windows
// (and tests) from a queue that PostUiMessage fills and an optional script.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

namespace dova {

enum class UiMessageKind {
  kSetFocus,
  kKillFocus,
  kPaint,
  kCharacter,     // character: 13 Enter, 27 Esc, or the typed character
  kKeyDown,       // character: a UiKey, a key that types no character
  kLeftButtonUp,  // x, y: client position
  kMoved,         // x, y: the client area's new top-left on the screen
  kDoubleClick,   // left button, x, y: client position
  kResized,       // x, y: the client area's new width and height
  kDropFile,      // text: the path of a file dropped on the window
  kDestroy,       // the window is going (closed by the user or destroyed)
  kQuit,          // the message loop is to end
};

// The keys without a character that the player reacts to.
enum UiKey : uint32_t { kKeyLeft = 1, kKeyRight, kKeyUp, kKeyDown, kKeyHome };

struct UiMessage {
  UiMessageKind kind;
  uint32_t character = 0;
  int32_t x = 0, y = 0;
  std::string text = {};
};

// Takes the next message: first the posted ones, then the window system's,
// then the script's. False when none is waiting.
bool PeekUiMessage(UiMessage* message);

// Queues a message behind the waiting ones.
void PostUiMessage(const UiMessage& message);

// A script asked for messages whenever nothing else is waiting (tests, the
// headless player); it returns false when it has none now. Null removes it.
void SetUiScript(std::function<bool(UiMessage*)> script);

// Drops every waiting message (the script stays).
void DropUiMessages();

enum class BoxIcon { kInformation, kError, kQuestion };

// Shows a message box. The title and text always go to stderr as well; with
// DOVAPLAY_MESSAGES=stderr or no window system they go only there and the
// default answer is taken. A Yes/No box returns true for Yes (default No);
// other boxes return true.
bool ShowMessageBox(Window* owner, const char* title, const char* text, BoxIcon icon, bool yes_no = false);

// Shows or hides the mouse cursor over the player's windows.
void ShowUiCursor(bool shown);

// Makes a real window a child of another program's X11 window (its id);
// false where that cannot be done (headless, another window system).
bool EmbedWindowIn(Window* window, uint64_t parent);

// Opens a web address in the user's browser; false when it cannot.
bool OpenWebAddress(const std::string& address);

}  // namespace dova
