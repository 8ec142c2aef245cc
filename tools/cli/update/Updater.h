// norrith update itself: fetch (conditional), unpack, check, put in place,
// each step refusing what is wrong before the database is touched.
#pragma once

#include <cstdio>
#include <stdexcept>

#include "Encoding.h"
#include "UpdateOptions.h"

namespace cli::update {

// An update that did not happen; the message names the URL or the file and
// says why. The database, the release before and the state are as they were.
class UpdateFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the update (or the rollback) of `options` and prints its one line
// to `out`, texts in `encoding`. Throws UpdateFailure, or another
// std::exception for a failure of the system.
void RunUpdate(const UpdateOptions& options, Encoding encoding, std::FILE* out);

}  // namespace cli::update
