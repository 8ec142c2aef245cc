// POST /v1/ip: a JSON array of address texts, answered in order from one
// release of the database.
#include <string>

#include "AddressText.h"
#include "JsonAnswers.h"
#include "Router.h"

namespace norrithd {
namespace {

void BadBatch(Reply& reply, const std::string& why) {
    reply.Status = 400;
    reply.Body.clear();
    AppendError(reply.Body, "BATCH_INVALID", "the body is not a JSON array of address strings: " + why);
}

}  // namespace

void Router::AnswerBatch(std::string_view body, const LoadedDatabase& db, Reply& reply) {
    // The parser reads a little past the end of its input: the body is
    // copied into a buffer with that room, kept from batch to batch.
    FPadded.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    FPadded.assign(body);
    const simdjson::padded_string_view json(FPadded.data(), FPadded.size(), FPadded.capacity());

    FAddresses.clear();
    FValid.clear();
    simdjson::ondemand::document doc;
    simdjson::ondemand::array array;
    if (FJson.iterate(json).get(doc) != simdjson::SUCCESS || doc.get_array().get(array) != simdjson::SUCCESS)
        return BadBatch(reply, "it does not begin with an array");
    std::size_t position = 0;
    for (auto element : array) {
        std::string_view text;
        const auto error = element.get_string().get(text);
        if (error == simdjson::INCORRECT_TYPE)
            return BadBatch(reply, "element " + std::to_string(position) + " (from 0) is not a string");
        if (error != simdjson::SUCCESS)
            return BadBatch(reply, "it breaks JSON's syntax at element " + std::to_string(position) + " (from 0)");
        if (position == FMaxBatch) {
            reply.Status = 413;
            AppendError(reply.Body, "BATCH_TOO_LARGE",
                        "a batch holds at most " + std::to_string(FMaxBatch) + " addresses");
            return;
        }
        const auto address = cli::ParseDumpAddress(text);
        FValid.push_back(address.has_value());
        if (address) FAddresses.push_back(*address);
        ++position;
    }
    // Past the array's end there must be nothing but white space.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return BadBatch(reply, "something follows the array");

    FFound.resize(FAddresses.size());
    norrith_lookup_many(db.Db(), FAddresses.data(), FAddresses.size(), FFound.data());
    FShard.CountAddresses(FAddresses.size());

    reply.Body.push_back('[');
    std::size_t next = 0;
    for (std::size_t i = 0; i < FValid.size(); ++i) {
        if (i > 0) reply.Body.push_back(',');
        if (!FValid[i]) {
            AppendAddressInvalid(reply.Body);
            continue;
        }
        const norrith_record& found = FFound[next];
        const uint32_t address = FAddresses[next++];
        if (found.index == 0)
            AppendNotFound(reply.Body, address);
        else
            AppendAddressRecord(reply.Body, address, found);
    }
    reply.Body.push_back(']');
}

}  // namespace norrithd
