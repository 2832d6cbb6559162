// The class library's string: CSimpleStringT holds the characters, CStringT
// adds the text operations. CString is the UTF-16 one. Every change of the
// storage goes through AfxAllocStringData, which throws the library's
// out-of-memory exception when no memory is left.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

// Room for nChars characters and a terminator; throws CMemoryException* on failure.
void* AfxAllocStringData(std::size_t nChars, std::size_t nCharSize);
void AfxFreeStringData(void* p) noexcept;

template <typename BaseType>
class CSimpleStringT {
public:
    typedef BaseType XCHAR;
    typedef BaseType* PXSTR;
    typedef const BaseType* PCXSTR;

    CSimpleStringT() noexcept = default;
    CSimpleStringT(PCXSTR pszSrc) { SetString(pszSrc); }
    CSimpleStringT(PCXSTR pchSrc, int nLength) { SetString(pchSrc, nLength); }
    CSimpleStringT(const CSimpleStringT& strSrc) { SetString(strSrc.GetString(), strSrc.GetLength()); }
    ~CSimpleStringT() { Free(); }

    CSimpleStringT& operator=(const CSimpleStringT& strSrc)
    {
        if (this != &strSrc) {
            SetString(strSrc.GetString(), strSrc.GetLength());
        }
        return *this;
    }
    CSimpleStringT& operator=(PCXSTR pszSrc)
    {
        SetString(pszSrc);
        return *this;
    }
    CSimpleStringT& operator+=(PCXSTR pszSrc)
    {
        Append(pszSrc, StringLength(pszSrc));
        return *this;
    }
    CSimpleStringT& operator+=(XCHAR ch)
    {
        Append(&ch, 1);
        return *this;
    }

    int GetLength() const noexcept { return m_nDataLength; }
    int GetAllocLength() const noexcept { return m_nAllocLength; }
    bool IsEmpty() const noexcept { return m_nDataLength == 0; }
    PCXSTR GetString() const noexcept { return m_pszData ? m_pszData : EmptyText(); }
    operator PCXSTR() const noexcept { return GetString(); }

    // The character at iChar; 0 for an index outside the text.
    XCHAR GetAt(int iChar) const noexcept
    {
        return (iChar >= 0 && iChar < m_nDataLength) ? m_pszData[iChar] : XCHAR(0);
    }
    XCHAR operator[](int iChar) const noexcept { return GetAt(iChar); }

    // Releases the storage: an emptied string holds no allocation.
    void Empty() noexcept
    {
        Free();
    }

    void SetString(PCXSTR pszSrc) { SetString(pszSrc, StringLength(pszSrc)); }
    void SetString(PCXSTR pszSrc, int nLength)
    {
        if (pszSrc == nullptr || nLength <= 0) {
            if (m_pszData != nullptr) {
                m_nDataLength = 0;
                m_pszData[0] = 0;
            }
            return;
        }
        // The source may lie inside this string's own buffer.
        CSimpleStringT copy;
        PXSTR buffer = copy.PrepareWrite(nLength);
        std::copy_n(pszSrc, nLength, buffer);
        copy.SetLength(nLength);
        Swap(copy);
    }

    void Append(PCXSTR pszSrc, int nLength)
    {
        if (pszSrc == nullptr || nLength <= 0) {
            return;
        }
        const int oldLength = m_nDataLength;
        CSimpleStringT joined;
        PXSTR buffer = joined.PrepareWrite(oldLength + nLength);
        std::copy_n(GetString(), oldLength, buffer);
        std::copy_n(pszSrc, nLength, buffer + oldLength);
        joined.SetLength(oldLength + nLength);
        Swap(joined);
    }

    // A buffer of at least nMinBufferLength characters holding the text.
    PXSTR GetBuffer(int nMinBufferLength)
    {
        return PrepareWrite(std::max(nMinBufferLength, m_nDataLength));
    }
    PXSTR GetBuffer() { return GetBuffer(0); }
    // A buffer of exactly nLength characters (plus a terminator), as the text's new length.
    PXSTR GetBufferSetLength(int nLength)
    {
        nLength = std::max(nLength, 0);
        PXSTR buffer = PrepareWrite(nLength);
        SetLength(nLength);
        return buffer;
    }
    // Takes the text written into the buffer: up to its terminator, or nNewLength characters.
    void ReleaseBuffer(int nNewLength = -1)
    {
        if (m_pszData == nullptr) {
            return;
        }
        if (nNewLength < 0) {
            nNewLength = 0;
            while (nNewLength < m_nAllocLength && m_pszData[nNewLength] != 0) {
                ++nNewLength;
            }
        }
        SetLength(std::min(nNewLength, m_nAllocLength));
    }

    static int StringLength(PCXSTR psz) noexcept
    {
        int n = 0;
        if (psz != nullptr) {
            while (psz[n] != 0) {
                ++n;
            }
        }
        return n;
    }

private:
    static PCXSTR EmptyText() noexcept
    {
        static const XCHAR empty = 0;
        return &empty;
    }

    void Free() noexcept
    {
        AfxFreeStringData(m_pszData);
        m_pszData = nullptr;
        m_nDataLength = 0;
        m_nAllocLength = 0;
    }

    void Swap(CSimpleStringT& other) noexcept
    {
        std::swap(m_pszData, other.m_pszData);
        std::swap(m_nDataLength, other.m_nDataLength);
        std::swap(m_nAllocLength, other.m_nAllocLength);
    }

    // Room for nLength characters, the text kept. Grows by half again of the
    // old room, but never to less than asked, so a new string gets exactly
    // the room it asks for.
    PXSTR PrepareWrite(int nLength)
    {
        if (nLength > m_nAllocLength || m_pszData == nullptr) {
            int nNewAlloc = m_nAllocLength + m_nAllocLength / 2;
            if (nNewAlloc < nLength) {
                nNewAlloc = nLength;
            }
            auto* data = static_cast<PXSTR>(AfxAllocStringData(static_cast<std::size_t>(nNewAlloc), sizeof(XCHAR)));
            std::copy_n(GetString(), m_nDataLength, data);
            data[m_nDataLength] = 0;
            AfxFreeStringData(m_pszData);
            m_pszData = data;
            m_nAllocLength = nNewAlloc;
        }
        return m_pszData;
    }

    void SetLength(int nLength) noexcept
    {
        m_nDataLength = nLength;
        m_pszData[nLength] = 0;
    }

    PXSTR m_pszData = nullptr;
    int m_nDataLength = 0;
    int m_nAllocLength = 0;
};

template <typename BaseType>
class CStringT : public CSimpleStringT<BaseType> {
    typedef CSimpleStringT<BaseType> CThisSimpleString;

public:
    typedef typename CThisSimpleString::XCHAR XCHAR;
    typedef typename CThisSimpleString::PXSTR PXSTR;
    typedef typename CThisSimpleString::PCXSTR PCXSTR;

    CStringT() noexcept = default;
    CStringT(PCXSTR pszSrc) : CThisSimpleString(pszSrc) {}
    CStringT(PCXSTR pchSrc, int nLength) : CThisSimpleString(pchSrc, nLength) {}
    CStringT(const CStringT& strSrc) : CThisSimpleString(strSrc) {}

    CStringT& operator=(const CStringT& strSrc)
    {
        CThisSimpleString::operator=(strSrc);
        return *this;
    }
    CStringT& operator=(PCXSTR pszSrc)
    {
        CThisSimpleString::operator=(pszSrc);
        return *this;
    }

    int Compare(PCXSTR psz) const noexcept
    {
        PCXSTR a = this->GetString();
        static const XCHAR empty = 0;
        PCXSTR b = psz ? psz : &empty;
        while (*a != 0 && *a == *b) {
            ++a;
            ++b;
        }
        return (*a < *b) ? -1 : (*a > *b ? 1 : 0);
    }

    friend bool operator==(const CStringT& a, PCXSTR b) noexcept { return a.Compare(b) == 0; }
    friend bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.Compare(b) == 0; }
};

typedef CStringT<WCHAR> CStringW;
typedef CStringW CString;
