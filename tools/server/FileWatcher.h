// Tells when a file's path gets a new file: a rename into place (how
// updaters replace a database) or a write that ends. Watches the folder,
// not the file, since a rename replaces the file the old watch was on.
#pragma once

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <functional>
#include <string>

namespace norrithd {

class FileWatcher {
public:
    // Throws std::system_error when the folder cannot be watched.
    FileWatcher(boost::asio::io_context& context, const std::string& path, std::function<void()> changed);

    void Cancel();

private:
    void Read();

    boost::asio::posix::stream_descriptor FInotify;
    std::string FName;  // the file's name within its folder
    std::function<void()> FChanged;
    alignas(8) std::array<char, 8192> FEvents;
};

}  // namespace norrithd
