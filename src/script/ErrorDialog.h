// The modal dialog that a script error shows, and the wait for its answer.
// The dialog runs on a thread of its own while the thread that reported the
// error waits: a quit request that comes meanwhile (SIGTERM, SIGINT, the
// window closed, the engine's shutdown) ends the wait, so the game still
// quits while nobody answers.
#ifndef QUERN_SCRIPT_ERROR_DIALOG_H
#define QUERN_SCRIPT_ERROR_DIALOG_H

#include "Prelude.h"

#include <atomic>

// Answers of the dialog: its button ids, and the end of a wait cut short by
// a quit request.
enum ErrorChoice {
    ERROR_CHOICE_CONTINUE = 0,
    ERROR_CHOICE_EXIT = 1,
    ERROR_CHOICE_IGNORE_ALL = 2,
    ERROR_CHOICE_QUIT = 3,
};

class ErrorDialog {
public:
    // Shows the dialog titled "Script Error" with the report and blocks
    // until a button is chosen: "Exit Game" alone for a fatal error, else
    // "Exit Game", "Ignore All" and "Continue". The button's id; "Ignore
    // All" when the dialog cannot be shown. Replaceable, so that tests need
    // no display.
    static int (*Show)(const char* report, bool fatal);

    // Shows the dialog and waits for its answer, or until interrupt (the
    // reporting thread's flags) asks to quit or pollQuit (null: none) finds
    // a quit request; then every script run is asked to stop, the dialog is
    // closed if it can be, and the answer is ERROR_CHOICE_QUIT. The calling
    // thread holds no script lock while it waits.
    static int Ask(const char* report, bool fatal, const std::atomic<uint32_t>& interrupt, bool (*pollQuit)());
};

#endif
