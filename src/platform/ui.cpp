/*
 * Gathers UI messages from three sources in a fixed order: the posted queue, then SDL's event
 * queue when the window system is real and video is up, then an optional script. SDL events are
 * mapped to UiMessage values, and events the player ignores are dropped. Message boxes, the cursor
 * and web addresses go through SDL, and every box is also echoed to stderr.
 */
#include "platform/ui.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/window_sdl.h"

namespace dova {
namespace {

// PeekUiMessage pops from the front, so posted messages come out in order and before any SDL
// event. DropUiMessages empties the queue.
std::deque<UiMessage> g_posted;
std::function<bool(UiMessage*)> g_script;

// The arrows and Home.
bool FromKey(SDL_Keycode key, UiMessage* m) {
  UiKey k;
  switch (key) {
    case SDLK_LEFT: k = kKeyLeft; break;
    case SDLK_RIGHT: k = kKeyRight; break;
    case SDLK_UP: k = kKeyUp; break;
    case SDLK_DOWN: k = kKeyDown; break;
    case SDLK_HOME: k = kKeyHome; break;
    default: return false;
  }
  *m = {UiMessageKind::kKeyDown, k};
  return true;
}

// Maps one SDL event to a message; false for events the player ignores.
bool FromSdlEvent(const SDL_Event& e, UiMessage* m) {
  switch (e.type) {
    case SDL_QUIT:
      *m = {UiMessageKind::kDestroy};
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: *m = {UiMessageKind::kSetFocus}; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: *m = {UiMessageKind::kKillFocus}; return true;
        case SDL_WINDOWEVENT_EXPOSED: *m = {UiMessageKind::kPaint}; return true;
        case SDL_WINDOWEVENT_CLOSE: *m = {UiMessageKind::kDestroy}; return true;
        case SDL_WINDOWEVENT_MOVED: *m = {UiMessageKind::kMoved, 0, e.window.data1, e.window.data2}; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          *m = {UiMessageKind::kResized, 0, e.window.data1, e.window.data2};
          return true;
        default: return false;
      }
    case SDL_KEYDOWN:
      // Enter and Esc come as keys; every other character as text.
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
        *m = {UiMessageKind::kCharacter, 13};
        return true;
      }
      if (e.key.keysym.sym == SDLK_ESCAPE) {
        *m = {UiMessageKind::kCharacter, 27};
        return true;
      }
      return FromKey(e.key.keysym.sym, m);
    case SDL_TEXTINPUT:
      // Only a single ASCII byte becomes a character. A first byte of 0x80 or above starts a
      // multibyte UTF-8 sequence and is dropped, and so is empty text. Bytes after the first are
      // never read.
      if (static_cast<unsigned char>(e.text.text[0]) >= 0x80 || !e.text.text[0]) return false;
      *m = {UiMessageKind::kCharacter, static_cast<uint32_t>(e.text.text[0])};
      return true;
    case SDL_MOUSEBUTTONDOWN:
      // Only the second click of a left double click becomes a message.
      if (e.button.button != SDL_BUTTON_LEFT || e.button.clicks != 2) return false;
      *m = {UiMessageKind::kDoubleClick, 0, e.button.x, e.button.y};
      return true;
    case SDL_DROPFILE: {
      *m = {UiMessageKind::kDropFile};
      // The path is copied before the SDL-owned string is freed. An empty or missing path yields
      // no message.
      m->text = e.drop.file ? e.drop.file : "";
      SDL_free(e.drop.file);
      return !m->text.empty();
    }
    case SDL_DROPTEXT:
      // Dropped text arrives in the same field and must be freed even though it is ignored.
      SDL_free(e.drop.file);
      return false;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      *m = {UiMessageKind::kLeftButtonUp, 0, e.button.x, e.button.y};
      return true;
    default:
      return false;
  }
}

bool MessagesToStderrOnly() {
  const char* v = std::getenv("DOVAPLAY_MESSAGES");
  // Output goes only to stderr when the variable is exactly "stderr" or there is no real window
  // system.
  return (v && !std::strcmp(v, "stderr")) || !WindowSystemIsReal();
}

}  // namespace

bool PeekUiMessage(UiMessage* message) {
  if (!g_posted.empty()) {
    *message = g_posted.front();
    g_posted.pop_front();
    return true;
  }
  if (WindowSystemIsReal() && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event e;
    // Ignored events are consumed as polling goes on. The loop stops at the first event that maps,
    // and later events stay queued in SDL.
    while (SDL_PollEvent(&e))
      if (FromSdlEvent(e, message)) return true;
  }
  // The script is asked only when the posted queue and SDL both have nothing.
  return g_script && g_script(message);
}

void PostUiMessage(const UiMessage& message) { g_posted.push_back(message); }

void SetUiScript(std::function<bool(UiMessage*)> script) { g_script = std::move(script); }

void DropUiMessages() { g_posted.clear(); }

bool ShowMessageBox(Window* owner, const char* title, const char* text, BoxIcon icon, bool yes_no) {
  std::fprintf(stderr, "%s\n%s\n", title, text);
  if (MessagesToStderrOnly()) {
    if (yes_no) std::fprintf(stderr, "(answered No)\n");
    // Without a box, a Yes/No question answers No (false) and a plain box returns true.
    return !yes_no;
  }
  SDL_Window* parent = owner ? SdlWindowOf(owner) : nullptr;
  uint32_t flags = icon == BoxIcon::kError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  if (!yes_no) {
    if (SDL_ShowSimpleMessageBox(flags, title, text, parent) != 0)
      std::fprintf(stderr, "(no message box: %s)\n", SDL_GetError());
    return true;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData data{flags, parent, title, text, 2, buttons, nullptr};
  int pressed = 0;
  // Button id 1 is Yes and 0 is No, and Escape picks No. A box that cannot be shown counts as No.
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    std::fprintf(stderr, "(no message box: %s; answered No)\n", SDL_GetError());
    return false;
  }
  return pressed == 1;
}

void ShowUiCursor(bool shown) {
  // The cursor is touched only once SDL video has been initialised.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool OpenWebAddress(const std::string& address) {
  std::fprintf(stderr, "Opening %s\n", address.c_str());
  if (!WindowSystemIsReal()) return false;
  return SDL_OpenURL(address.c_str()) == 0;
}

}  // namespace dova
