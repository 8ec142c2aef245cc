#include "OpenWorker.h"

#include <sys/stat.h>

#include <cerrno>

#include "Errors.h"
#include "Release.h"

namespace nodenorrith {

OpenWorker::OpenWorker(Napi::Env env, std::string path, bool utf8)
    : Napi::AsyncWorker(env, "norrith.open"), FPath(std::move(path)), FUtf8(utf8),
      FDeferred(Napi::Promise::Deferred::New(env)) {}

OpenWorker::~OpenWorker() {
    // An environment that ended (a worker stopped) before the open settled.
    norrith_close(FOutcome.Handle);
}

void OpenWorker::OpenFile(const std::string& path, Outcome& outcome) {
    errno = 0;
    // A GBK handle opens without converting a text: each string is made from
    // its GBK text when first handed out.
    outcome.Status = norrith_open(path.c_str(), NORRITH_GBK, &outcome.Handle, outcome.Message, sizeof outcome.Message);
    outcome.Errno = errno;
    struct stat info {};
    if (outcome.Status == NORRITH_OK && stat(path.c_str(), &info) == 0) outcome.Size = info.st_size;
}

Napi::Value OpenWorker::Settle(Napi::Env env, Outcome& outcome, bool utf8, bool& failed) {
    failed = outcome.Status != NORRITH_OK;
    if (failed) {
        const int status = outcome.Status;
        const bool withErrno = status == NORRITH_CANNOT_OPEN || status == NORRITH_READ_ERROR;
        return OpenError(env, status, withErrno ? outcome.Errno : 0, outcome.Message).Value();
    }
    norrith_db* handle = outcome.Handle;
    outcome.Handle = nullptr;
    return Release::New(env, handle, utf8, outcome.Size);
}

void OpenWorker::Execute() { OpenFile(FPath, FOutcome); }

void OpenWorker::OnOK() {
    Napi::Env env = Env();
    Napi::HandleScope scope(env);
    bool failed = false;
    try {
        Napi::Value settled = Settle(env, FOutcome, FUtf8, failed);
        if (failed)
            FDeferred.Reject(settled);
        else
            FDeferred.Resolve(settled);
    } catch (const Napi::Error& error) {
        FDeferred.Reject(error.Value());
    }
}

}  // namespace nodenorrith
