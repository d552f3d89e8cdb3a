#pragma once
// The cursor command loop that follows an interactive page on a graphics
// device: one key at a time, each bound to a command, until Return, line
// feed, "Q" or "q" (or the end of input) ends it.  The terminal conventions
// the commands share are here too; each is judged by the class of the first
// selected device.

#include <cstdint>
#include <optional>
#include <string_view>

#include "graph/call.hpp"
#include "plot/key_input.hpp"

namespace graph {

// What the loop asks xyplot to do next.
enum class LoopOutcome {
  end,       // end the page and return
  redraw,    // the loop has ended the page (pen 999) after changing modes,
             // data or control words: the page again from its scaling step
  dialogue,  // the dialogue-again flag is set: dialogue, device step, page
  page_ended,  // input ended inside a command that had already ended the
               // page (pen 999): return without ending it again
};

// The loop's own items: the command key and the cursor position last read
// (inches, in the frame where the plot origin lies at (1.0, 0.6)).
struct LoopState {
  std::int32_t key = 0;
  float x = 0.0f;
  float y = 0.0f;
};

// What a command leaves behind: nothing (the loop reads the next key) or
// the way the loop ends.
using CommandResult = std::optional<LoopOutcome>;

// Reads and runs cursor commands until one ends the loop.
LoopOutcome cursor_loop(const Call& call);

// Lives from the first cursor loop of a call to the end of its last page.
// Ctrl-C, Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP give the terminal back at
// once and end the program at its next wait for input (or at `finish`);
// that stop, and any other (the end of input at a question), first writes
// what "q" would have: the open page ended, the terminals out of graphics,
// the end record to every device.  The program then ends with status 1.
class LoopSession {
 public:
  explicit LoopSession(const Call& call);
  ~LoopSession();
  LoopSession(const LoopSession&) = delete;
  LoopSession& operator=(const LoopSession&) = delete;

  // After the last page has ended: a signal noted since the last wait for
  // input ends the program now.
  void finish();

 private:
  plot::SignalsRestoreTheTerminal terminal_back_on_signals_;
  int cleanup_ = 0;
};

// --- Conventions shared by the commands ----------------------------------

// Announces a command that then reads cursor positions: on an image display
// the message; on a two-window terminal the text window, the message and
// the graphics window again; on a one-window terminal nothing.
void cursor_announcement(std::string_view text);
// Announces a command that then asks questions: on an image display the
// message; on a two-window terminal the text window and the message; on a
// one-window terminal text mode at the bottom left, no message.
void prompt_announcement(std::string_view text);
// Before text output: the text window, or text mode at the bottom left.
void switch_to_text();
// After questions or text: the graphics window, or graphics mode again.
void return_to_graphics();

// One cursor position and the key pressed there.  False at the end of
// input (or a device without a cursor): the command is then abandoned and
// the loop ends.
bool read_position(float& x, float& y, std::int32_t& key);

// A number line of commands A and C: to the terminal, then to the log.
void number_line_to_terminal_and_log(std::string_view line);
// A number line of commands B and R: to the log only.
void number_line_to_log(std::string_view line);
// " X=" value "Y=" value, each in G15.7 form (35 characters).
std::string coordinate_line(float x, float y);

}  // namespace graph
