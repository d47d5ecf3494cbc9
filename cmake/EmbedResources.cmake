# Writes a C++ source that holds files as byte arrays, found by name through
# FindEmbeddedResource (resources/resource_file.cpp), so that the texts are compiled into the
# program without a resource compiler and reading them needs no library.
#   cmake -DOUTPUT=<source.cpp> -DENTRIES=<name>=<file>|<name>=<file>... -P EmbedResources.cmake
string(REPLACE "|" ";" entries "${ENTRIES}")
set(arrays "")
set(table "")
set(index 0)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${entry}" ${start} -1 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  # A closing zero keeps the array from being empty; it is not counted in the size.
  string(APPEND arrays "const unsigned char kResource${index}[] = {\n    ${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kResource${index}, sizeof kResource${index} - 1},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}" "// Written by cmake/EmbedResources.cmake at build time from the resource files.
#include <cstddef>
#include <cstring>

namespace {

${arrays}
struct EmbeddedResource {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

const EmbeddedResource kResources[] = {
${table}};

}  // namespace

bool FindEmbeddedResource(const char* name, const unsigned char** bytes, size_t* size) {
    for (const EmbeddedResource& resource : kResources) {
        if (std::strcmp(resource.name, name) == 0) {
            *bytes = resource.bytes;
            *size = resource.size;
            return true;
        }
    }
    return false;
}
")
