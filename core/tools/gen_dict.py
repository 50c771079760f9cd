#!/usr/bin/env python3
"""Writes core/src/dict_syllables.inc, the list of attested Vietnamese syllables.

Command (Debian 12; CI does not regenerate, the output is committed):

    apt-get install tesseract-ocr         # combine_tessdata and dawg2wordlist
    mkdir -p /tmp/vi && cd /tmp/vi
    apt-get download unicode-data=15.0.0-1 unicode-cldr-core=41-0.1 \\
        tesseract-ocr-vie=1:4.1.0-2 \\
        libreoffice-l10n-vi=4:7.4.7-1+deb12u14 libreoffice-help-vi=4:7.4.7-1+deb12u14 \\
        libreoffice-common=4:7.4.7-1+deb12u14 \\
        firefox-esr-l10n-vi=153.9.0esr-1~deb12u1 thunderbird-l10n-vi=1:153.9.0esr-1~deb12u1 \\
        chromium-l10n=156.0.8078.149-1~deb12u1
    for f in *.deb; do dpkg-deb -x "$f" root; done
    cd - && cmake --build build --target lurvin_dict_filter
    core/tools/gen_dict.py --filter build/core/lurvin_dict_filter --root /tmp/vi/root

The data packages are only unpacked, not installed: the language packs would pull in the
programs they translate. With the same package versions the output is the same byte for byte.

Sources, all under licences that let us redistribute what we derive (legal/THIRD_PARTY.md):
  - word lists: the kVietnamese readings of Unihan (unicode-data, Unicode licence) and the
    word list of the Tesseract OCR model (tesseract-ocr-vie, Apache-2.0);
  - running texts: the Vietnamese translations of LibreOffice (interface, help, autocorrect
    list), of Firefox and Thunderbird (MPL-2.0) and of Chromium (BSD-3-Clause), and the
    Vietnamese locale data of CLDR (unicode-cldr-core, Unicode licence);
  - core/tools/dict_supplement.txt: everyday syllables that none of the above attests.
The GPL-licensed Vietnamese texts in Debian (the manual pages, the maintainers' guide, the
spelling dictionaries) are deliberately not read.

Every text is split into syllables, put in NFC and lower case, and handed to the
lurvin_dict_filter tool (core/tools/dict_filter.cpp), which answers each with the key of the
syllable when the engine's own spelling check accepts it as complete. A key is kept when it
is attested well enough to be taken for Vietnamese rather than a stray English word, name or
typo: listed by a word list, or found in at least two of the running texts, or at least
MIN_OCCURRENCES times in one. The supplement is added, the keys of ENGLISH_SPELLINGS are
taken out, and the rest is sorted by UTF-8 bytes and written out.
"""

import argparse
import bz2
import collections
import glob
import gzip
import html
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

# A syllable met only in one running text is taken when it occurs this often there: a typo or
# a stray word recurs less, a real syllable of a translated interface more.
MIN_OCCURRENCES = 3


def read(path):
    with open(path, "rb") as f:
        return f.read()


# --- Word lists ----------------------------------------------------------------------------

def unihan_words(root):
    directory = os.path.join(root, "usr/share/unicode")
    plain = os.path.join(directory, "Unihan_Readings.txt")
    archive = os.path.join(directory, "Unihan.zip")
    if os.path.exists(plain):
        text = read(plain).decode("utf-8")
    elif os.path.exists(plain + ".bz2"):
        text = bz2.decompress(read(plain + ".bz2")).decode("utf-8")
    elif os.path.exists(archive):
        with zipfile.ZipFile(archive) as z:
            text = z.read("Unihan_Readings.txt").decode("utf-8")
    else:
        sys.exit(f"gen_dict: no Unihan readings under {directory} (package unicode-data)")
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) == 3 and fields[1] == "kVietnamese":
            yield fields[2]


def tesseract_words(root):
    found = sorted(glob.glob(os.path.join(root, "usr/share/tesseract-ocr/*/tessdata/vie.traineddata")))
    if not found:
        sys.exit("gen_dict: vie.traineddata not found (package tesseract-ocr-vie)")
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "vie.")
        subprocess.run(["combine_tessdata", "-u", found[-1], prefix], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = os.path.join(tmp, "words.txt")
        subprocess.run(["dawg2wordlist", prefix + "lstm-unicharset", prefix + "lstm-word-dawg", out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        yield from read(out).decode("utf-8").split()


# --- Running texts -------------------------------------------------------------------------

TAG = re.compile(r"<[^>]*>")


def markup_text(data):
    """The text of an HTML or XML document: tags dropped, entities decoded."""
    return html.unescape(TAG.sub(" ", data.decode("utf-8")))


def mo_strings(data):
    """The translations of a gettext .mo file (the originals are English)."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, translations = struct.unpack(order + "3I", data[8:20])
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[translations + 8 * i:translations + 8 * i + 8])
        yield data[offset:offset + length].decode("utf-8")


def pak_strings(data):
    """The resources of a Chromium .pak file of version 5 in UTF-8 (some are gzipped)."""
    version, encoding, count, _aliases = struct.unpack("<IB3xHH", data[:12])
    if version != 5 or encoding != 1:
        sys.exit(f"gen_dict: unexpected .pak version {version} or encoding {encoding}")
    entries = [struct.unpack("<HI", data[12 + 6 * i:18 + 6 * i]) for i in range(count + 1)]
    for (_, start), (_, end) in zip(entries, entries[1:]):
        resource = data[start:end]
        yield (gzip.decompress(resource) if resource[:2] == b"\x1f\x8b" else resource).decode("utf-8")


def files(root, pattern):
    found = sorted(glob.glob(os.path.join(root, pattern), recursive=True))
    if not found:
        sys.exit(f"gen_dict: nothing matches {pattern} under {root}")
    return found


def properties_values(text):
    """The values of a Java or Mozilla .properties file, or of a Fluent file: no keys, no comments."""
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        # A value follows "=" on its line; a continued Fluent value stands alone.
        yield stripped.split("=", 1)[1] if "=" in stripped else stripped


AUTOCORRECT_RESULT = re.compile(r'block-list:name="([^"]*)"')


def libreoffice(root):
    for path in files(root, "usr/lib/libreoffice/program/resource/vi/LC_MESSAGES/*.mo"):
        yield from mo_strings(read(path))
    for path in files(root, "usr/lib/libreoffice/share/.registry/*vi.xcd"):
        yield markup_text(read(path))
    for path in files(root, "usr/lib/libreoffice/share/wizards/resources_vi.properties"):
        yield from properties_values(read(path).decode("utf-8"))
    # The autocorrect list pairs misspellings with their correction: only the corrections.
    for path in files(root, "usr/lib/libreoffice/share/autocorr/acor_vi-VN.dat"):
        with zipfile.ZipFile(path) as z:
            listing = z.read("DocumentList.xml").decode("utf-8")
        yield from (html.unescape(v) for v in AUTOCORRECT_RESULT.findall(listing))
    for path in files(root, "usr/share/libreoffice/help/vi/text/**/*.html"):
        yield markup_text(read(path))


DTD_VALUE = re.compile(r'<!ENTITY\s+\S+\s+"([^"]*)"\s*>')


def mozilla(root):
    """Firefox and Thunderbird: one source, as they share much of their translation."""
    for pattern in ("usr/lib/firefox-esr/browser/extensions/langpack-vi@*.xpi",
                    "usr/lib/thunderbird/extensions/langpack-vi@*.xpi"):
        for path in files(root, pattern):
            with zipfile.ZipFile(path) as z:
                for name in sorted(z.namelist()):
                    if name.endswith(".dtd"):
                        yield from DTD_VALUE.findall(z.read(name).decode("utf-8"))
                    elif name.endswith((".ftl", ".properties")):
                        yield from properties_values(z.read(name).decode("utf-8"))


def chromium(root):
    for path in files(root, "usr/lib/chromium/locales/vi.pak"):
        yield from pak_strings(read(path))


def cldr(root):
    # Not the subdivisions: those are mostly foreign place names.
    for part in ("main", "annotations", "annotationsDerived"):
        for path in files(root, f"usr/share/unicode/cldr/common/{part}/vi.xml"):
            yield markup_text(read(path))


WORD_LISTS = {"unihan": unihan_words, "tesseract": tesseract_words}
# Independent translations: a stray word or a typo seldom recurs in two of them.
RUNNING_TEXTS = {"libreoffice": libreoffice, "mozilla": mozilla, "chromium": chromium, "cldr": cldr}

# Keyboard mnemonics sit inside words ("~Tệp", "&Lưu", "_Mở"): dropped, not split on.
MNEMONICS = str.maketrans("", "", "~&_")


def syllables(text):
    """Splits on every character that is neither a letter nor a combining mark."""
    current = []
    for ch in unicodedata.normalize("NFD", text.translate(MNEMONICS)):
        if unicodedata.category(ch)[0] in "LM":
            current.append(ch)
        elif current:
            yield unicodedata.normalize("NFC", "".join(current).lower())
            current = []
    if current:
        yield unicodedata.normalize("NFC", "".join(current).lower())


def count_syllables(texts):
    counts = collections.Counter()
    for text in texts:
        counts.update(syllables(text))
    return counts


def keys_of(filter_tool, candidates):
    """The key of each candidate, or "" where the spelling check rejects it."""
    result = subprocess.run([filter_tool], input="".join(c + "\n" for c in candidates),
                            capture_output=True, text=True, encoding="utf-8", check=True)
    keys = result.stdout.split("\n")[:len(candidates)]
    if len(keys) != len(candidates):
        sys.exit("gen_dict: the filter answered fewer lines than it was given")
    return keys


def attested(root, filter_tool):
    """Per source, how often each key occurs there."""
    counts = {name: count_syllables(read_source(root)) for name, read_source in
              {**WORD_LISTS, **RUNNING_TEXTS}.items()}
    candidates = sorted(set().union(*counts.values()))
    key_of = dict(zip(candidates, keys_of(filter_tool, candidates)))
    by_key = {}
    for name, counter in counts.items():
        per_key = collections.Counter()
        for syllable, n in counter.items():
            if key_of[syllable]:
                per_key[key_of[syllable]] += n
        by_key[name] = per_key
    return by_key


def kept(by_key):
    keys = set()
    for name in WORD_LISTS:
        keys.update(by_key[name])
    texts = collections.defaultdict(list)
    for name in RUNNING_TEXTS:
        for key, n in by_key[name].items():
            texts[key].append(n)
    keys.update(k for k, ns in texts.items() if len(ns) >= 2 or max(ns) >= MIN_OCCURRENCES)
    return keys


# With the dictionary on, a word that spells a syllable missing from it is given back as typed.
# The words of the engine's English lists below spell these syllables in Telex ("arm" is
# "ảm", "boots" is "bốt", ...); the dictionary never held them, and holding them now would stop
# giving those words back, so they stay out whatever the corpora say.
ENGLISH_SPELLINGS = {
    "am3": "arm",
    "bôt1": "boost, boots",
    "choe1": "chose",
    "o4": "ox",
    "sê0": "see",
    "tun3": "turn",
    "vat1": "vast",
}

SUPPLEMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dict_supplement.txt")


def supplement_keys(filter_tool):
    with open(SUPPLEMENT, encoding="utf-8") as f:
        words = [unicodedata.normalize("NFC", line.strip()) for line in f
                 if line.strip() and not line.startswith("#")]
    keys = keys_of(filter_tool, words)
    rejected = [w for w, k in zip(words, keys) if not k]
    if rejected:
        sys.exit(f"gen_dict: {SUPPLEMENT} holds no syllables: {' '.join(rejected)}")
    return keys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--filter", required=True, help="path of the built lurvin_dict_filter")
    parser.add_argument("--root", required=True, help="where the packages were unpacked")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src",
                                                      "dict_syllables.inc"))
    args = parser.parse_args()

    keys = kept(attested(args.root, args.filter)) | set(supplement_keys(args.filter))
    keys = sorted(keys - ENGLISH_SPELLINGS.keys(), key=lambda k: k.encode("utf-8"))
    lines = [
        "// Generated by core/tools/gen_dict.py from Unihan, the Tesseract word list, CLDR, the",
        "// Vietnamese translations of LibreOffice, Firefox, Thunderbird and Chromium",
        "// (legal/THIRD_PARTY.md) and core/tools/dict_supplement.txt.",
        f"// {len(keys)} keys: plain syllable text and the tone digit, ascending by UTF-8 bytes.",
        "// Do not edit: run the generator instead.",
    ]
    row = []
    for key in keys:
        row.append(f'"{key}",')
        if len(row) == 8:
            lines.append(" ".join(row))
            row = []
    if row:
        lines.append(" ".join(row))
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"gen_dict: {len(keys)} keys", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
