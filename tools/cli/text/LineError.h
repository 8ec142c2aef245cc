// An input line that breaks a rule of the format being read.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace cli {

// Line counts from 1. The message names the column where that helps.
class LineError : public std::runtime_error {
public:
    LineError(std::size_t line, const std::string& what) : std::runtime_error(what), Line(line) {}
    std::size_t Line;
};

}  // namespace cli
