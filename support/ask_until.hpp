// The ask-until-valid loop: a question whose answer the program checks
// beyond what the keyword prompt itself refuses is asked again until the
// check accepts the answer.
//
//   ask()          puts the question (any menu lines first, then the
//                  keyword prompt) and returns the answer.  It starts from
//                  the default every time, so that a refused answer never
//                  becomes the next default.
//   check(answer)  returns either
//                  - a text: empty accepts the answer; any other text is
//                    the refusal, said at error level -1 before the
//                    question comes again; or
//                  - a bool: true accepts the answer; false asks again
//                    (the check has said why, when anything needs saying).
//   refusal        with a bool check, the text said at level -1 for a
//                  refused answer.
//
// End of input at the prompt stops the program (the prompt sees to that).
// A question that reads nothing (a preset or default answer, no line typed)
// cannot get a different answer by being asked again: when such an answer
// is refused twice in a row with nothing read in between, the program stops
// with a fatal error rather than ask for ever.
//
//   const std::int32_t row = support::ask_until(
//       [] { std::int32_t row = 1; support::usrinp(std::span(&row, 1), 1, "IROW=", "...");
//            return row; },
//       [&](std::int32_t row) { return row >= 1 && row <= rows; },
//       "The row number must lie between 1 and " + std::to_string(rows));
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "support/messages.hpp"

namespace support {

namespace ask_until_detail {

// How much input the dialogue has taken so far: lines and keys read from
// the terminal and preset answers taken from the key buffer.  An answer
// asked again without this changing is the same answer.
std::uint64_t input_taken();

// Stops the program: a refused answer was given again without any input.
[[noreturn]] void no_other_answer();

// Watches a run of refusals for a question that reads nothing.
class SpinGuard {
 public:
  SpinGuard() : taken_(input_taken()) {}
  // Called after each refusal; stops the program on the second refusal in
  // a row with no input taken in between.
  void refused() {
    const std::uint64_t now = input_taken();
    if (now == taken_ && ++idle_ >= 2) no_other_answer();
    if (now != taken_) idle_ = 0;
    taken_ = now;
  }

 private:
  std::uint64_t taken_;
  int idle_ = 0;
};

}  // namespace ask_until_detail

template <class Ask, class Check>
  requires std::invocable<Ask&>
auto ask_until(Ask&& ask, Check&& check) -> std::invoke_result_t<Ask&> {
  using Answer = std::invoke_result_t<Ask&>;
  using Verdict = std::invoke_result_t<Check&, const Answer&>;
  ask_until_detail::SpinGuard guard;
  for (;;) {
    Answer answer = ask();
    if constexpr (std::same_as<std::remove_cvref_t<Verdict>, bool>) {
      if (check(std::as_const(answer))) return answer;
    } else {
      static_assert(std::convertible_to<Verdict, std::string_view>,
                    "a check returns bool or a refusal text");
      const auto why = check(std::as_const(answer));
      if (std::string_view(why).empty()) return answer;
      error(-1, why);
    }
    guard.refused();
  }
}

template <class Ask, class Check>
  requires std::invocable<Ask&>
auto ask_until(Ask&& ask, Check&& accepted, std::string_view refusal)
    -> std::invoke_result_t<Ask&> {
  using Answer = std::invoke_result_t<Ask&>;
  return ask_until(std::forward<Ask>(ask), [&](const Answer& answer) {
    return accepted(answer) ? std::string_view() : refusal;
  });
}

}  // namespace support
