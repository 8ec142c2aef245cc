/*
 * Turns inotify events on the watched file's folder into calls of the changed callback, run on the
 * io_context. The constructor opens a nonblocking descriptor, watches the folder for renames into
 * it and for closed writes, and starts Read, which arms itself again after each batch of events
 * until Cancel closes the descriptor and the pending read ends with an error.
 */
#include "FileWatcher.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <system_error>

namespace norrithd {

namespace {

int OpenInotify() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "inotify");
    return fd;
}

}  // namespace

FileWatcher::FileWatcher(boost::asio::io_context& context, const std::string& path, std::function<void()> changed)
    : FInotify(context, OpenInotify()), FChanged(std::move(changed)) {
    const std::size_t slash = path.rfind('/');
    // Splits at the last slash: "db/a.bin" watches "db" for "a.bin", "/a.bin" watches "/", and a
    // bare "a.bin" watches the working folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    FName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::inotify_add_watch(FInotify.native_handle(), folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        throw std::system_error(errno, std::generic_category(), "cannot watch " + folder);
    Read();
}

void FileWatcher::Cancel() {
    boost::system::error_code ignored;
    FInotify.close(ignored);
}

void FileWatcher::Read() {
    FInotify.async_read_some(boost::asio::buffer(FEvents), [this](boost::system::error_code error, std::size_t got) {
        if (error) return;
        bool ours = false;
        // Events have different lengths, a header then `len` bytes of name, so each step jumps by
        // both; a header that does not fit wholly in what was read ends the loop.
        for (std::size_t at = 0; at + sizeof(inotify_event) <= got;) {
            inotify_event event;
            // Copied out, not cast, so nothing rests on the offset's alignment.
            std::memcpy(&event, FEvents.data() + at, sizeof event);
            const char* name = FEvents.data() + at + sizeof event;
            if (event.mask & IN_Q_OVERFLOW) ours = true;  // events were lost: perhaps ours
            // The name is padded with NULs up to `len`; strnlen drops the padding before the
            // compare.
            if (event.len > 0 && FName == std::string_view(name, ::strnlen(name, event.len))) ours = true;
            at += sizeof event + event.len;
        }
        // One reload for a burst of events about the file.
        if (ours) FChanged();
        // Armed again whether or not the batch was ours; only an error, as after Cancel, ends the
        // chain.
        Read();
    });
}

}  // namespace norrithd
