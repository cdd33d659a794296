/*
 * Tries a path out with real opens, so a refusal carries the system's own reason: an existing file
 * is opened for writing, a new one is created and removed again.
 */
#include "app/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

std::string OutputFile::problem(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    if (path.empty()) return "no file name given";
    if (fs::is_directory(p, ec)) return "it is a folder";
    if (fs::exists(p, ec)) {
        // Opened without truncating: a file that is kept unless the run writes it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        ::close(fd);
        return "";
    }
    const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if (!fs::is_directory(parent, ec)) return "there is no folder " + parent.string();
    // O_EXCL refuses a file that appeared since the check above, which the unlink below would
    // otherwise remove.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return "";
}

} // namespace app
