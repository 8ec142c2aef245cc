// A folder of the benchmark's own under the system's temporary folder,
// removed with all it holds when the object goes. mkdtemp makes it, so no
// other user's file or link can stand at the names written in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "norrith-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FDir = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // Writes `bytes` as the file `name` and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        std::ofstream file(path, std::ios::binary);
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
            throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    std::filesystem::path FDir;
};

}  // namespace bench
