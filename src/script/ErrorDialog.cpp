#include "Prelude.h"

#include "script/ErrorDialog.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Wait.h"
#include "platform/PlatformProcess.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

namespace {

int ShowMessageBox(const char* report, bool fatal) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ERROR_CHOICE_EXIT, "Exit Game"},
        {0, ERROR_CHOICE_IGNORE_ALL, "Ignore All"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ERROR_CHOICE_CONTINUE, "Continue"},
    };
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = "Script Error";
    data.message = report;
    data.numbuttons = fatal ? 1 : 3;
    data.buttons = buttons;
    data.colorScheme = nullptr;
    int choice = ERROR_CHOICE_IGNORE_ALL;
    if (SDL_ShowMessageBox(&data, &choice) < 0)
        return ERROR_CHOICE_IGNORE_ALL;
    return choice;
}

// Shared by the waiting thread and the dialog's thread, which may outlive
// the wait when a quit cuts it short.
struct PendingDialog {
    std::mutex Mutex;
    std::condition_variable Answered;
    std::string Report;
    bool Fatal = false;
    bool Done = false;
    int Choice = ERROR_CHOICE_IGNORE_ALL;
    // The dialog thread's id, for the processes it starts (SDL shows its
    // message box from a child process); 0 until it runs.
    int ThreadID = 0;
};

void RunDialog(std::shared_ptr<PendingDialog> pending) {
    {
        std::lock_guard<std::mutex> lock(pending->Mutex);
        pending->ThreadID = Platform::CurrentThreadId();
    }
    int choice = ErrorDialog::Show(pending->Report.c_str(), pending->Fatal);
    // SDL frees its per-thread data (the error text a failed box sets) only
    // on threads it made itself.
    SDL_TLSCleanup();
    std::lock_guard<std::mutex> lock(pending->Mutex);
    pending->Choice = choice;
    pending->Done = true;
    pending->Answered.notify_all();
}

bool QuitRequested(const std::atomic<uint32_t>& interrupt, bool (*pollQuit)()) {
    if (interrupt.load() & INTERRUPT_QUIT)
        return true;
    if (!pollQuit || !pollQuit())
        return false;
    VMThread::RequestQuit();
    return true;
}

// The reporter's own test comes first: the host's poll of thread 0 is
// what the engine's main thread answers by. The wait itself is the
// engine's one wait, which also ends with the game.
int WaitForAnswer(const char* report, bool fatal, const std::atomic<uint32_t>& interrupt, bool (*pollQuit)()) {
    auto pending = std::make_shared<PendingDialog>();
    pending->Report = report;
    pending->Fatal = fatal;
    std::thread dialog(RunDialog, pending);

    bool quit = false;
    WaitResult result = Wait::For(-1, [&](int ms) {
        // The quit check may pump the host's events: not under the lock.
        if (QuitRequested(interrupt, pollQuit)) {
            quit = true;
            return true;
        }
        std::unique_lock<std::mutex> lock(pending->Mutex);
        return pending->Answered.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pending->Done; });
    });
    std::unique_lock<std::mutex> lock(pending->Mutex);
    if ((quit || result == WaitResult::Quit) && !pending->Done) {
        // The dialog cannot be called back; its process, if it has one, is
        // ended so that no window stays behind the game.
        int dialogThread = pending->ThreadID;
        lock.unlock();
        if (dialogThread)
            Platform::EndChildProcesses(dialogThread);
        dialog.detach();
        return ERROR_CHOICE_QUIT;
    }
    int choice = pending->Choice;
    lock.unlock();
    dialog.join();
    return choice;
}

}  // namespace

int (*ErrorDialog::Show)(const char* report, bool fatal) = ShowMessageBox;

// The reporter may hold the global script lock (a native's call does while
// script threads run). Kept through the wait, it would stop the main thread
// at its next script call, the window frozen and no quit request seen, and
// the shutdown could not stop this thread.
int ErrorDialog::Ask(const char* report, bool fatal, const std::atomic<uint32_t>& interrupt, bool (*pollQuit)()) {
    // A thread already quitting shows nothing more.
    if (interrupt.load() & INTERRUPT_QUIT)
        return ERROR_CHOICE_QUIT;
    int depth = ScriptManager::ReleaseLock();
    int choice = WaitForAnswer(report, fatal, interrupt, pollQuit);
    ScriptManager::RetakeLock(depth);
    return choice;
}
