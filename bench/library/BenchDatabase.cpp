/*
 * Generates the benchmark databases from a fixed-seed generator and hands them out as bytes or as
 * temporary files. Generate lays contiguous ranges over the whole address space, gives each range
 * GBK Region and Org texts in one of two layouts, and passes the records to the QQWry writer. Each
 * database is generated at most once per process through function-local statics, and it is written
 * to a file only when its path is first asked for.
 */
#include "BenchDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "QQWryWriter.h"
#include "norrith.h"

namespace bench {
namespace {

constexpr int kRecords = 500000;
constexpr int kLookupRecords = 400000;

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
    // GBK never needs more bytes for a character than UTF-8, so the doubled buffer cannot run out;
    // resize keeps only what was written.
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
    // 16 provinces × 20 cities × 10 endings, in province-major order.
    for (const char* p : provinces)
        for (const char* c : cities)
            for (const char* d : districts) places.push_back(ToGbk(std::string(p) + c + d));
    return places;  // 3200 places
}

std::vector<std::string> Organisations() {
    const char* carriers[] = {"电信", "联通", "移动", "甲通", "教育网", "广电网", "示例宽带", "测试网"};
    const char* kinds[] = {"", "ADSL", "数据中心", "IDC机房", "光纤", "无线基站", "企业专线", "网吧"};
    std::vector<std::string> orgs;
    // 8 carriers × 8 kinds × 6 numbers (none, then 1 to 5) makes 384, plus one ASCII name.
    for (const char* c : carriers)
        for (const char* k : kinds)
            for (int n = 0; n < 6; ++n) orgs.push_back(ToGbk(std::string(c) + k + (n ? std::to_string(n) : "")));
    orgs.push_back(" EXAMPLE.NET");
    return orgs;  // 385 organisations
}

// Regions of the shared-pairs layout: every place with one of 24 endings.
std::vector<std::string> SitePlaces(const std::vector<std::string>& places) {
    const char* sites[] = {"", "东区", "西区", "南区", "北区", "中心", "开发区", "新区", "大学", "学院", "医院", "机场",
                           "火车站", "图书馆", "体育馆", "科技园", "工业园", "商业街", "广场", "公园", "酒店", "宾馆",
                           "网吧", "社区"};
    std::vector<std::string> out;
    // In site-major order, the first 3200 regions are the plain places.
    for (const char* site : sites)
        for (const std::string& place : places) out.push_back(place + ToGbk(site));
    return out;  // 76800 regions
}

std::string Generate(BenchLayout layout, int recordCount = kRecords) {
    const auto places = Places();
    const auto orgs = Organisations();
    const auto sitePlaces = SitePlaces(places);
    // A fixed seed makes each run write the same file; adding or reordering any random() call
    // below changes every later record.
    std::mt19937 random(42);
    std::vector<qqwry::WriterRecord> records(recordCount);
    // Each range starts just past the previous one's end and spans about step addresses: with
    // 400,000 records step is 10,737, so an end lies 1 to 21,472 past its start.
    const uint64_t step = (uint64_t{1} << 32) / recordCount;
    uint64_t start = 0;
    size_t introduced = 0;  // shared-pairs layout: regions written so far, each with its own usual Org
    for (int i = 0; i < recordCount; ++i) {
        qqwry::WriterRecord& r = records[static_cast<size_t>(i)];
        r.StartIP = static_cast<uint32_t>(start);
        // room leaves an address above this end for each record still to come, max keeps the end
        // from dropping below its start, and the last record ends at 0xFFFFFFFF, so no address is
        // left uncovered.
        const uint64_t room = 0xFFFFFFFFu - static_cast<uint64_t>(recordCount - i);  // one address for each record left
        const uint64_t end = i + 1 == recordCount ? 0xFFFFFFFFu
                                                  : std::max(start, std::min(room, start + 1 + random() % (2 * step - 2)));
        r.EndIP = static_cast<uint32_t>(end);
        start = end + 1;
        if (layout == BenchLayout::MostlyReturns) {
            // Neighbouring ranges often share a place, as in real files.
            r.Region = places[(i / 3 + random() % 2) % places.size()];
            r.Org = random() % 5 == 0 ? std::string() : orgs[random() % orgs.size()];
            continue;
        }
        // The writer writes a new Region inline, moves to a pair it wrote
        // before, and returns to a Region written before for a new pair.
        const auto choice = random() % 100;
        // Each region has one usual Org: region 60 gets orgs[420 % 385], that is orgs[35].
        const auto usualOrg = [&](size_t region) { return orgs[region * 7 % orgs.size()]; };
        // Out of 100, a choice below 15 brings in a new region with its usual Org while any
        // regions remain. Up to 65, or below 15 once all regions are used, it picks a used region
        // with its usual Org, a shared pair. Otherwise it picks a used region with an Org numbered
        // by i mod 97. The first record always brings in a new region.
        if (introduced == 0 || (choice < 15 && introduced < sitePlaces.size())) {
            r.Region = sitePlaces[introduced];
            r.Org = usualOrg(introduced++);
        } else if (choice < 66) {
            const size_t region = random() % introduced;
            r.Region = sitePlaces[region];
            r.Org = usualOrg(region);
        } else {
            const size_t region = random() % introduced;
            r.Region = sitePlaces[region];
            r.Org = orgs[random() % orgs.size()] + ToGbk(std::to_string(i % 97));  // mostly a new pair
        }
    }
    records.back().Org = kLastRecordOrg;
    return qqwry::BuildDatabase(records);
}

}  // namespace

const std::string& BenchDatabaseBytes(BenchLayout layout) {
    // There is one static per layout, each generated on its first call; the lookup database keeps
    // its own because its record count differs.
    if (layout == BenchLayout::SharedPairs) {
        static const std::string bytes = Generate(layout);
        return bytes;
    }
    static const std::string bytes = Generate(layout);
    return bytes;
}

BenchLayout LookupLayout() {
    // Read once: unset, empty or "returns" means MostlyReturns, "redirects" means SharedPairs, and
    // any other value throws.
    static const BenchLayout layout = [] {
        const char* chosen = std::getenv("NORRITH_BENCH_LOOKUP");
        if (!chosen || std::string(chosen).empty() || std::string(chosen) == "returns") return BenchLayout::MostlyReturns;
        if (std::string(chosen) == "redirects") return BenchLayout::SharedPairs;
        throw std::runtime_error("NORRITH_BENCH_LOOKUP is 'returns' or 'redirects', not " + std::string(chosen));
    }();
    return layout;
}

const std::string& LookupDatabaseBytes() {
    static const std::string bytes = Generate(LookupLayout(), kLookupRecords);
    return bytes;
}

const std::string& LookupDatabasePath() {
    static const TBenchFile file(LookupDatabaseBytes());
    return file.Path();
}

const std::string& BenchDatabasePath(BenchLayout layout) {
    if (layout == BenchLayout::SharedPairs) {
        static const TBenchFile file(BenchDatabaseBytes(layout));
        return file.Path();
    }
    static const TBenchFile file(BenchDatabaseBytes(layout));
    return file.Path();
}

std::unique_ptr<char[]> ReadWhole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    const off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
    for (off_t done = 0; done < size;) done += read(fd, buffer.get() + done, static_cast<size_t>(size - done));
    close(fd);
    return buffer;
}

void LoadBenchFile(const std::string& path) {
    static std::string loaded;
    // loaded is set only after a successful load, so a failed path is tried again on the next
    // call.
    if (path == loaded) return;
    if (!LoadQQWry(path.c_str())) throw std::runtime_error("benchmark database did not load: " + path);
    loaded = path;
}

}  // namespace bench
