// The task that session tests start. Modes:
//   exit N                  ends with status N
//   sleep S                 sleeps S seconds
//   ignore-term S FILE      ignores SIGTERM, creates FILE, then sleeps S seconds
//   report FILE ARGS...     writes what it sees to FILE (written to FILE.tmp, then renamed):
//                           cwd, nice value, stdin, open descriptors and each argument
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string OpenDescriptors() {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return "?";
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (std::atoi(entry->d_name) == own) continue;
        if (!list.empty()) list += ',';
        list += entry->d_name;
    }
    closedir(dir);
    return list;
}

int Report(int argc, char** argv) {
    const std::string file = argv[2];
    const std::string temp = file + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "we");
    if (out == nullptr) return 20;
    char cwd[4096] = "";
    if (getcwd(cwd, sizeof cwd) == nullptr) std::strcpy(cwd, "?");
    char in[4096] = "";
    ssize_t n = readlink("/proc/self/fd/0", in, sizeof in - 1);
    if (n >= 0) in[n] = '\0';
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    std::fprintf(out, "cwd=%s\nnice=%d\nstdin=%s\n", cwd, nice, in);
    // The stream's own descriptor is open now; list before it would be unfair, so drop it.
    std::string fds = OpenDescriptors();
    const std::string own = std::to_string(fileno(out));
    std::string kept;
    size_t start = 0;
    while (start <= fds.size()) {
        size_t comma = fds.find(',', start);
        std::string one = fds.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!one.empty() && one != own) kept += (kept.empty() ? "" : ",") + one;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::fprintf(out, "fds=%s\n", kept.c_str());
    for (int i = 3; i < argc; ++i) std::fprintf(out, "arg=%s\n", argv[i]);
    std::fclose(out);
    return std::rename(temp.c_str(), file.c_str()) == 0 ? 0 : 21;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string mode = argv[1];
    if (mode == "exit") return std::atoi(argv[2]);
    if (mode == "ignore-term") {
        signal(SIGTERM, SIG_IGN);
        if (argc < 4) return 102;
        FILE* ready = std::fopen(argv[3], "we");
        if (ready == nullptr) return 103;
        std::fclose(ready);
    }
    if (mode == "sleep" || mode == "ignore-term") {
        sleep(static_cast<unsigned>(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "report") return Report(argc, argv);
    return 101;
}
