// Ctrl events and termination on Windows. The console calls the handler on a
// thread of its own; the handler only notes what came and wakes the main
// thread, which reads Ctrl-C and Ctrl-Break as keys and unwinds on a
// termination, closing the files and giving the console back. For a closed
// window the system ends the process once the handler returns, so the
// handler waits (within the few seconds the system allows) until the main
// thread has done so.

#include "host/termination.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "host/windows/termination_windows.h"

#include "host/windows/windows_keys.h"

namespace tolmar::host {
namespace {

// What a process ends with when its console goes away.
constexpr int closedConsoleStatus = static_cast<int>(0xC000013AL);
// The system ends the process 5 seconds after a close event at the latest.
constexpr DWORD unwindWaitMs = 4500;
// How often a read or write the main thread begins before it has seen the
// request is cut short.
constexpr DWORD cancelRepeatMs = 50;

std::mutex ctrlMutex;
std::deque<Key> ctrlKeys;
HANDLE wakeEvent = nullptr;     // manual reset: set while anything waits
HANDLE unwoundEvent = nullptr;  // set when the main thread has finished
std::atomic<HANDLE> ctrlKeyInput{nullptr};
std::atomic<bool> deferred{false};
HANDLE mainThread = nullptr;  // the thread that carries out a termination
std::atomic<int> pendingTermination{0};
std::atomic<bool> terminationSeen{false};  // the main thread unwinds
std::atomic<bool> interruptEnds{false};
bool handlerInstalled = false;

void createEvents() {
    if (wakeEvent == nullptr) wakeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (unwoundEvent == nullptr) unwoundEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void updateWake() {
    if (!ctrlKeys.empty() || pendingTermination.load() != 0) {
        ::SetEvent(wakeEvent);
    } else {
        ::ResetEvent(wakeEvent);
    }
}

}  // namespace

BOOL WINAPI handleCtrlEvent(DWORD event) {
    // For a run without the console they end it, as closing the window does.
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && interruptEnds.load()) event = CTRL_CLOSE_EVENT;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: {
            // The console calls the handler once the keys typed before have
            // reached its input, so a record put there now comes after them.
            if (HANDLE input = ctrlKeyInput.load()) {
                const INPUT_RECORD record = ctrlKeyRecord(event == CTRL_BREAK_EVENT);
                DWORD written = 0;
                if (::WriteConsoleInputW(input, &record, 1, &written) && written == 1) return TRUE;
            }
            const std::lock_guard lock(ctrlMutex);
            ctrlKeys.push_back(event == CTRL_C_EVENT ? Key{KeyCode::control, 3} : Key{KeyCode::ctrlBreak, 0});
            updateWake();
            return TRUE;
        }
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            int expected = 0;
            // Not deferred yet, or a second one while unwinding: the system's
            // own handling ends the process.
            if (!deferred.load() || !pendingTermination.compare_exchange_strong(expected, closedConsoleStatus)) {
                return FALSE;
            }
            {
                const std::lock_guard lock(ctrlMutex);
                updateWake();
            }
            // A read or write that blocks (a pipe, a device) is cut short, so
            // the main thread sees the request in time; so is one it begins
            // after its last check and before it sees the request. Once it
            // unwinds, its writes of the last lines are left alone.
            DWORD waited = 0;
            while (!terminationSeen.load() && waited < unwindWaitMs) {
                if (mainThread != nullptr) ::CancelSynchronousIo(mainThread);
                if (::WaitForSingleObject(unwoundEvent, cancelRepeatMs) == WAIT_OBJECT_0) return FALSE;
                waited += cancelRepeatMs;
            }
            if (waited < unwindWaitMs) ::WaitForSingleObject(unwoundEvent, unwindWaitMs - waited);
            return FALSE;
        }
        default:
            return FALSE;
    }
}

void queueCtrlKeysIn(HANDLE input) { ctrlKeyInput = input; }

HANDLE ctrlEventWake() {
    createEvents();
    return wakeEvent;
}

std::optional<Key> takeCtrlKey() {
    const std::lock_guard lock(ctrlMutex);
    if (ctrlKeys.empty()) return std::nullopt;
    const Key key = ctrlKeys.front();
    ctrlKeys.pop_front();
    updateWake();
    return key;
}

void discardCtrlKeys() {
    const std::lock_guard lock(ctrlMutex);
    ctrlKeys.clear();
    updateWake();
}

void installCtrlHandler() {
    if (handlerInstalled) return;
    createEvents();
    handlerInstalled = ::SetConsoleCtrlHandler(handleCtrlEvent, TRUE) != FALSE;
}

void removeCtrlHandler() {
    if (!handlerInstalled) return;
    // Until the process ends, a closed window must still wait for the unwinding.
    if (pendingTermination.load() != 0) return;
    ::SetConsoleCtrlHandler(handleCtrlEvent, FALSE);
    handlerInstalled = false;
}

void deferTermination() {
    installCtrlHandler();
    if (mainThread == nullptr) {
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &mainThread, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    }
    deferred = true;
}

void setInterruptEnds(bool ends) { interruptEnds = ends; }

void checkTermination() {
    if (const int status = pendingTermination.load()) {
        terminationSeen = true;
        throw Termination{status};
    }
}

void endByTermination(int status) {
    ::SetEvent(unwoundEvent);
    ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace tolmar::host
