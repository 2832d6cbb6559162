// The application object: runs the main dialog as the program's whole working life.
#pragma once

#include <afxwin.h>

class CDigitalOutputApp : public CWinApp
{
public:
    CDigitalOutputApp();
    virtual ~CDigitalOutputApp();

    virtual BOOL InitInstance();

    DECLARE_MESSAGE_MAP()
};

extern CDigitalOutputApp g_app;
