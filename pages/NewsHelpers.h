// What the news pages need of the program's text helpers and screen
// scaling: the Big5/GB2312 conversion through the two tables and the
// 96-dpi design scaling. The conversion lives with the application's text
// helpers, which register it here once (RegisterPageKinds); until then the
// text is left as it is.
#pragma once

#include "platform/CString.h"

namespace NewsText {

using Converter = CString (*)(const CString&);
void SetConverters(Converter big5ToGb, Converter gbToBig5);

// Traditional to Simplified (the helpers convert only with Language 2).
CString Big5ToGb(const CString& text);
// Simplified to Traditional.
CString GbToBig5(const CString& text);

// A 96-dpi design value in screen pixels: v * dpi / 96, halves away from
// zero.
int ScaleX(int v);
int ScaleY(int v);

}  // namespace NewsText
