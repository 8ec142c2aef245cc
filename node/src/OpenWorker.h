// open(): reads and checks the file on a thread of libuv's pool, and settles
// a promise with the Release, or with the error norrith_open gave.
#pragma once

#include <napi.h>
#include <norrith.h>

#include <string>

namespace nodenorrith {

class OpenWorker : public Napi::AsyncWorker {
public:
    OpenWorker(Napi::Env env, std::string path, bool utf8);
    ~OpenWorker() override;
    OpenWorker(const OpenWorker&) = delete;
    OpenWorker& operator=(const OpenWorker&) = delete;

    Napi::Promise Promise() const { return FDeferred.Promise(); }

    // What an open gives, on whichever thread it runs.
    struct Outcome {
        norrith_db* Handle = nullptr;
        int Status = 0;
        int Errno = 0;
        int64_t Size = 0;
        char Message[512] = {};
    };
    static void OpenFile(const std::string& path, Outcome& outcome);
    // The Release of a good outcome (which it then owns), or the error.
    static Napi::Value Settle(Napi::Env env, Outcome& outcome, bool utf8, bool& failed);

private:
    void Execute() override;
    void OnOK() override;

    std::string FPath;
    bool FUtf8;
    Outcome FOutcome;
    Napi::Promise::Deferred FDeferred;
};

}  // namespace nodenorrith
