/*
 * Gives objects a run-time class identity as a chain of CRuntimeClass records linked to their
 * bases, and supplies the shared out-of-memory exception.
 */
#include <afx.h>

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // The search starts with the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
        if (p == pBaseClass) {
            return TRUE;
        }
    }
    return FALSE;
}

void* PASCAL CObject::operator new(std::size_t nSize)
{
    return ::operator new(nSize);
}

void PASCAL CObject::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)

void CException::Delete()
{
    // The shared out-of-memory object is built with FALSE, so a handler can call Delete on it
    // without freeing a static object.
    if (m_bAutoDelete) {
        delete this;
    }
}

void AFXAPI AfxThrowMemoryException()
{
    // One object for the process: throwing must not need memory of its own.
    static CMemoryException outOfMemory(FALSE);
    throw &outOfMemory;
}
