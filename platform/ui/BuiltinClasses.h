// The window classes the layer provides (the plain window, the controls).
// A control's source file has a Register function; RegisterBuiltinClasses
// calls each, so linking the layer always brings every class in.
#pragma once

void RegisterBuiltinClasses();
