#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/ui/Constants.h"

// Handler tables: each window class lists the messages it handles; a class's table names its base
// class's table, and the dispatch walks from the most derived table down, first match wins.
//
//   const ui::HandlerEntry kEntries[] = {ui::OnCommand<&MyDialog::OnApply>(IDC_APPLY)};
//   const ui::HandlerTable MyDialog::kHandlers = ui::MakeHandlerTable(&ui::Dialog::kHandlers, kEntries);
//   const ui::HandlerTable& Handlers() const override { return kHandlers; }
//
// Handler members take one of three forms: void(), LRESULT(WPARAM, LPARAM) or void(NMHDR*, LRESULT*).
namespace ui {

class Wnd;

// Returns whether the message was handled; `result` is the window procedure's answer.
using HandlerFunction = bool (*)(Wnd& self, WPARAM wParam, LPARAM lParam, LRESULT& result);

struct HandlerEntry {
    UINT message = 0;  // reflected messages: WM_REFLECT_BASE + message
    UINT code = 0;     // WM_COMMAND and WM_NOTIFY: the notification code
    UINT id = 0;       // WM_COMMAND and WM_NOTIFY (not reflected): the control or command id
    HandlerFunction handler = nullptr;
};

struct HandlerTable {
    const HandlerTable* base = nullptr;
    const HandlerEntry* entries = nullptr;
    size_t count = 0;
};

template <size_t N>
constexpr HandlerTable MakeHandlerTable(const HandlerTable* base, const HandlerEntry (&entries)[N]) {
    return HandlerTable{base, entries, N};
}

namespace detail {

template <class Member>
struct MemberClass;
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...)> {
    using type = C;
};

template <auto Member>
bool Invoke(Wnd& self, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    using Class = typename MemberClass<decltype(Member)>::type;
    auto& object = static_cast<Class&>(self);
    if constexpr (std::is_invocable_v<decltype(Member), Class&>) {
        (object.*Member)();
        result = 0;
    } else if constexpr (std::is_invocable_v<decltype(Member), Class&, NMHDR*, LRESULT*>) {
        result = 0;
        (object.*Member)(reinterpret_cast<NMHDR*>(lParam), &result);
    } else {
        result = (object.*Member)(wParam, lParam);
    }
    return true;
}

}  // namespace detail

// Any message (ON_MESSAGE).
template <auto Member>
constexpr HandlerEntry OnMessage(UINT message) {
    return {message, 0, 0, &detail::Invoke<Member>};
}
// WM_COMMAND from a menu, an accelerator or a control's notification (ON_COMMAND, ON_BN_CLICKED ...).
template <auto Member>
constexpr HandlerEntry OnCommand(UINT id, UINT code = 0) {
    return {win::WM_COMMAND, code, id, &detail::Invoke<Member>};
}
// WM_NOTIFY from a control (ON_NOTIFY).
template <auto Member>
constexpr HandlerEntry OnNotify(UINT code, UINT id) {
    return {WM_NOTIFY, code, id, &detail::Invoke<Member>};
}
// A message that the parent reflects back to the control (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT,
// WM_CTLCOLOR* and WM_DRAWITEM reflection); `code` for WM_COMMAND and WM_NOTIFY.
template <auto Member>
constexpr HandlerEntry OnReflect(UINT message, UINT code = 0) {
    return {WM_REFLECT_BASE + message, code, 0, &detail::Invoke<Member>};
}

}  // namespace ui
