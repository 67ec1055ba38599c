// The class records the single-document template joins: document, main
// frame and main view.
#pragma once

struct CRuntimeClass;

const CRuntimeClass* KVPDADocClass();
const CRuntimeClass* MainFrameClass();
const CRuntimeClass* KVPDAViewClass();
