#pragma once
// A test switch for driving the real program: when the environment names a script
// (KALPORA_AUTOMATION) and a transcript file (KALPORA_AUTOMATION_LOG), the program runs the
// script's steps on the user-interface thread, one every 250 ms, and writes one transcript line
// per step ("ok <step>" or "fail <step>"), then "done". A failed step ends the message loop with
// exit code 3. Without both variables nothing happens. Steps, one a line ("#" starts a comment):
//   click NAME          activate the named control of the newest visible window that has one
//   select NAME INDEX   choose an item of a combo box
//   page N              "mainTabs" of the main window shows page N
//   visible NAME        the named control is shown (hidden NAME: it is not)
//   window SKIN         a visible window built from the layout file exists
//   login NICKNAME      shows a logged-in user of that name in the user area (nothing is stored)
//   hover NAME          the pointer moves onto the named control of the main window
//   open DIALOG         opens a dialog the window has no button for (hint, clear, pwd, ocr,
//                       finished, update), modally
//   shot FILE           saves a PNG picture of the newest visible window (screen FILE: the screen)
//   drop PATH[\tPATH...] drops the files (native paths, separated by tabs) on the main window, as
//                       a file manager does; the current page takes them
//   type NAME TEXT      sets the text of the named edit (the rest of the line, UTF-8)
//   input NAME TEXT     replaces the edit's text as a user's typing does ("textchanged" is sent)
//   text NAME TEXT      the named control's text is TEXT (the rest of the line, UTF-8)
//   image NAME IMAGE    the named control shows the image IMAGE (a skin image or one the program
//                       registered, such as the avatar "headerimg.jpg") as its background
//   wait SECONDS STEP   runs STEP again every 250 ms until it succeeds; fails after SECONDS
//   sleep SECONDS       lets the program run for a while (to picture work in progress)
// A step that opens a modal dialog does not hold the script up: the next steps run inside the
// dialog's loop, so they can answer it.

#include <string>
#include <vector>

namespace shell::automation {

// Reads the environment and starts the script; user-interface thread.
void start_if_asked();

// Runs one step now; the transcript line's verdict. User-interface thread.
bool run_step(const std::string& step);

} // namespace shell::automation
