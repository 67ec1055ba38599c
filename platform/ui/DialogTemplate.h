// Dialog templates: a dialog and its controls in dialog units, as small C++
// tables (the program's own live in res/ and are registered at start-up).
//
//   const DialogTemplate kAbout{100, L"About KVPDA", 0, 0, 134, 93,
//       DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"System", 8, {
//       {L"STATIC", 201, L"#128", 12, 12, 20, 20, SS_ICON},
//       {L"STATIC", 1022, L"KVPDA 3.1", 57, 7, 70, 8, SS_LEFT},
//   }};
//   RegisterDialogTemplate(kAbout);
//
// Dialog units become pixels through the base units of the dialog font
// ("System" 8 points): 6 x 13 pixels at 96 dots per inch, scaled with the
// screen; x and widths take a quarter, y and heights an eighth.
#pragma once

#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/WinDefs.h"

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_SETFOREGROUND = 0x200;

struct DialogItem {
    const wchar_t* cls;   // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX", or a registered class
    int id;
    const wchar_t* text;
    short x, y, cx, cy;   // dialog units
    DWORD style;          // WS_CHILD and WS_VISIBLE are added unless the item says WS_POPUP
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    const wchar_t* caption = L"";
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    const wchar_t* font = L"System";
    int pointSize = 8;
    std::vector<DialogItem> items;
};

// Adds or replaces a template (kept by copy; texts must outlive it).
void RegisterDialogTemplate(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogTemplate(UINT id);

// The base units of the dialog font at the screen's dots per inch.
CSize GetDialogBaseUnits();
// Dialog units to pixels.
CRect DialogUnitsToPixels(int x, int y, int cx, int cy);
BOOL MapDialogRect(HWND dlg, LPRECT r);

// The resolution-aware relayout: the dialog takes the template's size
// (centred on the screen) and every control whose id appears in the
// template takes the template's position and size (the About box switches
// between its portrait and landscape templates on a turn of the screen).
// Returns how many controls moved.
int RelayoutDialogFromTemplate(HWND dlg, UINT templateId);
