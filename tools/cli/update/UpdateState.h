// What the last fetch of a database brought, kept in FILE.state beside it:
// the URL, the answer's ETag and Last-Modified, and the file that the fetch
// put in place. The next fetch of the same URL sends them along, as long
// as the file in place is still that one: a file put there by another hand
// is fetched over.
#pragma once

#include <string>

namespace cli::update {

struct UpdateState {
    std::string Url;
    std::string ETag;
    std::string LastModified;
    std::string File;  // FileIdentity() of the file put in place
};

// The state in `path`; empty fields where it is missing or unreadable.
UpdateState ReadState(const std::string& path);

// Replaces `path` atomically; throws std::runtime_error.
void WriteState(const std::string& path, const UpdateState& state);

// The device, inode, size and modification time of `path`; empty when it
// does not exist.
std::string FileIdentity(const std::string& path);

}  // namespace cli::update
