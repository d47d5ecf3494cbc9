// Compiled-in resources through QFile, so the callers of the tables need no Qt header.
#include "resources/resource_file.h"

#include <QFile>

int ReadCompiledResource(const char* path, std::string* bytes) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray data = file.readAll();
    bytes->assign(data.constData(), static_cast<size_t>(data.size()));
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
