// norrithd's request handling under libFuzzer: from a method, a target and
// a body to the answer, over a small database with gaps, texts JSON must
// escape and GBK bytes that are no character. Every answer must be a
// status the service gives, with a body that is valid JSON where it says
// so; a fault is a crash, a sanitizer report or an abort here.
//
// Input: a first byte choosing the method, the target up to the first
// newline, the body after it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <simdjson.h>
#include <string>
#include <string_view>

#include "LoadedDatabase.h"
#include "Metrics.h"
#include "QQWryWriter.h"
#include "Router.h"

namespace {

std::shared_ptr<const norrithd::LoadedDatabase> MakeDatabase() {
    const auto ip = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; };
    const std::string bytes = qqwry::BuildDatabase({
        {ip(0, 0, 0, 0), ip(0, 255, 255, 255), "\xB1\xA3\xC1\xF4", "example.net"},
        {ip(1, 0, 1, 0), ip(1, 0, 3, 255), "quote \" back \\ tab \t", "Org One"},
        {ip(10, 0, 0, 0), ip(10, 0, 255, 255), "\x81\x30 odd", "controls \x01\x1F"},
        {ip(203, 0, 113, 10), ip(203, 0, 113, 200), "Unaligned", "org example"},
        {ip(255, 255, 255, 0), ip(255, 255, 255, 255), "Release", "A"},
    });
    norrith_db* db = nullptr;
    char message[256];
    if (norrith_open_memory(bytes.data(), bytes.size(), NORRITH_UTF8, &db, message, sizeof message) != NORRITH_OK) {
        std::fprintf(stderr, "the fuzzer's database does not open: %s\n", message);
        std::abort();
    }
    return std::make_shared<const norrithd::LoadedDatabase>(db, "/srv/fuzz \xFF.dat", bytes.size());
}

struct Fixture {
    std::shared_ptr<const norrithd::LoadedDatabase> Db = MakeDatabase();
    norrithd::Metrics Metrics{1};
    std::atomic<bool> Serving{true};
    norrithd::Router Router{5, Metrics, Metrics.Shard(0), Serving};
    norrithd::Reply Reply;
    simdjson::dom::parser Json;
};

void Fail(const char* why, std::string_view target, const norrithd::Reply& reply) {
    std::fprintf(stderr, "%s\ntarget: %.*s\nstatus %u, body: %s\n", why, static_cast<int>(target.size()),
                 target.data(), reply.Status, reply.Body.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0) return 0;
    static constexpr std::string_view kMethods[] = {"GET", "POST", "PUT", "DELETE"};
    const std::string_view method = kMethods[data[0] % 4];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string_view target = rest.substr(0, newline);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    fixture.Reply.Reset();
    fixture.Serving.store((data[0] & 0x80) == 0);
    fixture.Router.Answer(method, target, body, *fixture.Db, fixture.Reply);
    const norrithd::Reply& reply = fixture.Reply;
    switch (reply.Status) {
        case 200: case 400: case 404: case 405: case 413: case 503: break;
        default: Fail("a status the service never gives", target, reply);
    }
    if (reply.Status == 405 && reply.Allow.empty()) Fail("405 without Allow", target, reply);
    if (reply.ContentType == norrithd::kJsonType) {
        simdjson::dom::element parsed;
        if (fixture.Json.parse(reply.Body).get(parsed) != simdjson::SUCCESS)
            Fail("an answer that is not valid JSON", target, reply);
        if (reply.Status != 200 && !parsed.is_object()) Fail("an error that is not an object", target, reply);
    }
    return 0;
}
