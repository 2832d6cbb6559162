// The one place where string storage is allocated.
#include <afx.h>
#include <afx_testing.h>

#include <cstdlib>
#include <limits>

namespace {
constinit int g_failuresPending = 0;
}

void* AfxAllocStringData(std::size_t nChars, std::size_t nCharSize)
{
    // With 2 pending, the next two calls throw and the third allocates.
    if (g_failuresPending > 0) {
        --g_failuresPending;
        AfxThrowMemoryException();
    }
    // This keeps the byte count, terminator included, within int. With 2-byte characters the
    // largest nChars let through is 1073741822, which needs 2147483646 bytes.
    if (nChars >= static_cast<std::size_t>(std::numeric_limits<int>::max()) / nCharSize) {
        AfxThrowMemoryException();
    }
    void* p = std::malloc((nChars + 1) * nCharSize);
    if (p == nullptr) {
        AfxThrowMemoryException();
    }
    return p;
}

void AfxFreeStringData(void* p) noexcept
{
    std::free(p);
}

namespace afx::testing {

void FailStringAllocations(int nCount)
{
    g_failuresPending = nCount > 0 ? nCount : 0;
}

int PendingStringAllocationFailures()
{
    return g_failuresPending;
}

}  // namespace afx::testing
