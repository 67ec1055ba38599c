// The shell calls the program makes: the soft input panel and
// the start-up initialisation. There is no soft keyboard here: the calls
// succeed and do nothing.
#pragma once

#include "platform/ui/WinDefs.h"

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

inline BOOL SHSipPreference(HWND, SIPSTATE) { return TRUE; }
inline BOOL SHInitExtraControls() { return TRUE; }
