// Control of the stand-in controller I/O library (libzelsdk_fake.so): it
// records every call and answers what the test scripted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace fakezel {

enum class Kind { Open, Close, Write };

struct Call {
    Kind kind = Kind::Open;
    std::string config;       // Open: the configuration text ("" for a null pointer)
    bool configNull = false;  // Open: the pointer was null
    HANDLE handle = nullptr;  // Close, Write
    int slot = 0, total = 0, channel = 0, value = 0;  // Write
};

// Forgets calls, scripted answers and the callback.
void reset();

// Answers for the next calls of each kind, first pushed first used. With an
// empty queue, open answers (HANDLE)1, close and write answer 1. Answers are
// whole words: 0x100, 0x1FF, (HANDLE)0 and INVALID_HANDLE_VALUE pass unchanged.
void pushOpen(HANDLE answer);
void pushClose(BOOL answer);
void pushWrite(BOOL answer);

// Every call so far, in the order the calls were made.
std::vector<Call> calls();

// Called during each call, after it is recorded and its answer chosen and
// before it returns, so a test can act while the library "works". Calls made
// from inside it are recorded and answered like any other.
void onCall(std::function<void(const Call&)> callback);

}  // namespace fakezel
