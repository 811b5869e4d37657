# cmake -DOUTPUT=file.cpp -DSOURCE_DIR=dir -DFILES="a;b" -P EmbedWebFiles.cmake: writes the
# web view's static files into the program as byte arrays (see WebFiles.h), so that the
# server serves the page it was built with and needs no folder of its own.
set(_arrays "")
set(_entries "")
set(_index 0)
foreach(_file ${FILES})
  file(READ "${SOURCE_DIR}/${_file}" _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(APPEND _arrays "const unsigned char kWebFile${_index}[] = {${_bytes}0};\n")
  string(LENGTH "${_hex}" _length)
  math(EXPR _length "${_length} / 2")
  string(APPEND _entries "    {\"/static/${_file}\", kWebFile${_index}, ${_length}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by EmbedWebFiles.cmake from tools/drivanta-server/web; do not edit.
#include \"tools/drivanta-server/WebFiles.h\"

namespace webfiles {
namespace {
${_arrays}
struct Entry {
  const char* path;
  const unsigned char* bytes;
  std::size_t size;
};
const Entry kEntries[] = {
${_entries}};
}  // namespace

std::optional<std::string_view> file(std::string_view path) {
  for (const auto& entry : kEntries) {
    if (path == entry.path) return std::string_view(reinterpret_cast<const char*>(entry.bytes), entry.size);
  }
  return std::nullopt;
}

}  // namespace webfiles
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
