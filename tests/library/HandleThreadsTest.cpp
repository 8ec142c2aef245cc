// Four threads reading one fresh handle at once, while a fifth opens and
// closes other handles and loads files through the six exports: every
// reader's answers equal those one thread gets. Built as a program of its
// own so that the ThreadSanitizer build (scripts/test.sh) runs it alone.
#include <atomic>
#include <random>
#include <thread>

#include "HandleFixture.h"

using namespace testdb;
using namespace std::string_literals;

namespace {

enum class Kind { Get, Lookup, LookupMany, Search };

struct Call {
    Kind kind;
    uint32_t number;  // record, address or search start
    std::string text;
    unsigned mode = 0;
};

// A mix of every kind of call, lookups the most, as a server makes them.
std::vector<Call> MixedCalls(const std::vector<qqwry::WriterRecord>& records, unsigned seed) {
    const std::string texts[] = {"\xB1\xB1\xBE\xA9", "\xB1\xB1", "\xCA\xD0", "net", "NET", "Region", "x\xB0\x61y",
                                 "zz-nowhere"};
    std::mt19937 random(seed);
    auto next = [&random](size_t below) { return static_cast<uint32_t>(random() % below); };
    const std::vector<uint32_t> edges = EdgeAddresses(records);
    std::vector<Call> calls;
    for (int i = 0; i < 1500; ++i) {
        const uint32_t pick = next(100);
        Call call{Kind::Get, 0, "", 0};
        if (pick < 55) {
            call = {Kind::Lookup, next(2) ? edges[next(edges.size())] : static_cast<uint32_t>(random()), "", 0};
        } else if (pick < 85) {
            call = {Kind::Get, next(records.size() + 2), "", 0};
        } else if (pick < 95) {
            call = {Kind::LookupMany, static_cast<uint32_t>(random()), "", 0};
        } else {
            call = {Kind::Search, next(records.size() + 1), texts[next(std::size(texts))], kTextModes[next(std::size(kTextModes))]};
        }
        calls.push_back(call);
    }
    return calls;
}

// The answers of `calls` on `db`, begun at call `first` and wrapped round,
// put back in the calls' order.
std::vector<Answer> Answers(const norrith_db* db, const std::vector<Call>& calls, size_t first) {
    std::vector<std::vector<Answer>> answers(calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
        const size_t at = (first + k) % calls.size();
        const Call& call = calls[at];
        switch (call.kind) {
        case Kind::Get: answers[at] = {Get(db, call.number)}; break;
        case Kind::Lookup: answers[at] = {Lookup(db, call.number)}; break;
        case Kind::Search: {
            // No assertion here: the Windows builds' GoogleTest is not made for threads.
            norrith_record r{};
            const uint32_t found = norrith_search(db, call.number, call.text.c_str(), call.mode, &r);
            answers[at] = {{found, 0, 0, "", ""}, found ? Copied(r) : Answer{}};
            break;
        }
        case Kind::LookupMany: {
            uint32_t addresses[32];
            for (uint32_t i = 0; i < 32; ++i) addresses[i] = call.number + i * 0x07654321u;
            norrith_record out[32];
            const size_t found = norrith_lookup_many(db, addresses, 32, out);
            answers[at].push_back({static_cast<uint32_t>(found), 0, 0, "", ""});
            for (const norrith_record& r : out) answers[at].push_back(Copied(r));
            break;
        }
        }
    }
    std::vector<Answer> flat;
    for (auto& some : answers) flat.insert(flat.end(), some.begin(), some.end());
    return flat;
}

// Waits until all `count` threads have arrived, so that they start together.
void Gather(std::atomic<int>& arrived, int count) {
    arrived.fetch_add(1);
    while (arrived.load() < count) std::this_thread::yield();
}

}  // namespace

TEST(HandleThreads, FourReadersAndAnOpenerAnswerAsOneThread) {
    const auto records = PlacesRecords(2000);
    const std::string bytes = qqwry::BuildDatabase(records);
    const auto others = OverlappingRecords();
    const std::string otherBytes = qqwry::BuildDatabase(others);
    TempFile otherFile(otherBytes);
    constexpr int kReaders = 4;

    for (unsigned flags : {NORRITH_GBK, NORRITH_UTF8}) {
        SCOPED_TRACE(flags);
        std::vector<std::vector<Call>> calls;
        std::vector<std::vector<Answer>> expected;
        {
            Handle alone = OpenBytes(bytes, flags);
            ASSERT_TRUE(alone);
            for (int t = 0; t < kReaders; ++t) {
                calls.push_back(MixedCalls(records, 100 + static_cast<unsigned>(t)));
                expected.push_back(Answers(alone.get(), calls.back(), 0));
            }
        }

        // A fresh handle, so that whatever it prepares lazily it prepares
        // while the readers race.
        Handle shared = OpenBytes(bytes, flags);
        ASSERT_TRUE(shared);
        std::vector<std::vector<Answer>> got(kReaders);
        std::atomic<int> arrived{0}, readersDone{0};
        std::atomic<int> openerRounds{0}, openerFaults{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kReaders; ++t)
            threads.emplace_back([&, t] {
                Gather(arrived, kReaders + 1);
                // Each reader starts at another place in its calls.
                got[t] = Answers(shared.get(), calls[t], calls[t].size() * t / kReaders);
                readersDone.fetch_add(1);
            });
        threads.emplace_back([&] {
            Gather(arrived, kReaders + 1);
            const Answer firstOther{1, others[0].StartIP, others[0].EndIP, others[0].Region, others[0].Org};
            for (unsigned round = 0; readersDone.load() < kReaders || round < 4; ++round) {
                norrith_db* db = nullptr;
                const int code = round % 2 ? norrith_open(otherFile.Path().c_str(), round / 2 % 2, &db, nullptr, 0)
                                           : norrith_open_memory(otherBytes.data(), otherBytes.size(), round / 2 % 2, &db,
                                                                 nullptr, 0);
                Handle other(db);
                if (code != NORRITH_OK || norrith_count(db) != others.size()) openerFaults.fetch_add(1);
                if (round / 2 % 2 == NORRITH_GBK && Get(db, 1) != firstOther) openerFaults.fetch_add(1);
                if (Lookup(db, 15).Index != 2) openerFaults.fetch_add(1);
                // The six exports' own database is one more handle.
                if (!LoadQQWry(otherFile.Path().c_str()) || !SearchIP(Reversed(15)) || SearchIP(Reversed(15))->Index != 2)
                    openerFaults.fetch_add(1);
                openerRounds.fetch_add(1);
            }
        });
        for (std::thread& thread : threads) thread.join();

        EXPECT_EQ(openerFaults.load(), 0);
        EXPECT_GE(openerRounds.load(), 4);
        for (int t = 0; t < kReaders; ++t) {
            ASSERT_EQ(got[t].size(), expected[t].size()) << "reader " << t;
            for (size_t k = 0; k < got[t].size(); ++k) ASSERT_EQ(got[t][k], expected[t][k]) << "reader " << t << " answer " << k;
        }
    }
}
