#!/usr/bin/env bash
# Writes legal/THIRD-PARTY-LICENSES.txt, the full licence texts of what Lurvin ships, from the
# copyright files of the Debian packages the build uses and the licence texts kept in legal/.
# Run on Debian 12 with the packages of scripts/deps installed.
set -euo pipefail
cd "$(dirname "$0")"
out=THIRD-PARTY-LICENSES.txt

section() {  # title, then the text on standard input
  printf '\n%s\n%s\n%s\n\n' "================================================================================" "$1" "================================================================================"
  cat
}

{
  cat <<'HEAD'
Lurvin - toàn văn giấy phép bên thứ ba
Lurvin - full licence texts of third-party components

Lurvin itself is released under the MIT licence (file LICENSE). The components below keep
their own copyright and licence. Each section names the component, what Lurvin uses it for,
and then gives the copyright file of the Debian package it was built from, unchanged. Those
files also describe the packaging and files that Lurvin does not ship; the terms of the
component itself are the ones under "Files: *" or the upstream notice.
HEAD
  section "Dear ImGui 1.86 - the settings window's user interface (MIT / Expat)
Includes imstb_* by Sean Barrett (public domain or MIT) and the ProggyClean font by
Tristan Grimmer (MIT). Debian package: libimgui-dev." </usr/share/doc/libimgui-dev/copyright
  section "GLFW 3.3.8 - the settings window and its input (zlib/libpng)
Debian package: libglfw3." </usr/share/doc/libglfw3/copyright
  section "libcurl 7.88.1 - HTTPS requests for the release check and feedback (curl licence)
Debian package: libcurl4." </usr/share/doc/libcurl4/copyright
  section "nlohmann/json 3.11.2 - reading and writing JSON (MIT)
Debian package: nlohmann-json3-dev." </usr/share/doc/nlohmann-json3-dev/copyright
  section "Unicode Character Database 15.0.0 - letter, case, white-space and reading tables
Debian package: unicode-data." </usr/share/doc/unicode-data/copyright
  sed -n '/^```$/,/^```$/p' THIRD_PARTY.md | sed '/^```$/d' | section "Unicode, Inc. License Agreement - Data Files and Software (as it covers the data above)"
  section "Tesseract OCR Vietnamese word list (tessdata 4.1.0) - part of the syllable dictionary
Copyright 1988-1995 Hewlett Packard Company; 2006-2022 Google Inc.
Debian packages: tesseract-ocr-vie, tesseract-ocr." </usr/share/doc/tesseract-ocr-vie/copyright
  section "Apache License, Version 2.0 (the licence of the Tesseract word list)" <licenses/Apache-2.0.txt
  printf '%s\n' "Copyright 1991-2022 Unicode, Inc. Licensed under the Unicode, Inc. License Agreement -" \
    "Data Files and Software given above." | section "Unicode CLDR 41 - Vietnamese locale data, part of the syllable dictionary
Debian package: unicode-cldr-core."
  section "LibreOffice 7.4, Firefox ESR and Thunderbird Vietnamese translations - part of the
syllable dictionary (Mozilla Public License, Version 2.0)
Copyright 2000, 2010 Oracle and/or its affiliates; LibreOffice contributors and/or their
affiliates; 1998-2026 Mozilla Project, the Mozilla Foundation and contributors.
Debian packages: libreoffice-l10n-vi, libreoffice-help-vi, libreoffice-common,
firefox-esr-l10n-vi, thunderbird-l10n-vi." <licenses/MPL-2.0.txt
  section "Chromium Vietnamese translation - part of the syllable dictionary (BSD 3-Clause)
Debian package: chromium-l10n." <licenses/BSD-3-Clause-Chromium.txt
} >"$out"
