/*
 * Finds the handler for a command by walking message maps from the object's own class towards its
 * bases. CCmdTarget's map holds only the end marker and names no base, so a walk that reaches it
 * stops there.
 */
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // An entry covers the ids from nID to nLastID. The first match wins, so a derived
            // class's entry hides its base's.
            if (e->nMessage == WM_COMMAND && e->nCode == static_cast<UINT>(nCode) && e->nID <= nID &&
                nID <= e->nLastID && e->nSig == AfxSigCmd_v) {
                (this->*(e->pfn))();
                return TRUE;
            }
        }
    }
    return FALSE;
}
