// The places of the tool benchmarks' sample-like databases: 250 GBK Region
// texts, ten Chinese country names numbered past the first ten, each with a
// two-letter code for its Org.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "GbkText.h"

namespace bench {

inline std::vector<std::pair<std::string, std::string>> SamplePlaces() {
    cli::GbkText gbk;
    const char* names[] = {"中国", "美国", "日本", "德国", "英国", "法国", "澳大利亚", "荷兰", "俄罗斯", "加拿大"};
    std::vector<std::pair<std::string, std::string>> places;
    for (int i = 0; i < 250; ++i) {
        const std::string code{static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26)};
        places.emplace_back(*gbk.ToGbk(std::string(names[i % 10]) + (i < 10 ? "" : std::to_string(i))), code);
    }
    return places;
}

}  // namespace bench
