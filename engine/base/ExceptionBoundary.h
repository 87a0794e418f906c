#pragma once
// The one place where a failure that ends a user action is shown: every slot,
// event handler and timer handler of a window runs its body through it. The
// silent abort (EAbort) ends the action without a word; any other exception
// goes to the error box (ErrorMsg, so tests and batch runs see it through the
// message presenter). Nothing passes on: Qt's event loop must never unwind.
//
//     void TMyForm::keyPressEvent(QKeyEvent* e)
//     {
//         Guarded([&] { HandleKey(e); });
//     }
//     connect(button, &QPushButton::clicked, this, GuardedSlot([this] { Print(); }));

#include <exception>
#include <type_traits>
#include <utility>

// Shows the exception being handled (call it inside a catch block).
void HandleCurrentException() noexcept;
// Shows the exception e the same way.
void HandleException(std::exception_ptr e) noexcept;

// Runs f; a failure is shown as above. True when f returned normally.
template <typename F>
bool Guarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

// A slot for connect() that runs f through the boundary. The signal's
// arguments are passed on when f takes them; else f is called without.
template <typename F>
auto GuardedSlot(F f)
{
    return [f = std::move(f)](auto&&... args) mutable {
        Guarded([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    };
}
