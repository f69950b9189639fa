# Writes a C++ source that holds message catalogs as byte arrays.
# cmake -DOUTPUT=<file.cpp> -DCATALOGS=<lang|domain|file.mo;...> -P EmbedCatalogs.cmake
set(arrays "")
set(table "")
set(index 0)
foreach(entry IN LISTS CATALOGS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 language)
  list(GET parts 1 domain)
  list(GET parts 2 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr std::uint8_t kCatalog${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {\"${language}\", \"${domain}\", kCatalog${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from the catalogs in po/ at build time; do not edit.
#include \"host/i18n/EmbeddedCatalogs.h\"

namespace host::i18n {
namespace {

${arrays}
constexpr TEmbeddedCatalog kCatalogs[] = {
${table}};

}  // namespace

std::span<const TEmbeddedCatalog> EmbeddedCatalogs() noexcept { return kCatalogs; }

}  // namespace host::i18n
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
