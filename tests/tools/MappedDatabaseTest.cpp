// The tool maps a database file it holds a read lease on. A program that
// writes the file meanwhile waits until the tool holds a copy of its own,
// and the tool goes on answering from the file as it opened it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Database.h"
#include "QQWryWriter.h"
#include "ToolRunner.h"

namespace {

using tooltest::Workspace;

std::vector<qqwry::WriterRecord> Records(const std::string& prefix, std::size_t count, std::size_t regionLength = 8) {
    std::vector<qqwry::WriterRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        const auto first = static_cast<uint32_t>(0x0A000000 + i * 256);
        records.push_back({first, first + 255, prefix + std::string(regionLength, 'r') + std::to_string(i % 7),
                           i % 3 ? prefix + "net" + std::to_string(i % 5) + ".example.net" : ""});
    }
    return records;
}

// Every record of `db`, as "first-last region|org" lines.
std::vector<std::string> Lines(const cli::Database& db) {
    std::vector<std::string> lines;
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        const norrith_record r = db.Record(i);
        lines.push_back(std::to_string(r.first) + "-" + std::to_string(r.last) + " " + r.region + "|" + r.org);
    }
    return lines;
}

std::vector<std::string> Expected(const std::vector<qqwry::WriterRecord>& records) {
    std::vector<std::string> lines;
    for (const auto& r : records)
        lines.push_back(std::to_string(r.StartIP) + "-" + std::to_string(r.EndIP) + " " + r.Region + "|" + r.Org);
    return lines;
}

// Waits for `child` for at most 10 seconds; its exit status, or -1 when it
// had to be killed.
int Reap(pid_t child) {
    for (int waited = 0; waited < 1000; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

TEST(MappedDatabase, AWriterWaitsForACopyAndTheToolKeepsTheFileAsOpened) {
    const auto before = Records("old", 3000);
    const std::string after = qqwry::BuildDatabase(Records("new", 10));
    // Each way another program can change the file under the tool.
    enum class Writer { OpensToWrite, TruncatesByName };
    for (const Writer writer : {Writer::OpensToWrite, Writer::TruncatesByName}) {
        SCOPED_TRACE(writer == Writer::OpensToWrite ? "opened to write" : "truncated by name");
        Workspace folder;
        const std::string path = folder.Write("db.dat", qqwry::BuildDatabase(before));
        const cli::Database db(path, cli::Encoding::Gbk);
        ASSERT_EQ(db.Record(1).region, before[0].Region);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A lease makes a writer that will not wait fail at once.
            const int tried = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            const bool waitedFor = tried < 0 && errno == EWOULDBLOCK;
            if (writer == Writer::TruncatesByName) {
                if (truncate(path.c_str(), 0) != 0) _exit(3);
            }
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            if (fd < 0 || write(fd, after.data(), after.size()) != static_cast<ssize_t>(after.size())) _exit(3);
            close(fd);
            _exit(waitedFor ? 0 : 4);
        }
        const int status = Reap(child);
        ASSERT_NE(status, -1) << "the writer was kept waiting";
        ASSERT_NE(status, 3) << "the writer could not write";
        if (status == 4 && geteuid() != 0) GTEST_SKIP() << "no lease on this system: the file was read whole";
        EXPECT_EQ(status, 0) << "the tool held no lease";
        EXPECT_EQ(Lines(db), Expected(before));
        EXPECT_EQ(cli::Database(path, cli::Encoding::Gbk).Count(), 10u) << "the writer's file is in place";
    }
}

TEST(MappedDatabase, AFileOfWholePagesReadsToItsLastByte) {
    // The index ends the file: its last entry's offset is read with a byte
    // past the end, which must be our own zero page, not a fault.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    Workspace folder;
    for (std::size_t length = 8; length < 8 + page; ++length) {
        const auto records = Records("p", 3, length);
        const std::string bytes = qqwry::BuildDatabase(records);
        if (bytes.size() % page != 0) continue;
        const std::string path = folder.Write("pages.dat", bytes);
        EXPECT_EQ(Lines(cli::Database(path, cli::Encoding::Gbk)), Expected(records));
        EXPECT_EQ(Lines(cli::Database(path, cli::Encoding::Utf8)), Expected(records));
        return;
    }
    FAIL() << "no file of whole pages made";
}

}  // namespace
