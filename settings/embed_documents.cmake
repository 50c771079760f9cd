# Writes the legal documents into a C++ source as string constants, in the order given:
#   cmake -DROOT=<source tree> -DOUT=<file.inc> -DFILES=<path|path|...> -P embed_documents.cmake
# Paths are relative to ROOT. The texts are raw string literals, so a document must not hold
# the closing delimiter; the build stops if one does.
string(REPLACE "|" ";" files "${FILES}")
set(delimiter "lurvin_document")
set(body "// Generated at build time from the legal documents; edit those, not this file.\n")
string(APPEND body "inline constexpr std::string_view EMBEDDED_DOCUMENTS[] = {\n")
foreach(path IN LISTS files)
  file(READ "${ROOT}/${path}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the embedding delimiter")
  endif()
  string(APPEND body "    R\"${delimiter}(${text})${delimiter}\",\n")
endforeach()
string(APPEND body "};\n")
file(WRITE "${OUT}" "${body}")
