// Anchor of the precompiled test header; it has no code of its own.
