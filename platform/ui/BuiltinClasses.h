// The control classes the layer provides: static, buttons, edit, list box,
// combo box, menus, the common controls (header, list view, progress bar,
// date-time picker, scroll bar) and the dialog class.
//
// The window core registers only the plain window; the application registers
// these once at start (and a test that creates controls does the same), so a
// program that links the core alone does not pull every control in.
// Calling it again does nothing.
#pragma once

void RegisterBuiltInControlClasses();
