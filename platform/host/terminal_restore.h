// What gives the terminal back on every way out: a signal that ends the program, exit(), and the
// backend's own Close. Kept apart from the backend because its handlers may do only
// async-signal-safe work: everything they need is prepared here beforehand.
#pragma once

#include <string>

namespace platform::terminal_restore {

// Saves the terminal modes of inFd and takes the ending signals, SIGCONT and exit() for the
// restore written to outFd. Called before ncurses starts, so that it leaves these signals to us.
void Take(int inFd, int outFd);
// The ending signals back to what they were before Take.
void Release();
// The bytes that give the terminal its ordinary rendition, cursor and screen back. Built by the
// backend from the terminal's description; longer ones are cut.
void SetSequence(const std::string& bytes);
// Whether a restore is due: false while a child program has the terminal or after Close.
bool Active();
void SetActive(bool on);
// The modes saved by Take back on the terminal.
void RestoreModes();
// While a child program has the terminal, Ctrl-C and Ctrl-\ are its business and must not end us.
void SetChildHasTerminal(bool childHasTerminal);
// Whether the program was continued after a stop since last asked: the terminal's cursor and
// rendition are then what ncurses' repaint left, not what we last drew.
bool TakeContinued();

}  // namespace platform::terminal_restore
