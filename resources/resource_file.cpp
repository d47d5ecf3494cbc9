// Compiled-in resources: the build writes the bytes of the resource files into a source of its
// own (cmake/EmbedResources.cmake), so the tables need neither a resource compiler nor Qt.
#include "resources/resource_file.h"

// Defined in the source the build writes: the bytes and size of the resource of that name.
bool FindEmbeddedResource(const char* name, const unsigned char** bytes, size_t* size);

int ReadCompiledResource(const char* name, std::string* bytes) {
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!FindEmbeddedResource(name, &data, &size)) {
        return -1;
    }
    bytes->assign(reinterpret_cast<const char*>(data), size);
    return 0;
}

void ForEachSourceLine(std::string_view source, const std::function<void(size_t, std::string_view)>& visit) {
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        visit(++lineNumber, line);
    }
}

std::string LineProblem(size_t lineNumber, const char* reason) {
    return "line " + std::to_string(lineNumber) + ": " + reason;
}
