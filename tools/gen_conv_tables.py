#!/usr/bin/env python3
"""Generates the two code-conversion tables of the client.

  res/ConvTable133.bin  Big5 to GB2312, 29,516 bytes: one 2-byte cell per Big5
                        code, leads 0xA1..0xFE, 157 cells a lead (trails
                        0x40..0x7E, then 0xA1..0xFE); each cell holds the
                        GB2312 code trail byte first, or two blanks (0x20).
  res/ConvTable134.bin  GB2312 to Big5, 16,356 bytes: one cell per GB2312 code
                        of the 94 x 94 grid from 0xA1 0xA1 (leads 0xA1..0xF7
                        fit); each cell holds the Big5 code trail byte first,
                        or two blanks.
  res/ConvTables.cpp    the same bytes as C++ arrays, compiled into the
                        program (it needs no table file at run time).

Sources: glibc's iconv (CP950 and GB2312, the code pages the program itself
converts with) and the Traditional/Simplified variants of the Unihan data
from Debian's unicode-data package (/usr/share/unicode/Unihan_Variants.txt.bz2).

A character maps to the first variant that the target code page holds. When
a character lists itself among its variants (it is both a Traditional and a
Simplified form, e.g. 表 = 表 or 錶) it keeps its own form when the target
holds it, else takes the next variant that it holds, except for the
few common characters in PREFER below whose other form is the usual reading.
A character with no such variant keeps its own form when the target holds
it, else takes a semantic or Z variant that the target holds (週 -> 周,
槓 -> 杠 and back): the Unihan data lists some everyday pairs only there.

Run from the repository root:  python3 tools/gen_conv_tables.py
"""

import bz2
import ctypes
import ctypes.util
import os
import sys

UNIHAN = "/usr/share/unicode/Unihan_Variants.txt.bz2"
BLANK = b"  "

# GB2312 character -> the Traditional form to prefer over keeping itself.
PREFER = {
    "后": "後",
    "里": "裡",
    "干": "幹",
}

# Everyday pairs the Unihan data does not list at all.
EXTRA = {
    "佈": "布",
}

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]


def iconv(data, frm, to):
    """Converts bytes with glibc's iconv; None when any byte does not convert."""
    cd = _libc.iconv_open(to.encode(), frm.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("iconv cannot convert %s to %s" % (frm, to))
    try:
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(64)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(64)
        r = _libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        # Flush any shift state.
        _libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        return outbuf.raw[:64 - outleft.value]
    finally:
        _libc.iconv_close(cd)


def decode(data, codepage):
    out = iconv(data, codepage, "UTF-8")
    if out is None:
        return None
    text = out.decode("utf-8")
    return text if len(text) == 1 else None


def encode(ch, codepage):
    out = iconv(ch.encode("utf-8"), "UTF-8", codepage)
    return out if out is not None and len(out) == 2 else None


def load_variants():
    simp, trad, other = {}, {}, {}
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field not in ("kSimplifiedVariant", "kTraditionalVariant", "kSemanticVariant", "kZVariant"):
                continue
            ch = chr(int(code[2:], 16))
            forms = [chr(int(v[2:].split("<")[0], 16)) for v in value.split()]
            if field == "kSimplifiedVariant":
                simp[ch] = forms
            elif field == "kTraditionalVariant":
                trad[ch] = forms
            else:
                other.setdefault(ch, []).extend(forms)
    return simp, trad, other


def pick(ch, variants, other, codepage, prefer=None):
    """The target code of ch: a variant the code page holds, else ch itself,
    else a semantic or Z variant the code page holds."""
    forms = variants.get(ch, [])
    if prefer and ch in prefer:
        forms = [prefer[ch]] + forms
    elif ch in forms:
        forms = [ch] + [f for f in forms if f != ch]
    for form in forms + [ch] + other.get(ch, []):
        code = encode(form, codepage)
        if code is not None:
            return code
    return None


def big5_to_gb(simp, other):
    out = bytearray()
    for lead in range(0xA1, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            ch = decode(bytes([lead, trail]), "CP950")
            code = pick(ch, simp, other, "GB2312") if ch else None
            out += bytes([code[1], code[0]]) if code else BLANK
    return bytes(out)


def gb_to_big5(trad, other):
    out = bytearray()
    for lead in range(0xA1, 0xF8):
        for trail in range(0xA1, 0xFF):
            ch = decode(bytes([lead, trail]), "GB2312")
            code = pick(ch, trad, other, "CP950", PREFER) if ch else None
            out += bytes([code[1], code[0]]) if code else BLANK
    return bytes(out)


def cpp_array(name, data):
    lines = ["const unsigned char %s[%d] = {" % (name, len(data))]
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 20]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    simp, trad, other = load_variants()
    for ch, form in EXTRA.items():
        other.setdefault(ch, []).append(form)
    t133 = big5_to_gb(simp, other)
    t134 = gb_to_big5(trad, other)
    assert len(t133) == 29516 and len(t134) == 16356
    res = os.path.join(root, "res")
    with open(os.path.join(res, "ConvTable133.bin"), "wb") as f:
        f.write(t133)
    with open(os.path.join(res, "ConvTable134.bin"), "wb") as f:
        f.write(t134)
    with open(os.path.join(res, "ConvTables.cpp"), "w", encoding="utf-8") as f:
        f.write("// Generated by tools/gen_conv_tables.py from iconv and the Unihan variants;\n")
        f.write("// do not edit. The same bytes are in res/ConvTable133.bin and ConvTable134.bin.\n")
        f.write('#include "res/ConvTables.h"\n\n')
        f.write("namespace {\n")
        f.write(cpp_array("kTable133", t133) + "\n")
        f.write(cpp_array("kTable134", t134) + "\n")
        f.write("}  // namespace\n\n")
        f.write("const unsigned char* Big5ToGbTableData() { return kTable133; }\n")
        f.write("const unsigned char* GbToBig5TableData() { return kTable134; }\n")
    mapped133 = sum(1 for i in range(0, len(t133), 2) if t133[i:i + 2] != BLANK)
    mapped134 = sum(1 for i in range(0, len(t134), 2) if t134[i:i + 2] != BLANK)
    print("#133: %d of %d cells mapped; #134: %d of %d cells mapped" % (mapped133, len(t133) // 2, mapped134,
                                                                        len(t134) // 2))


if __name__ == "__main__":
    main()
