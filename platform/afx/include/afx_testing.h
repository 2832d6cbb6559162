// Hooks for tests of code on the class library.
#pragma once

namespace afx::testing {

// The next nCount string allocations fail as if memory had run out (each
// throws CMemoryException*); 0 lets them succeed again.
void FailStringAllocations(int nCount);
int PendingStringAllocationFailures();

}  // namespace afx::testing
