/*
 * Writes the bytes to a sibling named after the target plus ".part", then renames it into place.
 */
#include "engine/core/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

std::string WholeFile::write(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    const std::filesystem::path part = path.string() + ".part";
    // Cleared so that a value left by an earlier call is not reported as this failure's reason.
    errno = 0;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so an error that shows only then is still caught below.
        if (out.is_open()) out.close();
        if (!out) {
            const int error = errno;
            std::filesystem::remove(part, ec);
            return error ? std::strerror(error) : "the write failed";
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return ec.message();
    }
    return "";
}

} // namespace engine
