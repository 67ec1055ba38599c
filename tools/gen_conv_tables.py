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

Sources, fetched when the script runs and checked against the hashes below,
so that a second run writes the same bytes:
  - the character tables of Open Chinese Convert, TSCharacters.txt
    (Traditional to Simplified), STCharacters.txt (Simplified to
    Traditional, the common form first) and HKVariants.txt (the Hong Kong
    forms of Traditional characters), from the npm package "opencc" version
    1.4.2 (`npm pack opencc@1.4.2`; Apache-2.0);
  - the Unihan variants (Unihan_Variants.txt.bz2) of Debian's package
    "unicode-data" version 15.0.0-1 (`apt-get download unicode-data=15.0.0-1`),
    used only where the first source says nothing;
  - glibc's iconv (CP950 and GB2312): which characters each code page holds,
    and their codes.
Nothing downloaded is kept: it lives in a temporary folder while the script
runs. Files already at hand can be given instead (--opencc FILE.tgz,
--unihan FILE.deb); their hashes are checked all the same.

Big5 to GB2312: each Big5 character takes the first of these that GB2312
holds: its Simplified forms in TSCharacters, in their order; itself; the
Simplified character whose Traditional forms in STCharacters include it
(牠 -> 它, 鎗 -> 枪); its pair in VARIANTS below; its Unihan Simplified
variant. A character with none of them keeps its cell blank, and the
converter leaves it as it is.

GB2312 to Big5: each GB2312 character takes the first of these that Big5
holds: its form in COMMON below; its Traditional forms in STCharacters, in
their order (the first is the common one), each in its Hong Kong form where
HKVariants gives one (吃 -> 喫 -> 吃, 台 -> 臺 -> 台, 湿 -> 溼 -> 濕); itself;
the Traditional character whose Simplified forms in TSCharacters include it;
the Big5 side of a pair in VARIANTS; its Unihan Traditional variant. One
character gets one form, whatever the word around it: 发 -> 發 (頭發, not
頭髮), 干 -> 干 (若干, 干預, but also 干部 and 干淨, not 幹部 or 乾淨),
里 -> 裏, 系 -> 系 (關系, not 關係).

Run from the repository root:  python3 tools/gen_conv_tables.py
"""

import argparse
import base64
import bz2
import ctypes
import ctypes.util
import hashlib
import io
import os
import subprocess
import sys
import tarfile
import tempfile

OPENCC_PACKAGE = "opencc@1.4.2"
OPENCC_SHA512 = "fAo8GJy0XhFyw9zIsEHmEVKL+qK8qbw0hcCjqKN5cn2UA7FPOU6b13xpqpSUf8mLNLhBMmIVZu6J+fEjJ2KcyQ=="
OPENCC_TS = "package/data/dictionary/TSCharacters.txt"
OPENCC_ST = "package/data/dictionary/STCharacters.txt"
OPENCC_HK = "package/data/dictionary/HKVariants.txt"
UNIHAN_PACKAGE = "unicode-data=15.0.0-1"
UNIHAN_SHA256 = "5efef23bbb1c6a133ecbdd63a2cfa07159ccacf5466a49e2426101c5ecd691fc"
UNIHAN_MEMBER = "./usr/share/unicode/Unihan_Variants.txt.bz2"
BLANK = b"  "

# Big5 character -> the GB2312 character a Simplified text writes for it,
# where neither OpenCC's tables nor Unihan's Simplified variants give one:
# variant forms of one character, of which Simplified texts keep only the
# standard one (妳 -> 你, 姪 -> 侄, 砲 -> 炮). The GB2312 to Big5 table takes
# each pair backwards when its GB2312 side is not in Big5 (珏 -> 玨).
VARIANTS = {
    "妳": "你", "偺": "咱", "喒": "咱", "姪": "侄", "倣": "仿", "玆": "兹", "珪": "圭", "砲": "炮",
    "祐": "佑", "啗": "啖", "勗": "勖", "徬": "彷", "煖": "暖", "痺": "痹", "鉋": "刨", "彊": "强",
    "繈": "襁", "賸": "剩", "鎔": "熔", "簷": "檐", "藷": "薯", "沍": "冱", "阬": "坑", "甽": "畎",
    "炤": "照", "迆": "迤", "瘉": "愈", "櫂": "棹", "籥": "龠", "玨": "珏", "珮": "佩", "啣": "衔",
    "梱": "捆", "毬": "球", "傚": "效", "勦": "剿", "搾": "榨", "痲": "麻", "睪": "睾", "慇": "殷",
    "槃": "盘", "跼": "局", "遝": "沓", "撚": "捻", "撢": "掸", "瞇": "眯", "蔆": "菱", "踫": "碰",
    "踡": "蜷", "銲": "焊", "嬝": "袅", "燐": "磷", "糢": "模", "繙": "翻", "餽": "馈", "瓖": "镶",
    "鼇": "鳌", "煆": "煅", "篛": "箬",
}

# GB2312 character -> its Traditional form, where STCharacters puts a rarer
# one first: 分钟 and 签署 are 分鐘 and 簽署 far more often than a 鍾 or 籤;
# 干 is a Traditional character too, and 若干, 干預 and 干擾 are far more
# common in financial news than 幹部 or 乾淨.
COMMON = {"钟": "鐘", "签": "簽", "干": "干"}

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


# ---------------------------------------------------------------------------
# Sources

def fetch(folder, command, given):
    """The path of the package file: the one given, or the one `command`
    writes into `folder`."""
    if given:
        return given
    try:
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit("cannot fetch the tables' source (%s): %s" % (" ".join(command), e))
    names = os.listdir(folder)
    if len(names) != 1:
        sys.exit("%s left %d files, expected one" % (" ".join(command), len(names)))
    return os.path.join(folder, names[0])


def read_checked(path, algorithm, want, encoder):
    with open(path, "rb") as f:
        data = f.read()
    got = encoder(hashlib.new(algorithm, data).digest())
    if got != want:
        sys.exit("%s: %s is %s, expected %s" % (path, algorithm, got, want))
    return data


def parse_opencc(text):
    """key -> list of values of one OpenCC dictionary text."""
    table = {}
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        key, values = line.split("\t", 1)
        table[key] = values.split()
    return table


def load_opencc(path):
    data = read_checked(path, "sha512", OPENCC_SHA512, lambda d: base64.b64encode(d).decode())
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
        return [parse_opencc(tar.extractfile(name).read().decode("utf-8"))
                for name in (OPENCC_TS, OPENCC_ST, OPENCC_HK)]


def deb_member(data, member):
    """One file of a Debian package (an ar archive holding data.tar.*)."""
    if data[:8] != b"!<arch>\n":
        sys.exit("not a Debian package")
    pos = 8
    while pos + 60 <= len(data):
        name = data[pos:pos + 16].decode().strip().rstrip("/")
        size = int(data[pos + 48:pos + 58].decode().strip())
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if name.startswith("data.tar"):
            with tarfile.open(fileobj=io.BytesIO(body), mode="r:*") as tar:
                return tar.extractfile(member).read()
    sys.exit("the package holds no data.tar")


def load_unihan(path):
    """(simplified, traditional): character -> its Unihan variants of that kind."""
    data = read_checked(path, "sha256", UNIHAN_SHA256, lambda d: d.hex())
    text = bz2.decompress(deb_member(data, UNIHAN_MEMBER)).decode("utf-8")
    simp, trad = {}, {}
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        code, field, value = line.split("\t", 2)
        if field not in ("kSimplifiedVariant", "kTraditionalVariant"):
            continue
        forms = [chr(int(v[2:].split("<")[0], 16)) for v in value.split()]
        (simp if field == "kSimplifiedVariant" else trad)[chr(int(code[2:], 16))] = forms
    return simp, trad


def reverse(table):
    """value -> the keys that list it, those that list it first ahead."""
    first, later = {}, {}
    for key, values in table.items():
        for i, value in enumerate(values):
            (first if i == 0 else later).setdefault(value, []).append(key)
    return {v: first.get(v, []) + later.get(v, []) for v in set(first) | set(later)}


# ---------------------------------------------------------------------------
# Tables

def pick(chains, codepage):
    """The code of the first form of the chains that the code page holds."""
    for forms in chains:
        for form in forms:
            code = encode(form, codepage)
            if code is not None:
                return code
    return None


def big5_to_gb(ts, st_rev, unihan_simp):
    out = bytearray()
    for lead in range(0xA1, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            ch = decode(bytes([lead, trail]), "CP950")
            code = None
            if ch:
                chains = [ts.get(ch, []), [ch], st_rev.get(ch, []), [VARIANTS[ch]] if ch in VARIANTS else [],
                          unihan_simp.get(ch, [])]
                code = pick(chains, "GB2312")
            out += bytes([code[1], code[0]]) if code else BLANK
    return bytes(out)


def gb_to_big5(st, hk, ts_rev, variants_rev, unihan_trad):
    out = bytearray()
    for lead in range(0xA1, 0xF8):
        for trail in range(0xA1, 0xFF):
            ch = decode(bytes([lead, trail]), "GB2312")
            code = None
            if ch:
                traditional = [f for t in st.get(ch, []) for f in hk.get(t, []) + [t]]
                chains = [[COMMON[ch]] if ch in COMMON else [], traditional, [ch], ts_rev.get(ch, []),
                          variants_rev.get(ch, []), unihan_trad.get(ch, [])]
                code = pick(chains, "CP950")
            out += bytes([code[1], code[0]]) if code else BLANK
    return bytes(out)


def check_variants(ts, st_rev, unihan_simp):
    """Every pair of VARIANTS is needed and usable: its Big5 side is in Big5
    and not in GB2312, no source gives it a GB2312 form, and GB2312 holds its
    other side."""
    for trad, simp in VARIANTS.items():
        ok = (encode(trad, "CP950") is not None and encode(simp, "GB2312") is not None
              and pick([ts.get(trad, []), [trad], st_rev.get(trad, []), unihan_simp.get(trad, [])], "GB2312") is None)
        if not ok:
            sys.exit("VARIANTS: the pair %s -> %s is not needed or not usable" % (trad, simp))


def check_common(st):
    """Every entry of COMMON is one of its character's later forms."""
    for simp, trad in COMMON.items():
        if trad not in st.get(simp, [])[1:] or encode(trad, "CP950") is None:
            sys.exit("COMMON: %s -> %s is not a later Traditional form of it in Big5" % (simp, trad))


def cpp_array(name, data):
    lines = ["const unsigned char %s[%d] = {" % (name, len(data))]
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 20]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description="Generates res/ConvTable133.bin, ConvTable134.bin and ConvTables.cpp.")
    parser.add_argument("--opencc", help="the package file of %s, instead of fetching it" % OPENCC_PACKAGE)
    parser.add_argument("--unihan", help="the package file of %s, instead of fetching it" % UNIHAN_PACKAGE)
    args = parser.parse_args()
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    with tempfile.TemporaryDirectory(prefix="kvpda-tables-") as tmp:
        npm_dir, apt_dir = os.path.join(tmp, "npm"), os.path.join(tmp, "apt")
        os.mkdir(npm_dir)
        os.mkdir(apt_dir)
        ts, st, hk = load_opencc(fetch(npm_dir, ["npm", "pack", "--silent", OPENCC_PACKAGE], args.opencc))
        simp, trad = load_unihan(fetch(apt_dir, ["apt-get", "download", "-q", UNIHAN_PACKAGE], args.unihan))
    st_rev = reverse(st)
    check_variants(ts, st_rev, simp)
    check_common(st)
    variants_rev = reverse({k: [v] for k, v in VARIANTS.items()})
    t133 = big5_to_gb(ts, st_rev, simp)
    t134 = gb_to_big5(st, hk, reverse(ts), variants_rev, trad)
    assert len(t133) == 29516 and len(t134) == 16356
    res = os.path.join(root, "res")
    with open(os.path.join(res, "ConvTable133.bin"), "wb") as f:
        f.write(t133)
    with open(os.path.join(res, "ConvTable134.bin"), "wb") as f:
        f.write(t134)
    with open(os.path.join(res, "ConvTables.cpp"), "w", encoding="utf-8") as f:
        f.write("// Generated by tools/gen_conv_tables.py from OpenCC's character tables, the\n")
        f.write("// Unihan variants and iconv; do not edit. The same bytes are in\n")
        f.write("// res/ConvTable133.bin and ConvTable134.bin.\n")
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
