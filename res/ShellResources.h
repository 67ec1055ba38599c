// The application shell's string resources: the socket failure text, the
// document template string and the command bar's button texts.
#pragma once

void RegisterShellResources();
