/*
 * Opens a database file into an OpenOutcome, then turns that outcome into a Release or an Error.
 * OpenInBackground heap-allocates an OpenWork and runs OpenFile on libuv's pool through Execute.
 * Complete then settles the promise back on the JavaScript thread. Ownership of the work passes to
 * Node-API at queueing and back to Complete's unique_ptr, and the outcome keeps the handle until
 * Settle takes it.
 */
#include "OpenWorker.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "Errors.h"
#include "Release.h"

namespace nodenorrith {
namespace {

struct OpenWork {
    napi_async_work Work = nullptr;
    napi_deferred Deferred = nullptr;
    std::string Path;
    bool Utf8 = true;
    OpenOutcome Outcome;
};

void Execute(napi_env, void* data) {
    auto* work = static_cast<OpenWork*>(data);
    OpenFile(work->Path, work->Outcome);
}

// Never throws: an environment on its way out (a worker stopped) fails
// every call, and the handle then goes with the work.
void Complete(napi_env env, napi_status status, void* data) {
    // Retaken at once, so the work, and any handle Settle never took, are freed on every return
    // below.
    std::unique_ptr<OpenWork> work(static_cast<OpenWork*>(data));
    napi_delete_async_work(env, work->Work);
    if (status != napi_ok) return;
    napi_handle_scope scope;
    // Values made while settling are released when this scope closes.
    if (napi_open_handle_scope(env, &scope) != napi_ok) return;
    try {
        bool failed = false;
        Napi::Value settled = Settle(Napi::Env(env), work->Outcome, work->Utf8, failed);
        if (failed)
            napi_reject_deferred(env, work->Deferred, settled);
        else
            napi_resolve_deferred(env, work->Deferred, settled);
    } catch (const Napi::Error& error) {
        // Settle can throw while it builds the Release; that error rejects the promise instead.
        napi_reject_deferred(env, work->Deferred, error.Value());
    } catch (...) {
    }
    napi_close_handle_scope(env, scope);
}

}  // namespace

void OpenFile(const std::string& path, OpenOutcome& outcome) {
    // Cleared so that a failure reports the errno of this open; it is read right after, before
    // stat can change it.
    errno = 0;
    // A GBK handle opens without converting a text: each string is made from
    // its GBK text when first handed out.
    outcome.Status = norrith_open(path.c_str(), NORRITH_GBK, &outcome.Handle, outcome.Message, sizeof outcome.Message);
    outcome.Errno = errno;
    struct stat info {};
    // Size stays 0 when stat fails; it is the amount the Release charges to the collector.
    if (outcome.Status == NORRITH_OK && stat(path.c_str(), &info) == 0) outcome.Size = info.st_size;
}

Napi::Value Settle(Napi::Env env, OpenOutcome& outcome, bool utf8, bool& failed) {
    failed = outcome.Status != NORRITH_OK;
    if (failed) {
        const int status = outcome.Status;
        // An errno means something only when the file itself could not be opened or read.
        const bool withErrno = status == NORRITH_CANNOT_OPEN || status == NORRITH_READ_ERROR;
        return OpenError(env, status, withErrno ? outcome.Errno : 0, outcome.Message).Value();
    }
    norrith_db* handle = outcome.Handle;
    // Nulled so the outcome no longer owns the handle: from here on the Release closes it.
    outcome.Handle = nullptr;
    return Release::New(env, handle, utf8, outcome.Size);
}

Napi::Promise OpenInBackground(Napi::Env env, std::string path, bool utf8) {
    auto work = std::make_unique<OpenWork>();
    work->Path = std::move(path);
    work->Utf8 = utf8;
    napi_value promise;
    // If any of these calls fails, `work` still owns the OpenWork and frees it.
    NAPI_THROW_IF_FAILED(env, napi_create_promise(env, &work->Deferred, &promise), Napi::Promise());
    NAPI_THROW_IF_FAILED(env,
                         napi_create_async_work(env, nullptr, Napi::String::New(env, "norrith.open"), Execute,
                                                Complete, work.get(), &work->Work),
                         Napi::Promise());
    NAPI_THROW_IF_FAILED(env, napi_queue_async_work(env, work->Work), Napi::Promise());
    work.release();  // Complete frees it
    return Napi::Promise(env, promise);
}

}  // namespace nodenorrith
