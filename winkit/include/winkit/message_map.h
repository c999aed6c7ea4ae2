// Message maps: a window class lists the messages, commands and
// notifications it handles, in order, one entry each, and hands what it
// leaves alone on through chain entries (a mixin, a base window) and then to
// the default procedure.
//
//   bool NetBar::ProcessWindowMessage(HWND window, UINT message, WPARAM w, LPARAM l, LRESULT& result) {
//     static const winkit::MessageEntry<NetBar> map[] = {
//         winkit::OnMessage(WM_CREATE, &NetBar::OnCreate),
//         winkit::OnCommand(32902, &NetBar::OnSignIn),
//         winkit::OnCommandRange(33303, 33305, &NetBar::OnMode),
//         winkit::OnNotify(kToolbarId, TBN_DROPDOWN, &NetBar::OnDropDown),
//         winkit::Chain(&NetBar::ForwardNotifications),
//     };
//     return winkit::DispatchMap(this, map, window, message, w, l, result);
//   }
//
// Handlers take typed parameters and a `handled` flag that starts true; a
// handler that clears it lets the search go on with the next entry. A
// handler that throws is the window's failure: the entry answers its failure
// value (-1 for WM_CREATE, 0 otherwise, or the one given with Failing) and
// the failure is logged; nothing unwinds into the system.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <stddef.h>

#include <type_traits>

#include "winkit/window_boundary.h"

namespace winkit {

enum class EntryKind : unsigned char { kMessage, kCommand, kNotify, kChain };

template <class T>
struct MessageEntry {
  typedef LRESULT (T::*MessageHandler)(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  typedef LRESULT (T::*CommandHandler)(WORD code, WORD id, HWND control, bool& handled);
  typedef LRESULT (T::*NotifyHandler)(int id, NMHDR* header, bool& handled);
  typedef bool (T::*ChainHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  EntryKind kind;
  UINT first;       // message, or the first command / control id
  UINT last;        // the last message or id of the range
  bool anyCode;     // commands and notifications: every code matches
  int code;         // the command's notification code, or the notification code
  LRESULT failure;  // answered when the handler throws
  MessageHandler onMessage;
  CommandHandler onCommand;
  NotifyHandler onNotify;
  ChainHandler chain;

  constexpr MessageEntry(EntryKind kind, UINT first, UINT last, bool anyCode, int code, LRESULT failure,
                         MessageHandler onMessage, CommandHandler onCommand, NotifyHandler onNotify,
                         ChainHandler chain)
      : kind(kind), first(first), last(last), anyCode(anyCode), code(code), failure(failure),
        onMessage(onMessage), onCommand(onCommand), onNotify(onNotify), chain(chain) {}

  // An entry of a base class or mixin C of T, for T's map.
  template <class C, class = typename std::enable_if<std::is_base_of<C, T>::value && !std::is_same<C, T>::value>::type>
  constexpr MessageEntry(const MessageEntry<C>& other)
      : kind(other.kind), first(other.first), last(other.last), anyCode(other.anyCode), code(other.code),
        failure(other.failure), onMessage(other.onMessage), onCommand(other.onCommand),
        onNotify(other.onNotify), chain(other.chain) {}

  // The same entry with another failure value.
  constexpr MessageEntry Failing(LRESULT value) const {
    MessageEntry entry = *this;
    entry.failure = value;
    return entry;
  }
};

constexpr UINT kAnyId = 0xFFFFFFFFu;

// The answer of a failed handler when the entry names none.
constexpr LRESULT DefaultFailure(UINT message) {
  return message == WM_CREATE ? -1 : 0;
}

template <class C>
constexpr MessageEntry<C> OnMessage(UINT message, LRESULT (C::*handler)(UINT, WPARAM, LPARAM, bool&)) {
  return {EntryKind::kMessage, message, message, true, 0, DefaultFailure(message), handler, nullptr, nullptr, nullptr};
}

template <class C>
constexpr MessageEntry<C> OnMessageRange(UINT first, UINT last, LRESULT (C::*handler)(UINT, WPARAM, LPARAM, bool&)) {
  return {EntryKind::kMessage, first, last, true, 0, 0, handler, nullptr, nullptr, nullptr};
}

// WM_COMMAND from `id` with any notification code.
template <class C>
constexpr MessageEntry<C> OnCommand(UINT id, LRESULT (C::*handler)(WORD, WORD, HWND, bool&)) {
  return {EntryKind::kCommand, id, id, true, 0, 0, nullptr, handler, nullptr, nullptr};
}

// WM_COMMAND from `id` with the notification code `code` (BN_CLICKED, EN_CHANGE, ...).
template <class C>
constexpr MessageEntry<C> OnCommand(UINT id, int code, LRESULT (C::*handler)(WORD, WORD, HWND, bool&)) {
  return {EntryKind::kCommand, id, id, false, code, 0, nullptr, handler, nullptr, nullptr};
}

template <class C>
constexpr MessageEntry<C> OnCommandRange(UINT first, UINT last, LRESULT (C::*handler)(WORD, WORD, HWND, bool&)) {
  return {EntryKind::kCommand, first, last, true, 0, 0, nullptr, handler, nullptr, nullptr};
}

template <class C>
constexpr MessageEntry<C> OnCommandRange(UINT first, UINT last, int code,
                                         LRESULT (C::*handler)(WORD, WORD, HWND, bool&)) {
  return {EntryKind::kCommand, first, last, false, code, 0, nullptr, handler, nullptr, nullptr};
}

// WM_NOTIFY from control `id` with the code `code`.
template <class C>
constexpr MessageEntry<C> OnNotify(UINT id, int code, LRESULT (C::*handler)(int, NMHDR*, bool&)) {
  return {EntryKind::kNotify, id, id, false, code, 0, nullptr, nullptr, handler, nullptr};
}

// WM_NOTIFY with the code `code` from any control.
template <class C>
constexpr MessageEntry<C> OnNotifyCode(int code, LRESULT (C::*handler)(int, NMHDR*, bool&)) {
  return {EntryKind::kNotify, 0, kAnyId, false, code, 0, nullptr, nullptr, handler, nullptr};
}

// WM_NOTIFY from the controls `first` to `last` with the code `code`.
template <class C>
constexpr MessageEntry<C> OnNotifyRange(UINT first, UINT last, int code, LRESULT (C::*handler)(int, NMHDR*, bool&)) {
  return {EntryKind::kNotify, first, last, false, code, 0, nullptr, nullptr, handler, nullptr};
}

// Every WM_NOTIFY from the controls `first` to `last`.
template <class C>
constexpr MessageEntry<C> OnNotifyRange(UINT first, UINT last, LRESULT (C::*handler)(int, NMHDR*, bool&)) {
  return {EntryKind::kNotify, first, last, true, 0, 0, nullptr, nullptr, handler, nullptr};
}

// Hands the message to a mixin's or base window's map: a member of the
// window class or of one of its bases. Chain to a base window's map through
// a function of its own, not the virtual ProcessWindowMessage (that would
// call the derived map again).
template <class C>
constexpr MessageEntry<C> Chain(bool (C::*handler)(HWND, UINT, WPARAM, LPARAM, LRESULT&)) {
  return {EntryKind::kChain, 0, 0, true, 0, 0, nullptr, nullptr, nullptr, handler};
}

namespace internal {

template <class T>
bool Matches(const MessageEntry<T>& entry, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (entry.kind) {
    case EntryKind::kMessage:
      return message >= entry.first && message <= entry.last;
    case EntryKind::kCommand: {
      if (message != WM_COMMAND) return false;
      UINT id = LOWORD(wParam);
      int code = HIWORD(wParam);
      return id >= entry.first && id <= entry.last && (entry.anyCode || code == entry.code);
    }
    case EntryKind::kNotify: {
      if (message != WM_NOTIFY || !lParam) return false;
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      UINT_PTR id = header->idFrom;
      bool idMatches = entry.last == kAnyId || (id >= entry.first && id <= entry.last);
      return idMatches && (entry.anyCode || static_cast<int>(header->code) == entry.code);
    }
    case EntryKind::kChain:
      return true;
  }
  return false;
}

}  // namespace internal

// Runs the first matching entries of `map` in order until one handles the
// message; true when one did (`result` holds its answer).
template <class T, size_t N>
bool DispatchMap(T* self, const MessageEntry<T> (&map)[N], HWND window, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT& result) {
  for (const MessageEntry<T>& entry : map) {
    if (!internal::Matches(entry, message, wParam, lParam)) continue;
    bool handled = true;
    try {
      switch (entry.kind) {
        case EntryKind::kMessage:
          result = (self->*entry.onMessage)(message, wParam, lParam, handled);
          break;
        case EntryKind::kCommand:
          result = (self->*entry.onCommand)(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), handled);
          break;
        case EntryKind::kNotify:
          result = (self->*entry.onNotify)(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->idFrom),
                                           reinterpret_cast<NMHDR*>(lParam), handled);
          break;
        case EntryKind::kChain:
          handled = (self->*entry.chain)(window, message, wParam, lParam, result);
          break;
      }
    } catch (...) {
      result = entry.kind == EntryKind::kChain ? DefaultFailure(message) : entry.failure;
      ReportHandlerFailure(window, message);
      return true;
    }
    if (handled) return true;
  }
  return false;
}

}  // namespace winkit
