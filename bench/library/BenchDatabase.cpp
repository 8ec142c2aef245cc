#include "BenchDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "QQWryWriter.h"

namespace bench {
namespace {

constexpr int kRecords = 500000;

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) throw std::runtime_error("bad text");
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

std::vector<std::string> Places() {
    const char* provinces[] = {"北京市", "上海市", "广东省", "浙江省", "江苏省", "四川省", "湖北省", "山东省",
                               "河南省", "福建省", "湖南省", "安徽省", "河北省", "陕西省", "辽宁省", "重庆市"};
    const char* cities[] = {"广州", "深圳", "杭州", "南京", "成都", "武汉", "济南", "郑州", "厦门", "长沙",
                            "合肥", "石家庄", "西安", "沈阳", "苏州", "宁波", "青岛", "东莞", "佛山", "无锡"};
    const char* districts[] = {"", "市", "市海淀区", "市朝阳区", "市南山区", "市西湖区", "市高新区", "市江北区",
                               "市天河区", "市武侯区"};
    std::vector<std::string> places;
    for (const char* p : provinces)
        for (const char* c : cities)
            for (const char* d : districts) places.push_back(ToGbk(std::string(p) + c + d));
    return places;  // 3200 places
}

std::vector<std::string> Organisations() {
    const char* carriers[] = {"电信", "联通", "移动", "铁通", "教育网", "广电网", "长城宽带", "鹏博士"};
    const char* kinds[] = {"", "ADSL", "数据中心", "IDC机房", "光纤", "无线基站", "企业专线", "网吧"};
    std::vector<std::string> orgs;
    for (const char* c : carriers)
        for (const char* k : kinds)
            for (int n = 0; n < 6; ++n) orgs.push_back(ToGbk(std::string(c) + k + (n ? std::to_string(n) : "")));
    orgs.push_back(" EXAMPLE.NET");
    return orgs;  // 385 organisations
}

std::string Generate() {
    const auto places = Places();
    const auto orgs = Organisations();
    std::mt19937 random(42);
    std::vector<qqwry::WriterRecord> records(kRecords);
    const uint64_t step = (uint64_t{1} << 32) / kRecords;
    uint64_t start = 0;
    for (int i = 0; i < kRecords; ++i) {
        qqwry::WriterRecord& r = records[static_cast<size_t>(i)];
        r.StartIP = static_cast<uint32_t>(start);
        const uint64_t room = 0xFFFFFFFFu - static_cast<uint64_t>(kRecords - i);  // one address for each record left
        const uint64_t end = i + 1 == kRecords ? 0xFFFFFFFFu
                                               : std::max(start, std::min(room, start + 1 + random() % (2 * step - 2)));
        r.EndIP = static_cast<uint32_t>(end);
        start = end + 1;
        // Neighbouring ranges often share a place, as in real files.
        r.Region = places[(i / 3 + random() % 2) % places.size()];
        r.Org = random() % 5 == 0 ? std::string() : orgs[random() % orgs.size()];
    }
    return qqwry::BuildDatabase(records);
}

}  // namespace

const std::string& BenchDatabaseBytes() {
    static const std::string bytes = Generate();
    return bytes;
}

namespace {
// The generated file, removed when the process ends.
struct TBenchFile {
    std::string Path;
    TBenchFile() {
        Path = (std::filesystem::temp_directory_path() / ("norrith-bench-" + std::to_string(getpid()) + ".dat")).string();
        std::ofstream(Path, std::ios::binary)
            .write(BenchDatabaseBytes().data(), static_cast<std::streamsize>(BenchDatabaseBytes().size()));
    }
    ~TBenchFile() {
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
};
}  // namespace

const std::string& BenchDatabasePath() {
    static const TBenchFile file;
    return file.Path;
}

}  // namespace bench
