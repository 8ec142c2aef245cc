#!/usr/bin/env python3
"""Writes the dump lines (start, end, Region, Org; TAB-separated, UTF-8) of
a database for the server benchmarks, for `norrith make`:

    python3 make_database.py RELEASE [RECORDS] > lines.txt

About RECORDS ranges (400,000 by default, as many as a current file holds)
of random lengths cover the address space, except a short gap after every
64th range, so that some addresses are in no record. The texts are drawn
from invented places and organisations. Every Org ends in "@RELEASE", and the
last record names the release, so that an answer tells which file it came
from; two releases hold the same ranges, and differ only there.
"""

import random
import sys

PLACES = ["北京市", "上海市", "广东省", "浙江省", "江苏省", "四川省", "湖北省", "山东省",
          "福建省", "湖南省", "安徽省", "陕西省", "辽宁省", "重庆市", "云南省", "甘肃省"]
TOWNS = ["东城", "西港", "南湖", "北岭", "青山", "白沙", "金田", "石桥", "清河", "新桥",
         "长乐", "永和", "安平", "兴华", "和平", "明珠"]
PARTS = ["", "区", "开发区", "高新区", "新区", "大学城", "科技园", "工业园"]
ORGS = ["示例宽带", "样本网络", "演示光纤", "测试机房", "example.net", "example.org 数据中心",
        "示例校园网", "样本无线", "演示专线", "example.com 云主机"]
KINDS = ["", " ADSL", " 数据中心", " 企业专线", " 光纤", " 基站"]
GAP_EVERY = 64


def dotted(n):
    return f"{n >> 24}.{(n >> 16) & 255}.{(n >> 8) & 255}.{n & 255}"


def lines(release, count):
    rng = random.Random(20261213)  # the same ranges and texts for every release
    regions = [p + t + s for p in PLACES for t in TOWNS for s in PARTS]
    orgs = [o + k for o in ORGS for k in KINDS]
    step = (1 << 32) // count
    start, n = 0, 0
    last_address = (1 << 32) - 1 - 255  # the last record's own range: x.x.x.0/24 at the top
    while start < last_address:
        end = min(start + rng.randrange(1, 2 * step), last_address - 1)
        yield f"{dotted(start)}\t{dotted(end)}\t{rng.choice(regions)}\t{rng.choice(orgs)}@{release}"
        n += 1
        start = end + 1
        if n % GAP_EVERY == 0:
            start += rng.randrange(1, step // 2)
    yield f"{dotted(last_address)}\t{dotted((1 << 32) - 1)}\t示例数据\t{release} 版 IP 数据@{release}"


def main():
    if len(sys.argv) not in (2, 3) or not sys.argv[1].isalnum():
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 400_000
    out = sys.stdout
    for line in lines(sys.argv[1], count):
        out.write(line + "\n")


if __name__ == "__main__":
    main()
