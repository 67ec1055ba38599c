// Anchor of the libraries' precompiled header (the standard headers most
// sources include); it has no code of its own.
