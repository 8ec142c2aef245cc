// The open functions' shared step, and open() off the main thread: the file
// is read and checked on a thread of libuv's pool, and a promise settled
// with the Release, or with the error norrith_open gave.
#pragma once

#include <napi.h>
#include <norrith.h>

#include <string>

namespace nodenorrith {

// What an open gives, on whichever thread it runs. Owns the handle until
// Settle hands it on.
struct OpenOutcome {
    OpenOutcome() = default;
    ~OpenOutcome() { norrith_close(Handle); }
    OpenOutcome(const OpenOutcome&) = delete;
    OpenOutcome& operator=(const OpenOutcome&) = delete;

    norrith_db* Handle = nullptr;
    int Status = 0;
    int Errno = 0;
    int64_t Size = 0;
    char Message[512] = {};
};

void OpenFile(const std::string& path, OpenOutcome& outcome);

// The Release of a good outcome (which then owns the handle), or the error.
Napi::Value Settle(Napi::Env env, OpenOutcome& outcome, bool utf8, bool& failed);

// open(): a promise of the Release. Made with Node-API's own async work,
// not node-addon-api's AsyncWorker, so that a worker thread stopped while
// the file is read ends without a C++ exception at its end.
Napi::Promise OpenInBackground(Napi::Env env, std::string path, bool utf8);

}  // namespace nodenorrith
