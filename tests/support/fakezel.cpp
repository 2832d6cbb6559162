// The stand-in controller I/O library. One thread calls it, as the program
// does; a callback may call it again, so no lock is held across one.
#include "fakezel.h"

#include <deque>
#include <utility>

#include "zelsdk.h"

namespace fakezel {
namespace {

struct Script {
    std::vector<Call> calls;
    std::deque<HANDLE> opens;
    std::deque<BOOL> closes;
    std::deque<BOOL> writes;
    std::function<void(const Call&)> callback;
};

// All state lives in this one object, so assigning a fresh Script in reset clears everything
// together.
Script& script()
{
    static Script s;
    return s;
}

// Takes the oldest scripted answer, or the fallback once the queue is empty.
template <class T>
T next(std::deque<T>& queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T answer = queue.front();
    queue.pop_front();
    return answer;
}

// The answer arrives already taken from its queue, because arguments are evaluated before the
// call. With writes scripted 0 then 1, a write made inside the callback gets 1 and the outer one
// still returns 0.
template <class T>
T record(const Call& call, T answer)
{
    // Stored first, so the callback finds its own call in calls(). The callback gets the caller's
    // object, not the stored element, which nested calls could move as the vector grows.
    script().calls.push_back(call);
    // A copy: the callback may replace itself.
    if (auto callback = script().callback)
        callback(call);
    return answer;
}

}  // namespace

void reset() { script() = Script{}; }
void pushOpen(HANDLE answer) { script().opens.push_back(answer); }
void pushClose(BOOL answer) { script().closes.push_back(answer); }
void pushWrite(BOOL answer) { script().writes.push_back(answer); }
std::vector<Call> calls() { return script().calls; }
void onCall(std::function<void(const Call&)> callback) { script().callback = std::move(callback); }

}  // namespace fakezel

using fakezel::Call;
using fakezel::Kind;

extern "C" HANDLE uart_Open(const char* config)
{
    Call call;
    call.kind = Kind::Open;
    call.configNull = config == nullptr;
    // A std::string must not be built from a null pointer; configNull keeps the two cases apart.
    call.config = config ? config : "";
    return fakezel::record(call, fakezel::next(fakezel::script().opens, reinterpret_cast<HANDLE>(1)));
}

extern "C" BOOL uart_Close(HANDLE hPort)
{
    Call call;
    call.kind = Kind::Close;
    call.handle = hPort;
    return fakezel::record(call, fakezel::next(fakezel::script().closes, BOOL{1}));
}

extern "C" BOOL zel_WriteDOBit(HANDLE hPort, int nSlot, int nTotal, int nChannel, int nValue)
{
    Call call;
    call.kind = Kind::Write;
    call.handle = hPort;
    call.slot = nSlot;
    call.total = nTotal;
    call.channel = nChannel;
    call.value = nValue;
    return fakezel::record(call, fakezel::next(fakezel::script().writes, BOOL{1}));
}
